// Loading a game-sized folder (3 archives, 20,000 entries in 1,500 folders, 500 loose
// files) and looking paths up afterwards.
#include "archive/u_Pak.h"
#include "tests/support/PakFixture.h"
#include "tests/support/TempDir.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <algorithm>
#include <fstream>
#include <memory>
#include <malloc.h>
#include <random>

namespace {

// Builds the folder once and remembers the path of each packed entry in known, for BM_FindNode to
// look up. Loose files are not in that list.
struct TGameFolder {
    TTempDir dir;
    std::vector<std::string> known;
    TGameFolder() {
        dir.Write("Arx.exe", "");
        dir.Write("vorkul.ini", std::string("[Pak]\nKey=") + TestPakKey + "\n");
        // Must be set before the first LoadPaks, so that the key in this ini matches the one the
        // archives are built with.
        setenv("VORKUL_CONFIG", (dir.Path() / "vorkul.ini").c_str(), 1);
        std::vector<std::string> folders;
        for (int i = 0; i < 1500; ++i) {
            std::string f = "GRAPH\\Obj3D\\Group" + std::to_string(i % 30) + "\\Item" + std::to_string(i);
            folders.push_back(f);
        }
        int entry = 0;
        for (int pak = 0; pak < 3; ++pak) {
            std::vector<TPakFixtureEntry> entries;
            // 6667 + 6667 + 6666 makes 20,000. The entry number runs on across the archives, so no
            // file name occurs twice.
            int count = pak < 2 ? 6667 : 20000 - 2 * 6667;
            for (int i = 0; i < count; ++i, ++entry) {
                // Entries go round the folders, so each folder is filled from all three archives:
                // entries 1, 7501 and 13501 all land in folder 1. The contents are only 16 bytes,
                // which leaves the directory work to dominate.
                std::string path = folders[size_t(entry % 1500)] + "\\file" + std::to_string(entry) +
                                   (entry % 3 ? ".ftl" : ".bmp");
                entries.push_back({path, std::string(16, 'x')});
                known.push_back(path);
            }
            dir.Write("data" + std::to_string(pak) + ".pak", BuildPak(entries, TestPakKey));
        }
        for (int i = 0; i < 500; ++i)
            dir.Write("graph/obj3d/group" + std::to_string(i % 30) + "/loose/l" + std::to_string(i) + ".txt",
                      "loose");
    }
};

TGameFolder& Folder() {
    static TGameFolder f;
    return f;
}

long rssKb() {
    std::ifstream in("/proc/self/statm");
    long pages = 0, rss = 0;
    in >> pages >> rss;
    // The second field of statm counts resident pages; the factor takes a page as 4 KB.
    return rss * 4;
}

void BM_LoadPaks(benchmark::State& state) {
    TGameFolder& f = Folder();
    double heap = 0, rss = 0, nodes = 0;
    for (auto _ : state) {
        // Start-up loads into an empty tree with an empty index: measure exactly that.
        state.PauseTiming();
        PathIndex.Reset();
        auto tree = std::make_unique<TArxTree>();
        size_t heapBefore = mallinfo2().uordblks;
        long rssBefore = rssKb();
        state.ResumeTiming();
        LoadPaks(f.dir.Dir(), *tree, {});
        state.PauseTiming();
        heap = double(mallinfo2().uordblks - heapBefore) / (1024.0 * 1024.0);
        // The largest growth is kept, because later loads can reuse pages that earlier ones left
        // with the process and then show little.
        rss = std::max(rss, double(rssKb() - rssBefore) / 1024.0);
        nodes = double(tree->Count());
        // Freed while the clock is stopped, so only the load is timed.
        tree.reset();
        state.ResumeTiming();
    }
    state.counters["nodes"] = nodes;
    state.counters["heap_MB"] = heap;
    state.counters["rss_growth_MB"] = rss;
}
BENCHMARK(BM_LoadPaks)->Unit(benchmark::kMillisecond);

void BM_FindNode(benchmark::State& state) {
    TGameFolder& f = Folder();
    TArxTree tree;
    // BM_LoadPaks fills the same index for trees it has since freed, so it is emptied before this
    // tree is loaded.
    PathIndex.Reset();
    LoadPaks(f.dir.Dir(), tree, {});
    std::vector<std::string> paths;
    std::mt19937 rng(7);
    for (int i = 0; i < 100000; ++i) {
        const std::string& k = f.known[rng() % f.known.size()];
        // Every fourth path gets a suffix that no file has, such as file1501.ftlmissing, so misses
        // are timed as well as hits.
        paths.push_back(i % 4 == 0 ? k + "missing" : k); // a quarter are unknown
    }
    size_t found = 0;
    for (auto _ : state) {
        for (const auto& p : paths) found += FindNode(tree, p) != nullptr;
    }
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(paths.size()));
    // The inverted rate is seconds per lookup, not lookups per second. With 100,000 paths per
    // iteration, 10 ms for one pass prints as 100n.
    state.counters["ns_per_lookup"] = benchmark::Counter(
        double(state.iterations()) * double(paths.size()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FindNode)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

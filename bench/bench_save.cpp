// Writing one changed script into a 300 MB archive, against a plain copy of the archive's
// bytes on the same disk, side by side. The archive is made in a temporary folder and
// removed afterwards.
#include "archive/u_Pak.h"
#include "archive/u_PakWriter.h"
#include "script/u_ScriptSave.h"
#include "tests/support/PakFixture.h"
#include "tests/support/TempDir.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>

namespace {

constexpr int kEntries = 1200;
constexpr size_t kEntrySize = 256 * 1024; // 1200 x 256 KB: 300 MB

struct TSaveBench {
    TSaveBench() {
        const std::string key = std::string(TestPakKey).substr(0, 118);
        const std::string ini = (Temp.Path() / "vorkul.ini").string();
        std::ofstream(ini) << "[Pak]\nKey=" << key << "\n";
        setenv("VORKUL_CONFIG", ini.c_str(), 1);
        PakKey.clear();
        SetupPakKey();
        // Stored entries of varied bytes in a few folders, the script among them.
        std::vector<TPakFixtureEntry> entries;
        uint32_t x = 7;
        std::string bytes(kEntrySize, '\0');
        for (int i = 0; i < kEntries; ++i) {
            for (char& c : bytes) c = char((x = x * 1103515245u + 12345u) >> 24);
            entries.push_back({"GRAPH\\obj3d\\folder" + std::to_string(i % 40) + "\\entry" +
                                   std::to_string(i) + ".bin",
                               bytes});
            if (i == kEntries / 2)
                entries.push_back({"GRAPH\\obj3d\\fig\\fig.asl", "ON INIT {\r\n  ACCEPT\r\n}\r\n"});
        }
        Pak = (Temp.Path() / "big.pak").string();
        {
            const std::string all = BuildPak(entries, key);
            std::ofstream(Pak, std::ios::binary).write(all.data(), std::streamsize(all.size()));
            Size = all.size();
        }
        LoadPaks(Temp.Dir(), Tree, {Pak});
        Script.FNode = FindNodeExact(Tree, "GRAPH\\obj3d\\fig\\fig.asl");
        Script.FLines.emplace_back("ON INIT {");
        Script.FLines.emplace_back("  SET \xA7" "changed 1");
        Script.FLines.emplace_back("  ACCEPT");
        Script.FLines.emplace_back("}");
    }
    ~TSaveBench() { unsetenv("VORKUL_CONFIG"); }
    TTempDir Temp;
    std::string Pak;
    size_t Size = 0;
    TArxTree Tree;
    TScriptObj Script;
};

TSaveBench& bench() {
    static TSaveBench b;
    return b;
}

// The floor: the archive's bytes read and written to a new file beside it, 1 MB at a time.
void plainCopy(const std::string& From, const std::string& To) {
    static std::vector<char> buf(1 << 20);
    std::unique_ptr<FILE, int (*)(FILE*)> in(std::fopen(From.c_str(), "rb"), std::fclose);
    std::unique_ptr<FILE, int (*)(FILE*)> out(std::fopen(To.c_str(), "wb"), std::fclose);
    if (!in || !out) throw std::runtime_error("cannot copy");
    size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), in.get())) > 0)
        if (std::fwrite(buf.data(), 1, n, out.get()) != n) throw std::runtime_error("write failed");
}

double msSince(std::chrono::steady_clock::time_point T0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - T0).count();
}

double median(std::vector<double> V) {
    std::sort(V.begin(), V.end());
    return V[V.size() / 2];
}

// Side by side, each iteration: a plain copy of the archive, then the changed script written
// into it (replaced in place) and the archive read into the tree again. The iteration's time
// is the save's; the counters give both medians and their ratio.
void BM_SaveScriptIntoArchiveVsCopy(benchmark::State& state) {
    TSaveBench& b = bench();
    const std::string copy = b.Pak + ".copy";
    std::vector<double> copies, saves;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        plainCopy(b.Pak, copy);
        copies.push_back(msSince(t0));
        t0 = std::chrono::steady_clock::now();
        SaveScriptToPak(b.Script, b.Pak, b.Tree, nullptr);
        saves.push_back(msSince(t0));
        state.SetIterationTime(saves.back() / 1000);
    }
    std::remove(copy.c_str());
    state.counters["MB"] = double(b.Size) / 1e6;
    state.counters["copy_ms"] = median(copies);
    state.counters["save_ms"] = median(saves);
    state.counters["ratio"] = median(saves) / median(copies);
}
BENCHMARK(BM_SaveScriptIntoArchiveVsCopy)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(7);

} // namespace

BENCHMARK_MAIN();

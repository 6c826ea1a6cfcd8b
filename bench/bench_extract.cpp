// "Extract All data" of 20,000 stored entries in 10 folders into an empty folder, against
// writing the same bytes into the same files with plain file writes. The path guard should
// cost little beside the writes themselves.
#include "archive/u_Pak.h"
#include "archive/u_PakExtract.h"
#include "tests/support/PakFixture.h"
#include "tests/support/TempDir.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int Folders = 10, Entries = 20000;

struct TExtractData {
    TTempDir Dir;
    TArxTree Tree;
    std::vector<std::string> Folder, Files, Bytes; // "/"-joined, as written below a target
    int Run = 0;
    TExtractData() {
        Dir.Write("game/Arx.exe", "");
        Dir.Write("game/vorkul.ini", std::string("[Pak]\nKey=") + TestPakKey + "\n");
        setenv("VORKUL_CONFIG", (Dir.Path() / "game/vorkul.ini").c_str(), 1);
        std::vector<TPakFixtureEntry> entries;
        uint32_t x = 2024;
        for (int f = 0; f < Folders; ++f) Folder.push_back("GRAPH/part" + std::to_string(f));
        for (int i = 0; i < Entries; ++i) {
            // 200 to 6,000 bytes, stored as they are.
            x = x * 1103515245u + 12345u;
            std::string bytes(200 + (x >> 8) % 5800, char('a' + i % 26));
            const std::string name = "entry" + std::to_string(i) + (i % 2 ? ".bmp" : ".wav");
            const std::string& folder = Folder[size_t(i % Folders)];
            std::string path = folder + "\\" + name;
            path.replace(path.find('/'), 1, "\\");
            entries.push_back({path, bytes});
            Files.push_back(folder + "/" + name);
            Bytes.push_back(std::move(bytes));
        }
        Dir.Write("game/data.pak", BuildPak(entries, TestPakKey));
        PathIndex.Reset();
        LoadPaks(Dir.Dir() + "game/", Tree, {});
    }
    // A fresh, empty target; the previous one goes.
    fs::path FreshTarget() {
        std::error_code ec;
        fs::remove_all(Dir.Path() / ("out" + std::to_string(Run)), ec);
        return Dir.Path() / ("out" + std::to_string(++Run));
    }
};

TExtractData& Data() {
    static TExtractData d;
    return d;
}

void BM_ExtractAll(benchmark::State& state) {
    TExtractData& d = Data();
    size_t failed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path out = d.FreshTarget();
        state.ResumeTiming();
        failed += ExtractTree(d.Tree.FirstNode(), out.string() + "/").size();
    }
    if (failed) state.SkipWithError("entries failed");
    if (!fs::exists(d.Dir.Path() / ("out" + std::to_string(d.Run)) / d.Files.back()))
        state.SkipWithError("the last entry is missing");
    state.SetItemsProcessed(int64_t(state.iterations()) * Entries);
}
BENCHMARK(BM_ExtractAll)->Unit(benchmark::kMillisecond)->Iterations(5);

// The same bytes into the same files: each folder made once, each file opened, written
// and closed.
void BM_PlainWrites(benchmark::State& state) {
    TExtractData& d = Data();
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path out = d.FreshTarget();
        state.ResumeTiming();
        for (const std::string& f : d.Folder) fs::create_directories(out / f);
        for (size_t i = 0; i < d.Files.size(); ++i) {
            FILE* file = std::fopen((out / d.Files[i]).c_str(), "wb");
            if (!file || std::fwrite(d.Bytes[i].data(), 1, d.Bytes[i].size(), file) !=
                             d.Bytes[i].size()) {
                state.SkipWithError("write failed");
            }
            if (file) std::fclose(file);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * Entries);
}
BENCHMARK(BM_PlainWrites)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();

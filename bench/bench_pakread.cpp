// Reading a 4 MB imploded entry through LoadNodeData against exploding the same bytes from
// memory: the reader should cost little more than the codec itself.
#include "archive/PKCmp.h"
#include "archive/u_Pak.h"
#include "archive/u_PakRead.h"
#include "tests/support/PakFixture.h"
#include "tests/support/TempDir.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

// 4 << 20 is 4,194,304 bytes.
constexpr size_t PlainSize = 4 << 20;

// Text-like data: words from a small vocabulary with numbers, so that it implodes to about
// a third, as the game's scripts and tables do.
std::string samplePlain() {
    static const char* const words[] = {"ON",   "INIT",      "ACCEPT", "SET",   "IF",
                                        "GOTO", "SENDEVENT", "PLAY",   "SPEAK", "TIMER",
                                        "~",    "{",         "}",      "\r\n",  " "};
    std::string s;
    s.reserve(PlainSize);
    uint32_t x = 12345;
    while (s.size() < PlainSize) {
        x = x * 1103515245u + 12345u;
        // Words and numbers are picked from higher bits, as the low bits of such a generator
        // repeat after a few steps. The fixed start value makes the text the same on every run.
        s += words[(x >> 16) % std::size(words)];
        if ((x >> 8) % 3 == 0) s += std::to_string((x >> 4) % 1000);
        s += ' ';
    }
    // The last word may run past the end; cutting it gives exactly PlainSize bytes, which
    // BM_LoadNodeData checks for.
    s.resize(PlainSize);
    return s;
}

struct TBenchData {
    TTempDir Dir;
    std::string Plain, Packed;
    TArxTree Tree;
    TTreeNode* Node = nullptr;
    TBenchData() {
        Plain = samplePlain();
        Packed = [&] {
            auto v =
                PKCmp::ImplodeBytes(reinterpret_cast<const uint8_t*>(Plain.data()), Plain.size());
            return std::string(v.begin(), v.end());
        }();
        std::filesystem::create_directories(Dir.Path() / "game");
        ArxDir = Dir.Dir() + "game/";
        std::string pak =
            Dir.Write(
                   "game/bench.pak",
                   BuildPak({{"SCRIPT\\big.asl", Packed, 1, int32_t(Plain.size())}}, DefaultPakKey))
                .string();
        // The node is filled in by hand and not by LoadPaks, so its offset, flags and sizes must
        // agree with the archive written above. FUSize is the plain size and FSize the imploded
        // one.
        auto a = std::make_unique<TArxNode>();
        a->FPakFile = pak;
        a->FOffset = 4;
        a->FFlags = 1;
        a->FUSize = int32_t(Plain.size());
        a->FSize = int32_t(Packed.size());
        // The tree takes over the node data; Node only points into Tree and stays valid as long as
        // it does.
        Node = Tree.Add(Tree.Add(nullptr, "SCRIPT"), "big.asl", std::move(a));
    }
};

// Built on the first call, which each benchmark makes before its loop, so imploding and writing
// the archive are not timed.
TBenchData& data() {
    static TBenchData d;
    return d;
}

// Speed is counted in plain bytes for all three benchmarks, so their figures can be set side by
// side although they read packed data.
void finish(benchmark::State& state) {
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(PlainSize));
    state.counters["packed"] = double(data().Packed.size());
}

void BM_LoadNodeData(benchmark::State& state) {
    auto& d = data();
    for (auto _ : state) {
        TMemoryStream dest;
        LoadNodeData(dest, d.Node);
        if (dest.Size() != int64_t(PlainSize)) state.SkipWithError("wrong size");
        benchmark::DoNotOptimize(dest.Memory());
    }
    finish(state);
}

// The middle step between the other two: the same codec behind streams, but no file access and no
// node.
void BM_ExplodeStream(benchmark::State& state) {
    auto& d = data();
    TMemoryStream source;
    source.WriteString(d.Packed);
    for (auto _ : state) {
        TMemoryStream dest;
        // The explode before this one moved the position on; without the rewind the second
        // iteration would have no stream left to read.
        source.SetPosition(0);
        Explode(source, dest);
        benchmark::DoNotOptimize(dest.Memory());
    }
    finish(state);
}

void BM_ExplodeBytes(benchmark::State& state) {
    auto& d = data();
    for (auto _ : state) {
        // The result is a new vector each time, so its allocation and release are part of the
        // floor.
        auto out =
            PKCmp::ExplodeBytes(reinterpret_cast<const uint8_t*>(d.Packed.data()), d.Packed.size());
        benchmark::DoNotOptimize(out.data());
    }
    finish(state);
}

} // namespace

BENCHMARK(BM_LoadNodeData)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExplodeStream)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExplodeBytes)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();

// Loading a large script: reading it with its inherited script, the merge and the formatting
// of every line, against merely splitting the same bytes into lines.
#include "archive/u_PakTree.h"
#include "script/u_Script.h"
#include "tests/support/ScriptFixture.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <map>

namespace {

struct TBenchScripts {
    TBenchScripts() {
        Own = GenerateScript(20000, 11, false);
        Inherited = GenerateScript(5000, 12, true);
        TTreeNode* g = Tree.Add(nullptr, "G");
        TTreeNode* k = Tree.Add(g, "goblin_base");
        Inh = Tree.Add(k, "goblin_base.asl", std::make_unique<TArxNode>());
        Bytes[Inh] = &Inherited;
        TTreeNode* i = Tree.Add(k, "goblin_base_0001");
        Node = Tree.Add(i, "goblin_base.asl", std::make_unique<TArxNode>());
        Bytes[Node] = &Own;
        ScriptNodeReader = [this](TMemoryStream& s, TTreeNode* n) {
            s.Clear();
            s.WriteString(*Bytes.at(n));
            s.SetPosition(0);
        };
    }
    std::string Own, Inherited;
    TArxTree Tree;
    std::map<TTreeNode*, const std::string*> Bytes;
    TTreeNode* Node = nullptr; // the instance script
    TTreeNode* Inh = nullptr;  // its class script
};

TBenchScripts& scripts() {
    static TBenchScripts s;
    return s;
}

// The floor: the two entries' bytes read and split into lines.
void BM_SplitLines(benchmark::State& state) {
    TBenchScripts& b = scripts();
    for (auto _ : state) {
        std::vector<std::string> own, inherited;
        for (auto [node, lines] :
             {std::pair{b.Node, &own},
              std::pair{b.Tree.Roots()[0]->Children[0]->Children[0], &inherited}}) {
            TMemoryStream s;
            ScriptNodeReader(s, node);
            SplitScriptLines(
                std::string_view(reinterpret_cast<const char*>(s.Memory()), size_t(s.Size())),
                *lines);
        }
        benchmark::DoNotOptimize(own.data());
        benchmark::DoNotOptimize(inherited.data());
    }
}
BENCHMARK(BM_SplitLines)->Unit(benchmark::kMillisecond);

// LoadScript as the Script page calls it: both entries read, merged, every line formatted,
// the rows built.
void BM_LoadMergeFormat(benchmark::State& state) {
    TBenchScripts& b = scripts();
    TScriptObj script;
    script.FTree = &b.Tree;
    for (auto _ : state) {
        script.LoadScript(b.Node, nullptr, true, true);
        benchmark::DoNotOptimize(script.FLines.data());
    }
    state.counters["lines"] = double(script.FLines.size());
    state.counters["rows"] = double(script.FRowToLine.size());
}
BENCHMARK(BM_LoadMergeFormat)->Unit(benchmark::kMillisecond);

} // namespace

namespace {
// The same load without display formatting (as a level loads its objects' scripts).
void BM_LoadMergeNoDisplay(benchmark::State& state) {
    TBenchScripts& b = scripts();
    TScriptObj script;
    script.FTree = &b.Tree;
    for (auto _ : state) {
        script.LoadScript(b.Node, nullptr, false, false);
        benchmark::DoNotOptimize(script.FLines.data());
    }
}
BENCHMARK(BM_LoadMergeNoDisplay)->Unit(benchmark::kMillisecond);
// Both in turn in each iteration, so that the load of the machine weighs on both alike: the
// counter is the load's time over the split's.
void BM_LoadOverSplit(benchmark::State& state) {
    TBenchScripts& b = scripts();
    TScriptObj script;
    script.FTree = &b.Tree;
    double split = 0, load = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        {
            std::vector<std::string> own, inherited;
            for (auto [node, lines] : {std::pair{b.Node, &own}, std::pair{b.Inh, &inherited}}) {
                TMemoryStream s;
                ScriptNodeReader(s, node);
                SplitScriptLines(
                    std::string_view(reinterpret_cast<const char*>(s.Memory()), size_t(s.Size())),
                    *lines);
            }
            benchmark::DoNotOptimize(own.data());
        }
        auto t1 = std::chrono::steady_clock::now();
        script.LoadScript(b.Node, nullptr, true, true);
        auto t2 = std::chrono::steady_clock::now();
        split += std::chrono::duration<double>(t1 - t0).count();
        load += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["load_over_split"] = load / split;
    state.counters["load_ms"] = 1000 * load / double(state.iterations());
}
BENCHMARK(BM_LoadOverSplit)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

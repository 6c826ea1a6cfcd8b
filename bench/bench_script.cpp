// Loading a large script: reading it with its inherited script, the merge and the formatting
// of every line, against merely splitting the same bytes into lines.
#include "archive/u_PakTree.h"
#include "script/u_Script.h"
#include "tests/support/ScriptFixture.h"

#include <benchmark/benchmark.h>

#include <map>

namespace {

struct TBenchScripts {
    TBenchScripts() {
        Own = GenerateScript(20000, 11, false);
        Inherited = GenerateScript(5000, 12, true);
        TTreeNode* g = Tree.Add(nullptr, "G");
        TTreeNode* k = Tree.Add(g, "goblin_base");
        Bytes[Tree.Add(k, "goblin_base.asl", std::make_unique<TArxNode>())] = &Inherited;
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
    TTreeNode* Node = nullptr;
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
        for (auto [node, lines] : {std::pair{b.Node, &own}, std::pair{b.Tree.Roots()[0]->Children[0]->Children[0], &inherited}}) {
            TMemoryStream s;
            ScriptNodeReader(s, node);
            SplitScriptLines(std::string_view(reinterpret_cast<const char*>(s.Memory()), size_t(s.Size())), *lines);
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
} // namespace

BENCHMARK_MAIN();

// The interpreter: a silent run of a SET, INC, IF and GOTO loop (lines per second), and a
// TWEAK of a 20,000-vertex model by a tweak model of the same size.
#include "archive/u_PakTree.h"
#include "script/u_Script.h"
#include "tests/support/FtlFixture.h"

#include <benchmark/benchmark.h>

#include <map>

namespace {

void loadLines(TScriptObj& S, const std::string& Text) {
    std::vector<std::string> lines;
    SplitScriptLines(Text, lines);
    S.ClearScript();
    MergeInheritedScript(S.FLines, lines);
    S.FormatAllLines(false, false);
}

void BM_SilentLoop(benchmark::State& State) {
    TScriptObj s;
    loadLines(s, "ON INIT {\r\n"
                 ">>LOOP\r\n"
                 " SET \xA7"
                 "A 1\r\n"
                 " INC \xA7N 1\r\n"
                 " IF (\xA7N < 20000) GOTO LOOP // again\r\n"
                 " ACCEPT\r\n"
                 "}\r\n");
    int64_t lines = 0;
    for (auto _ : State) {
        s.Run(-1, false);
        lines += 1 + 4 * 20000 + 2; // the header, the loop, ACCEPT and the closing brace
    }
    if (s.GetVariable("\xA7N") != "20000") State.SkipWithError("the loop did not run to its end");
    State.SetItemsProcessed(lines);
    State.counters["lines/s"] = benchmark::Counter(double(lines), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SilentLoop)->Unit(benchmark::kMillisecond);

// A 200 x 100 vertex grid cut in three body parts by rows, with the joints between them.
TFtlModel bodyGrid() {
    TFtlModel m = GridModel(199, 99, 3);
    auto rows = [](int From, int To) {
        std::vector<int32_t> v;
        for (int r = From; r <= To; ++r)
            for (int c = 0; c < 200; ++c) v.push_back(r * 200 + c);
        return v;
    };
    m.Selections = {{"HEAD", rows(0, 33)}, {"CHEST", rows(33, 66)}, {"LEGGINGS", rows(66, 99)}};
    m.Groups = {
        {"HEAD", 100, rows(0, 32)}, {"CHEST", 7000, rows(33, 65)}, {"LEGS", 15000, rows(66, 99)}};
    m.Actions = {{"HEAD2CHEST", 33 * 200 + 100}, {"CHEST2LEGGINGS", 66 * 200 + 100}, {"HOOK", 5}};
    return m;
}

// The head of the grid alone: a tweak model that holds the part it replaces.
TFtlModel headGrid() {
    TFtlModel m = GridModel(199, 33, 2);
    std::vector<int32_t> all(m.Vertices.size());
    for (size_t i = 0; i < all.size(); ++i) all[i] = int32_t(i);
    for (TFtlVertex& v : m.Vertices) v.Y -= 40;
    m.Selections = {{"HEAD", all}};
    m.Groups = {{"HEAD", 100, all}};
    m.Actions = {{"HEAD2CHEST", 33 * 200 + 100}};
    return m;
}

// Tweak of the body's head (Arg 0) by a head-sized tweak model, or of its chest (Arg 1) by a
// whole 20,000-vertex body.
void BM_Tweak20000(benchmark::State& State) {
    const bool whole = State.range(0) == 1;
    const std::string body = BuildFtl(bodyGrid());
    const std::string bytes = whole ? body : BuildFtl(headGrid());
    TArxTree tree;
    TTreeNode* tweaks = tree.Add(tree.Add(nullptr, "GAME"), "TWEAKS");
    TTreeNode* node = tree.Add(tweaks, "T.FTL", std::make_unique<TArxNode>());
    TweakNodeReader = [&](TMemoryStream& s, TTreeNode* n) {
        if (n != node) return;
        s.Clear();
        s.WriteString(bytes);
        s.SetPosition(0);
    };
    T3DObject m;
    for (auto _ : State) {
        State.PauseTiming();
        TMemoryStream in;
        in.WriteString(body);
        in.SetPosition(0);
        LoadFTL(in, m, "GAME\\BODY.FTL");
        m.PrepareMesh();
        State.ResumeTiming();
        m.Tweak(whole ? "CHEST" : "HEAD", "T", &tree, nullptr);
        benchmark::DoNotOptimize(m.FVertices.data());
    }
    State.counters["vertices"] = double(m.VertexCount());
}
BENCHMARK(BM_Tweak20000)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

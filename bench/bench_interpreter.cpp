// The interpreter: a silent run of a SET, INC, IF and GOTO loop (lines per second), a
// TWEAK of a 20,000-vertex model by a tweak model of the same size, and the wall time of one
// level object's silent run of scripts that do a lot of work (tweak loops, growing name
// lists, jumps over many labels).
#include "archive/u_PakTree.h"
#include "script/u_Script.h"
#include "tests/support/FtlFixture.h"
#include "tests/support/SilentRunShapes.h"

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

// The tweak model GAME\TWEAKS\T.FTL of Tree, whose reads give Bytes (kept by the caller).
void serveTweak(TArxTree& Tree, const std::string& Bytes) {
    TTreeNode* tweaks = Tree.Add(Tree.Add(nullptr, "GAME"), "TWEAKS");
    TTreeNode* node = Tree.Add(tweaks, "T.FTL", std::make_unique<TArxNode>());
    TweakNodeReader = [node, &Bytes](TMemoryStream& s, TTreeNode* n) {
        if (n != node) return;
        s.Clear();
        s.WriteString(Bytes);
        s.SetPosition(0);
    };
}

// Tweak of the body's head (Arg 0) by a head-sized tweak model, or of its chest (Arg 1) by a
// whole 20,000-vertex body.
void BM_Tweak20000(benchmark::State& State) {
    const bool whole = State.range(0) == 1;
    const std::string body = BuildFtl(bodyGrid());
    const std::string bytes = whole ? body : BuildFtl(headGrid());
    TArxTree tree;
    serveTweak(tree, bytes);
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

// A tweak of a small model whose file holds 10,000 groups, 10,000 action points and 10,000
// selections, by a tweak model of the same names: the name lookups between the two.
void BM_TweakManyNames(benchmark::State& State) {
    TFtlModel m = GridModel(3, 3, 2);
    for (int i = 0; i < 10000; ++i) {
        const std::string n = "N" + std::to_string(i);
        m.Groups.push_back({n, 0, {0}});
        m.Actions.push_back({n, 0});
        m.Selections.push_back({n, {0}});
    }
    m.Selections.push_back({"HEAD", {0, 1, 2, 3}});
    const std::string bytes = BuildFtl(m);
    TArxTree tree;
    serveTweak(tree, bytes);
    T3DObject model;
    size_t work = 0;
    for (auto _ : State) {
        State.PauseTiming();
        TMemoryStream in;
        in.WriteString(bytes);
        in.SetPosition(0);
        LoadFTL(in, model, "GAME\\BODY.FTL");
        model.PrepareMesh();
        State.ResumeTiming();
        work = model.Tweak("HEAD", "T", &tree, nullptr);
    }
    State.counters["work"] = double(work);
}
BENCHMARK(BM_TweakManyNames)->Unit(benchmark::kMillisecond);

// One level object's silent first run (all its start-up events) of a shape's script, whose
// model and tweak model are the figure.
void BM_SilentRunShape(benchmark::State& State, const std::string& Script) {
    PathIndex.Reset();
    TArxTree tree;
    std::map<TTreeNode*, std::string> bytes;
    auto add = [&](TTreeNode* Parent, const char* Name, const std::string& Bytes) {
        TTreeNode* n = tree.Add(Parent, Name, std::make_unique<TArxNode>());
        bytes[n] = Bytes;
        return n;
    };
    TTreeNode* node = add(tree.Add(tree.Add(tree.Add(nullptr, "G"), "k"), "i"), "k.asl", Script);
    TTreeNode* game = tree.Add(tree.Add(tree.Add(nullptr, "GAME"), "G"), "k");
    const std::string model = BuildFtl(FigureModel());
    add(game, "k.ftl", model);
    add(tree.Add(game, "TWEAKS"), "T.FTL", model);
    const auto serve = [&](TMemoryStream& s, TTreeNode* n) {
        s.Clear();
        s.WriteString(bytes.at(n));
        s.SetPosition(0);
    };
    ScriptNodeReader = serve;
    ModelNodeReader = serve;
    TweakNodeReader = serve;
    size_t vertices = 0, variables = 0;
    int64_t work = 0;
    for (auto _ : State) {
        State.PauseTiming();
        auto s = std::make_unique<TScriptObj>();
        s->FTree = &tree;
        s->LoadScript(node, nullptr, false, true);
        State.ResumeTiming();
        s->InitLevelObject();
        State.PauseTiming();
        vertices = s->FObj->FVertices.size();
        variables = s->FVariables.size();
        work = s->FRunWork;
        s.reset();
        State.ResumeTiming();
    }
    State.counters["vertices"] = double(vertices);
    State.counters["variables"] = double(variables);
    State.counters["work"] = double(work);
}

const bool ShapesRegistered = [] {
    for (const TSilentRunShape& shape : SilentRunShapes::All())
        benchmark::RegisterBenchmark(("BM_SilentRun/" + shape.Name).c_str(), BM_SilentRunShape,
                                     shape.Script)
            ->Unit(benchmark::kMillisecond);
    return true;
}();

} // namespace

BENCHMARK_MAIN();

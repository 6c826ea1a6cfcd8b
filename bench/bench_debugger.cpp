// One F8 step of the debugger on a 20,000-line script (its class adds 5,000 more), until the
// script view is repainted: the step (with the window's events processed before the line, as
// the Script page does) and the synchronous paint of the view's page.
#include "archive/u_PakTree.h"
#include "bench/OffscreenBench.h"
#include "script/u_Script.h"
#include "script/u_ScriptView.h"
#include "tests/support/ScriptFixture.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <map>

namespace {

// Arg 1: the step and the repaint; Arg 0: the step alone (the view only scheduled).
void BM_StepAndRepaint(benchmark::State& State) {
    const bool paint = State.range(0) == 1;
    const std::string own = GenerateScript(20000, 11, false);
    const std::string inherited = GenerateScript(5000, 12, true);
    TArxTree tree;
    std::map<TTreeNode*, const std::string*> bytes;
    TTreeNode* k = tree.Add(tree.Add(nullptr, "G"), "goblin_base");
    bytes[tree.Add(k, "goblin_base.asl", std::make_unique<TArxNode>())] = &inherited;
    TTreeNode* node =
        tree.Add(tree.Add(k, "goblin_base_0001"), "goblin_base.asl", std::make_unique<TArxNode>());
    bytes[node] = &own;
    ScriptNodeReader = [&](TMemoryStream& s, TTreeNode* n) {
        s.Clear();
        s.WriteString(*bytes.at(n));
        s.SetPosition(0);
    };
    BreakPointGlyph = MakeBreakPointGlyph();
    CurrentLineGlyph = MakeCurrentLineGlyph();
    CodeLineGlyph = MakeCodeLineGlyph();
    TScriptObj script;
    TScriptView view;
    view.ScriptSource = [&] { return &script; };
    script.FTree = &tree;
    script.FMemo = &view;
    script.LoadScript(node, nullptr, true, true);
    view.resize(1000, 60 * TScriptView::RowHeight + 2 * view.frameWidth());
    view.show();
    ScriptEventPump = [] { QCoreApplication::processEvents(); };
    int steps = 0;
    for (auto _ : State) {
        script.StepLine();
        if (paint) view.viewport()->repaint();
        ++steps;
    }
    ScriptEventPump = nullptr;
    State.counters["lines"] = script.LineCount();
    State.counters["steps"] = steps;
}
BENCHMARK(BM_StepAndRepaint)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return RunOffscreenBenchmarks(argc, argv);
}

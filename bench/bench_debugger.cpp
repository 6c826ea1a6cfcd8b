// One F8 step of the debugger on a 20,000-line script (its class adds 5,000 more), until the
// script view is repainted: the step (with the window's events processed before the line, as
// the Script page does) and the synchronous paint of the view's page. And F9 on the 3D page
// of a script that loads 100,000 animations of distinct names into the shown model, each
// name going into the page's animation list as the viewer puts it there.
#include "archive/u_PakTree.h"
#include "bench/OffscreenBench.h"
#include "script/u_Script.h"
#include "script/u_ScriptView.h"
#include "tests/support/ScriptFixture.h"

#include <QApplication>
#include <QComboBox>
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

void BM_SilentRunIntoTheAnimationList(benchmark::State& State) {
    std::string text = "ON LOAD {\r\n";
    for (int n = 0; n < 100000; ++n)
        text += " LOADANIM A" + std::to_string(n) + " W" + std::to_string(n) + ".TEA\r\n";
    text += "}\r\n";
    TArxTree tree;
    TTreeNode* node = tree.Add(tree.Add(nullptr, "G"), "s.asl", std::make_unique<TArxNode>());
    ScriptNodeReader = [&](TMemoryStream& s, TTreeNode*) {
        s.Clear();
        s.WriteString(text);
        s.SetPosition(0);
    };
    TScriptObj script;
    script.FTree = &tree;
    script.LoadScript(node, nullptr, false, true);
    script.FObj->FSelected = true;
    QComboBox list;
    AnimationListAdd = [&](const std::string& Name) {
        const QString name = QString::fromLatin1(Name.c_str());
        if (list.findText(name, Qt::MatchFixedString) < 0) list.addItem(name);
    };
    for (auto _ : State) {
        State.PauseTiming();
        list.clear();
        State.ResumeTiming();
        script.Run(-1, false);
    }
    AnimationListAdd = nullptr;
    State.counters["names"] = list.count();
}
BENCHMARK(BM_SilentRunIntoTheAnimationList)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return RunOffscreenBenchmarks(argc, argv);
}

// The script editor on a 20,000-line script: one typed character until its row is painted
// again, and Find Next from the top to the only match, on the last line. And the memory of
// many edits of one line of a megabyte.
#include "archive/u_PakTree.h"
#include "bench/OffscreenBench.h"
#include "script/u_ScriptEdit.h"
#include "script/u_ScriptFind.h"
#include "script/u_ScriptView.h"
#include "tests/support/AllocationWatch.h"
#include "tests/support/ScriptFixture.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>

namespace {

struct TEditBench {
    TEditBench() {
        Own = GenerateScript(20000, 21, false) + "  SET \xA7" "needle_at_the_end 1\r\n";
        TTreeNode* g = Tree.Add(nullptr, "G");
        TTreeNode* k = Tree.Add(g, "goblin_base");
        TTreeNode* i = Tree.Add(k, "goblin_base_0001");
        TTreeNode* node = Tree.Add(i, "goblin_base.asl", std::make_unique<TArxNode>());
        ScriptNodeReader = [this](TMemoryStream& s, TTreeNode*) {
            s.Clear();
            s.WriteString(Own);
            s.SetPosition(0);
        };
        View.ScriptSource = [this] { return &Script; };
        Script.FTree = &Tree;
        Script.FMemo = &View;
        Script.LoadScript(node, nullptr, true, true);
        View.resize(1000, 60 * TScriptView::RowHeight + 2 * View.frameWidth());
        View.show();
        QApplication::processEvents();
        Page = QImage(View.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    }
    std::string Own;
    TArxTree Tree;
    TScriptObj Script;
    TScriptView View;
    QImage Page;
};

TEditBench& bench() {
    static TEditBench b;
    return b;
}

// A character typed in the middle of the script, then its row painted (the repaint the
// view asks for, delivered at once). The character is taken back outside the timing.
void BM_TypeCharacterAndRepaint(benchmark::State& state) {
    TEditBench& b = bench();
    const int row = RowCount(b.Script) / 2;
    b.View.SetSelectedRow(row);
    QApplication::processEvents();
    TEditState e;
    e.CaretRow = row;
    for (auto _ : state) {
        e.CaretCol = 4;
        TKeyResult r;
        EditKeyPress(b.Script, e, 'x', r);
        b.View.FCaretCol = e.CaretCol;
        b.View.DrawMemoLine(-1);
        QApplication::processEvents(); // paints the row
        state.PauseTiming();
        EditKeyDown(b.Script, e, ekBackspace, false, false);
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["rows"] = RowCount(b.Script);
}
BENCHMARK(BM_TypeCharacterAndRepaint)->Unit(benchmark::kMicrosecond);

// The same character with the whole page painted again (the most a key repaints).
void BM_TypeCharacterAndPaintPage(benchmark::State& state) {
    TEditBench& b = bench();
    const int row = RowCount(b.Script) / 2;
    b.View.SetSelectedRow(row);
    TEditState e;
    e.CaretRow = row;
    for (auto _ : state) {
        e.CaretCol = 4;
        TKeyResult r;
        EditKeyPress(b.Script, e, 'x', r);
        {
            QPainter p(&b.Page);
            b.View.PaintRows(p);
        }
        state.PauseTiming();
        EditKeyDown(b.Script, e, ekBackspace, false, false);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TypeCharacterAndPaintPage)->Unit(benchmark::kMicrosecond);

// Enter in the middle of the script: a line inserted, every reference shifted, the rows
// rebuilt (Backspace joins it again outside the timing).
void BM_EnterInTheMiddle(benchmark::State& state) {
    TEditBench& b = bench();
    const int row = RowCount(b.Script) / 2;
    TEditState e;
    for (auto _ : state) {
        e.CaretRow = row;
        e.CaretCol = 2;
        EditKeyDown(b.Script, e, ekEnter, false, false);
        state.PauseTiming();
        EditKeyDown(b.Script, e, ekBackspace, false, false);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_EnterInTheMiddle)->Unit(benchmark::kMicrosecond);

// Find Next from row 0 to the one match, on the last line.
void BM_FindNextToTheEnd(benchmark::State& state) {
    TEditBench& b = bench();
    TEditState e;
    for (auto _ : state) {
        e.CaretRow = 0;
        e.CaretCol = 0;
        if (!FindNext(b.Script, e, "needle_at_the_end")) state.SkipWithError("not found");
    }
    state.counters["found_row"] = e.CaretRow;
}
BENCHMARK(BM_FindNextToTheEnd)->Unit(benchmark::kMillisecond);

// Edits of one line of a megabyte (about 670,000 tokens), each formatting the line again:
// a character typed near its start, then taken back with Backspace, half of the edits each.
// The counters: the most bytes held at once by what the edits allocated, what they still
// hold at the end, and the bytes of one copy of the line's items.
void BM_EditsOfOneLongLine(benchmark::State& state) {
    std::string line;
    while (line.size() < (size_t(1) << 20)) line += "SET $a 1 ";
    TScriptObj s;
    for (const std::string& t : {std::string("ON MAIN {"), line, std::string("}")})
        s.FLines.emplace_back(t);
    s.FormatAllLines(true, false);
    s.BuildVisibleRows();
    TEditState e;
    e.CaretRow = 1;
    const int edits = int(state.range(0));
    size_t peak = 0, held = 0;
    double seconds = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        TAllocationWatch watch;
        for (int i = 0; i < edits; i += 2) {
            e.CaretCol = 4;
            TKeyResult r;
            EditKeyPress(s, e, 'x', r);
            EditKeyDown(s, e, ekBackspace, false, false);
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        peak = std::max(peak, watch.Peak());
        held = std::max(held, watch.Held());
    }
    if (s.FLines[1].Text != line) state.SkipWithError("the line changed");
    const TASL_Ligne* obj = s.LineObject(1);
    state.counters["line_MB"] = double(line.size()) / (1 << 20);
    state.counters["items_copy_MB"] = double(obj->Items.capacity() * sizeof(TASL_Item)) / (1 << 20);
    state.counters["peak_MB"] = double(peak) / (1 << 20);
    state.counters["held_MB"] = double(held) / (1 << 20);
    state.counters["ms_per_edit"] = 1000 * seconds / double(edits) / double(state.iterations());
}
BENCHMARK(BM_EditsOfOneLongLine)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return RunOffscreenBenchmarks(argc, argv);
}

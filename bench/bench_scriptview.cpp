// Painting the script view: a full page of 60 rows with every token kind, and every page of
// a 25,000-row script from the top to the bottom (the slowest page is reported).
#include "archive/u_PakTree.h"
#include "bench/OffscreenBench.h"
#include "script/u_Script.h"
#include "script/u_ScriptView.h"
#include "tests/support/ScriptFixture.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <vector>

namespace {

// The script, its view and the image painted into, shared by both benchmarks. The reader and the
// view's script source capture this object's address, so it must neither move nor be copied.
struct TViewBench {
    TViewBench() {
        Own = GenerateScript(20000, 11, false);
        Inherited = GenerateScript(5000, 12, true);
        // Both scripts have the same file name; the instance's lies one folder deeper, in
        // goblin_base_0001 under the class's folder goblin_base.
        TTreeNode* g = Tree.Add(nullptr, "G");
        TTreeNode* k = Tree.Add(g, "goblin_base");
        Bytes[Tree.Add(k, "goblin_base.asl", std::make_unique<TArxNode>())] = &Inherited;
        TTreeNode* i = Tree.Add(k, "goblin_base_0001");
        TTreeNode* node = Tree.Add(i, "goblin_base.asl", std::make_unique<TArxNode>());
        Bytes[node] = &Own;
        // Serves the generated text in place of archive data, and must be installed before
        // LoadScript below. The stream is rewound after writing so that reading starts at the
        // first byte; a node missing from the map throws.
        ScriptNodeReader = [this](TMemoryStream& s, TTreeNode* n) {
            s.Clear();
            s.WriteString(*Bytes.at(n));
            s.SetPosition(0);
        };
        BreakPointGlyph = MakeBreakPointGlyph();
        CurrentLineGlyph = MakeCurrentLineGlyph();
        CodeLineGlyph = MakeCodeLineGlyph();
        // Script and view refer to each other: the view asks for the script here, and the script
        // gets the view through FMemo. Both links are made before loading.
        View.ScriptSource = [this] { return &Script; };
        Script.FTree = &Tree;
        Script.FMemo = &View;
        Script.FShowMode = 1; // inherited lines shown: every line a row
        Script.LoadScript(node, nullptr, true, true);
        // The frame takes space at the top and the bottom, so its width is added twice to leave 60
        // whole rows inside.
        View.resize(1000, 60 * TScriptView::RowHeight + 2 * View.frameWidth());
        View.show();
        // A current line, breakpoints and a selection on the first page, the caret on.
        Script.FCurLine = 5;
        // A line may have no object, in which case it simply gets no breakpoint.
        for (int l : {3, 9, 14})
            if (TASL_Ligne* o = Script.LineObject(l)) o->BreakPoint = true;
        View.FSelActive = true;
        View.FSelStartRow = 20, View.FSelStartCol = 4;
        View.FSelEndRow = 24, View.FSelEndCol = 9;
        View.SetSelectedRow(2);
        // Made after the resize so it matches the viewport; premultiplied ARGB is a format Qt's
        // raster painter handles quickly.
        Page = QImage(View.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    }
    std::string Own, Inherited;
    TArxTree Tree;
    std::map<TTreeNode*, const std::string*> Bytes;
    TScriptObj Script;
    TScriptView View;
    QImage Page;
};

// Built on the first call rather than at program start, because a widget cannot be constructed
// before the application object exists.
TViewBench& bench() {
    static TViewBench b;
    return b;
}

void BM_PaintFullPage(benchmark::State& state) {
    TViewBench& b = bench();
    // The view is shared, so the position another benchmark left it at is reset first.
    b.View.SetTopRow(0);
    for (auto _ : state) {
        QPainter p(&b.Page);
        b.View.PaintRows(p);
    }
    state.counters["rows"] = b.View.VisibleRows();
}
BENCHMARK(BM_PaintFullPage)->Unit(benchmark::kMillisecond);

// One pass from the top to the bottom, a page at a time; the slowest page's time.
void BM_ScrollTopToBottom(benchmark::State& state) {
    TViewBench& b = bench();
    const int page = b.View.verticalScrollBar()->pageStep();
    double slowest = 0;
    int pages = 0;
    std::vector<double> times;
    for (auto _ : state) {
        for (int top = 0; top <= b.View.verticalScrollBar()->maximum(); top += page) {
            // Scrolling stays outside the clock that feeds the page counters, though the
            // benchmark's own time, which is that of a whole pass, includes it.
            b.View.SetTopRow(top);
            const auto t0 = std::chrono::steady_clock::now();
            {
                // The inner block destroys the painter before the clock is read, so finishing the
                // painting is counted too.
                QPainter p(&b.Page);
                b.View.PaintRows(p);
            }
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                    .count();
            slowest = std::max(slowest, ms);
            times.push_back(ms);
            ++pages;
        }
    }
    // Sorting lets the median and the 99th percentile be picked by index over the pages of all
    // passes: with 400 times, these are entries 200 and 396.
    std::sort(times.begin(), times.end());
    state.counters["slowest_page_ms"] = slowest;
    state.counters["median_page_ms"] = times[times.size() / 2];
    state.counters["p99_page_ms"] = times[times.size() * 99 / 100];
    // Divided by the passes to give the pages of one pass, whereas the slowest time is taken over
    // all of them.
    state.counters["pages"] = double(pages) / double(state.iterations());
    state.counters["rows"] = b.View.RowCount();
}
BENCHMARK(BM_ScrollTopToBottom)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    return RunOffscreenBenchmarks(argc, argv);
}

// Hover previews in the real window: from the pointer stopping over a texture link until the
// hint window is painted (512 x 512 and 2048 x 2048 JPEG textures, read from an archive), and
// moving along one token with a hint shown (no reading, no decoding).
// Needs a display: xvfb-run -a build/shell/bench_hint
#include "archive/u_Pak.h"
#include "archive/u_PakPicture.h"
#include "bench/shell/ShellBench.h"
#include "scene/u_OglView.h"
#include "script/u_Script.h"
#include "script/u_ScriptPreview.h"
#include "script/u_ScriptView.h"
#include "shell/u_Guard.h"
#include "shell/u_Hint.h"
#include "shell/u_Main.h"
#include "tests/support/PakFixture.h"
#include "tests/support/PictureFixtures.h"
#include "tests/support/SampleGame.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <fstream>

namespace {

const char* const BenchScript = "GRAPH\\obj3d\\interactive\\Items\\bench\\bench.asl";

// A texture-like picture: gradients with some fine detail.
TBitmap texture(int Side) {
    TBitmap b;
    b.Allocate(Side, Side, 24);
    for (int y = 0; y < Side; ++y)
        for (int x = 0; x < Side; ++x) {
            uint8_t* p = b.ScanLine(y) + 3 * x;
            const int grain = ((x * 7919) ^ (y * 104729)) & 31;
            p[0] = uint8_t(x * 255 / Side), p[1] = uint8_t(y * 255 / Side);
            p[2] = uint8_t(((x + y) * 127 / Side + grain) & 255);
        }
    return b;
}

struct TBenchGame {
    TTempDir Dir;
    TSampleGame Game = WriteSampleGame(Dir.Path() / "game");
    TBenchGame() {
        auto text = [](const TBytes& b) { return std::string(b.begin(), b.end()); };
        const std::vector<TPakFixtureEntry> entries = {
            {"GRAPH\\obj3d\\textures\\tex512.jpg", text(WriteJpeg(texture(512)))},
            {"GRAPH\\obj3d\\textures\\tex2048.jpg", text(WriteJpeg(texture(2048)))},
            {"GRAPH\\obj3d\\textures\\noise2048.jpg",
             text(WriteJpeg(MakePatternBitmap(2048, 2048, 24)))},
            {BenchScript, "ON INIT {\r\n  TWEAK SKIN \"tex512\" \"tex2048\"\r\n"
                          "  TWEAK SKIN \"noise2048\" \"tex512\"\r\n  ACCEPT\r\n}\r\n"},
        };
        std::ofstream(Game.Folder / "bench.pak", std::ios::binary) << BuildPak(entries, Game.Key);
        setenv("VORKUL_CONFIG", Game.Settings.c_str(), 1);
    }
};

struct TBenchWindow {
    TBenchGame Game;
    TQuietBox Box;
    std::unique_ptr<TfntVorkul> Window;
    TBenchWindow() {
        SetMessageBoxService(&Box);
        Window = std::make_unique<TfntVorkul>();
        Window->resize(1000, 700);
        Window->show();
        (void)QTest::qWaitForWindowExposed(Window.get());
        Window->SelectNode(FindNodeExact(Window->ArxTree(), BenchScript));
        QApplication::processEvents();
    }
    TScriptView& View() { return *Window->Memo; }
    // The viewport point over Token of the script's row Row.
    QPoint at(int Row, const std::string& Token) {
        TScriptObj& s = *Window->ShownScript();
        const size_t col = s.FLines[size_t(s.LineOfRow(Row))].Text.find(Token);
        return QPoint(TScriptView::TextLeft + int(col + 1) * View().ColumnWidth() + 2,
                      (Row - View().TopRow()) * TScriptView::RowHeight + 8);
    }
    void move(QPoint P) {
        QMouseEvent e(QEvent::MouseMove, P, View().viewport()->mapToGlobal(P), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(View().viewport(), &e);
    }
};

TBenchWindow& window() {
    static TBenchWindow w;
    return w;
}

// The pointer comes to rest on the texture's name: the entry is read and decoded, the hint
// window built, shown and painted.
void hover(benchmark::State& state, int Row, const std::string& Token) {
    TBenchWindow& w = window();
    const QPoint p = w.at(Row, Token);
    const QPoint away(5, p.y()); // the gutter: no hint
    for (auto _ : state) {
        state.PauseTiming();
        w.move(away);
        QApplication::processEvents();
        state.ResumeTiming();
        w.move(p);
        if (!fntHint) {
            state.SkipWithError("no hint window");
            break;
        }
        fntHint->repaint();
    }
    w.move(away);
}

void BM_HoverTexture512(benchmark::State& state) {
    hover(state, 1, "\"tex512\"");
}
void BM_HoverTexture2048(benchmark::State& state) {
    hover(state, 1, "\"tex2048\"");
}
void BM_HoverNoise2048(benchmark::State& state) {
    hover(state, 2, "\"noise2048\"");
}

// With the 2048 x 2048 hint shown, the pointer moves along the token: the window only moves.
void BM_MoveWithinToken(benchmark::State& state) {
    TBenchWindow& w = window();
    const QPoint p = w.at(1, "\"tex2048\"");
    w.move(p);
    int reads = 0;
    const TNodeReader saved = PreviewNodeReader;
    PreviewNodeReader = [&](TMemoryStream& s, TTreeNode* n) {
        ++reads;
        saved(s, n);
    };
    TfntHint* shown = fntHint;
    int dx = 0;
    for (auto _ : state) {
        dx = (dx + 1) % (5 * w.View().ColumnWidth());
        w.move(p + QPoint(dx, 0));
    }
    PreviewNodeReader = saved;
    state.counters["reads"] = reads;
    state.counters["rebuilt"] = fntHint != shown;
    w.move(QPoint(5, p.y()));
}

BENCHMARK(BM_HoverTexture512)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HoverTexture2048)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HoverNoise2048)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MoveWithinToken)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    PrepareOpenGL();
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    TVorkulApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    window().Window.reset();
    benchmark::Shutdown();
    return 0;
}

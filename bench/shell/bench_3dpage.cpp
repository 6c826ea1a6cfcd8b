// The 3D page's input on a level of 25 rooms and 500 objects (the sample lantern, each with
// its class script): a double-click pick from the mouse event to the chosen object, and the
// render loop's frame rate with the camera idle against holding the Up key (auto-repeated
// presses, as X sends them, 25 a second). Needs a display: xvfb-run -a build/shell/bench_3dpage
#include "archive/u_Pak.h"
#include "bench/shell/ShellBench.h"
#include "scene/u_Camera.h"
#include "scene/u_Level.h"
#include "scene/u_OglView.h"
#include "shell/u_Guard.h"
#include "shell/u_Main.h"
#include "tests/support/LevelFixture.h"
#include "tests/support/PakFixture.h"
#include "tests/support/SampleGame.h"
#include "tests/support/TempDir.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTest>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <fstream>

namespace {

constexpr int Objects = 500;
const char* const BenchDlf = "GRAPH\\LEVELS\\BENCH\\bench.dlf";

// The sample game with a level BENCH: rooms in a 5 x 5 grid, 20 lanterns standing in each.
struct TBenchGame {
    TTempDir Dir;
    TSampleGame Game = WriteSampleGame(Dir.Path() / "game");
    TBenchGame() {
        TLevelFixture L = GeneratedLevel(25, 200, 60, 4);
        for (int i = 0; i < Objects; ++i) {
            TLevelObject o;
            o.Name =
                "C:\\ARX\\GRAPH\\OBJ3D\\INTERACTIVE\\ITEMS\\SAMPLE_LANTERN\\SAMPLE_LANTERN.TEO";
            const int room = i / 20, k = i % 20;
            o.Position[0] = float((room % 5) * 4 + 0.5 + (k % 5) * 0.75) * 128;
            o.Position[1] = -1.0f * 128;
            o.Position[2] = float((room / 5) * 4 + 1.5 + (k / 5) * 0.75) * 128;
            o.Identifier = i;
            L.Objects.push_back(o);
        }
        const std::vector<TPakFixtureEntry> entries = {
            {BenchDlf, BuildDlf(L)},
            {"GRAPH\\LEVELS\\BENCH\\bench.llf", BuildLlf(L)},
            {"GAME\\GRAPH\\LEVELS\\BENCH\\fast.fts", BuildFts(L)},
        };
        std::ofstream(Game.Folder / "bench.pak", std::ios::binary) << BuildPak(entries, Game.Key);
    }
};
TBenchGame& benchGame() {
    static TBenchGame g;
    return g;
}

// The window with the bench level shown on the 3D page.
std::unique_ptr<TfntVorkul> levelWindow(benchmark::State& state) {
    setenv("VORKUL_CONFIG", benchGame().Game.Settings.c_str(), 1);
    auto w = std::make_unique<TfntVorkul>();
    w->show();
    if (!QTest::qWaitForWindowExposed(w.get())) state.SkipWithError("window not exposed");
    w->SelectNode(FindNodeExact(w->ArxTree(), BenchDlf));
    if (!w->Level()->FLoaded || w->Level()->FObjects.size() != size_t(Objects))
        state.SkipWithError("the level did not load");
    QTest::qWait(300);
    return w;
}

// From the double-click on the panel to the chosen object's script shown.
void BM_PickOn500Objects(benchmark::State& state) {
    auto w = levelWindow(state);
    const QPoint centre(pnlOgl->width() / 2, pnlOgl->height() / 2);
    int picked = 0;
    for (auto _ : state) {
        QTest::mouseDClick(pnlOgl, Qt::LeftButton, {}, centre);
        picked += w->cbObjLevel->currentText().isEmpty() ? 0 : 1;
        state.PauseTiming();
        w->cbObjLevel->setCurrentIndex(-1);
        QTest::qWait(1);
        state.ResumeTiming();
    }
    if (picked != int(state.iterations())) state.SkipWithError("a double-click picked nothing");
    state.SetLabel(w->cbObjLevel->currentText().toStdString());
}
BENCHMARK(BM_PickOn500Objects)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(50);

// Frames of the render loop in two seconds, with the camera idle or the Up key held.
void frames(benchmark::State& state, bool Holding) {
    auto w = levelWindow(state);
    QTest::mouseClick(pnlOgl, Qt::LeftButton, {}, QPoint(5, 5)); // the 3D focus
    Camera->LookAt({2, -1.5f, 0.5f}, {2, -1.5f, 1.5f}, {0, -1, 0});
    int count = 0;
    QObject::connect(pnlOgl, &QOpenGLWidget::frameSwapped, pnlOgl, [&count] { ++count; });
    QTimer repeat;
    bool forward = true;
    int presses = 0;
    QObject::connect(&repeat, &QTimer::timeout, [&] {
        // Up and then Down for as long, so the camera walks to and fro over half a unit and
        // sees what the idle camera sees: the difference is the input's and the moves' cost.
        if (++presses % 5 == 0) forward = !forward;
        QKeyEvent e(QEvent::KeyPress, forward ? Qt::Key_Up : Qt::Key_Down, Qt::NoModifier,
                    QString(), true);
        QCoreApplication::sendEvent(pnlOgl, &e);
    });
    double fps = 0;
    for (auto _ : state) {
        Camera->LookAt({2, -1.5f, 0.5f}, {2, -1.5f, 1.5f}, {0, -1, 0});
        QTest::qWait(100);
        count = 0;
        if (Holding) repeat.start(40);
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 2000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        repeat.stop();
        fps += count * 1000.0 / double(t.elapsed());
    }
    state.counters["fps"] = fps / double(state.iterations());
    state.counters["keys"] = presses;
}
void BM_FramesIdleCamera(benchmark::State& state) {
    frames(state, false);
}
void BM_FramesHoldingUpKey(benchmark::State& state) {
    frames(state, true);
}
BENCHMARK(BM_FramesIdleCamera)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_FramesHoldingUpKey)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
} // namespace

int main(int argc, char** argv) {
    return RunShellBenchmarks(argc, argv);
}

// The 3D page's input on a level of 25 rooms and 500 objects (the sample lantern, each with
// its class script): a double-click pick from the mouse event to the chosen object, and the
// render loop's frame rate with the camera still, with the Up key held (auto-repeated
// presses, as X sends them, 25 a second: a frame for each) and with a left drag whose moves
// come faster than the screen refreshes; and the processor time of a still page on a model
// and on the sample level against an unthrottled loop.
// Needs a display: xvfb-run -a build/shell/bench_3dpage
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
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <fstream>
#include <sys/resource.h>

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

enum class TCameraInput { None, UpKey, Drag };

// Frames of the render loop in two seconds, with the camera still, the Up key held or a left
// drag going on (a move every 2 ms).
void frames(benchmark::State& state, TCameraInput Input) {
    auto w = levelWindow(state);
    QTest::mouseClick(pnlOgl, Qt::LeftButton, {}, QPoint(5, 5)); // the 3D focus
    Camera->LookAt({2, -1.5f, 0.5f}, {2, -1.5f, 1.5f}, {0, -1, 0});
    int count = 0;
    QObject::connect(pnlOgl, &QOpenGLWidget::frameSwapped, pnlOgl, [&count] { ++count; });
    QTimer repeat;
    bool forward = true;
    int presses = 0;
    const QPoint p0(200, 150);
    QObject::connect(&repeat, &QTimer::timeout, [&] {
        // Up and then Down for as long (or left and right), so the camera goes to and fro and
        // sees what the still camera sees: the difference is the input's and the moves' cost.
        if (++presses % 5 == 0) forward = !forward;
        if (Input == TCameraInput::UpKey) {
            QKeyEvent e(QEvent::KeyPress, forward ? Qt::Key_Up : Qt::Key_Down, Qt::NoModifier,
                        QString(), true);
            QCoreApplication::sendEvent(pnlOgl, &e);
        } else {
            const QPoint at = p0 + QPoint(forward ? presses % 5 : 5 - presses % 5, 0);
            QMouseEvent e(QEvent::MouseMove, QPointF(at), pnlOgl->mapToGlobal(QPointF(at)),
                          Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(pnlOgl, &e);
        }
    });
    if (Input == TCameraInput::Drag) {
        QMouseEvent e(QEvent::MouseButtonPress, QPointF(p0), pnlOgl->mapToGlobal(QPointF(p0)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(pnlOgl, &e);
    }
    double fps = 0;
    for (auto _ : state) {
        Camera->LookAt({2, -1.5f, 0.5f}, {2, -1.5f, 1.5f}, {0, -1, 0});
        QTest::qWait(100);
        count = 0;
        if (Input != TCameraInput::None) repeat.start(Input == TCameraInput::UpKey ? 40 : 2);
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 2000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        repeat.stop();
        fps += count * 1000.0 / double(t.elapsed());
    }
    state.counters["fps"] = fps / double(state.iterations());
    state.counters["frames_per_refresh"] =
        fps / double(state.iterations()) * pnlOgl->RefreshInterval() / 1000;
    state.counters["inputs"] = presses;
}
void BM_FramesStillCamera(benchmark::State& state) {
    frames(state, TCameraInput::None);
}
void BM_FramesHoldingUpKey(benchmark::State& state) {
    frames(state, TCameraInput::UpKey);
}
void BM_FramesDraggingCamera(benchmark::State& state) {
    frames(state, TCameraInput::Drag);
}
BENCHMARK(BM_FramesStillCamera)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_FramesHoldingUpKey)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_FramesDraggingCamera)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The processor time of all the program's threads (the software renderer draws on several).
double cpuMs() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
           (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

// Two seconds of a still 3D page: the sample crate (range(0) 0) or the sample level (1), the
// loop as it runs (range(1) 0), or unthrottled (1: every swapped frame asks for the next at
// once, as a loop drawing on every idle pass does). Counters: frames per screen refresh,
// frames a second, the processor time per second of wall time (1 = one core kept busy) and
// per frame.
void BM_StillPage(benchmark::State& state) {
    setenv("VORKUL_CONFIG", benchGame().Game.Settings.c_str(), 1);
    auto w = std::make_unique<TfntVorkul>();
    w->show();
    if (!QTest::qWaitForWindowExposed(w.get())) state.SkipWithError("window not exposed");
    const bool level = state.range(0) == 1;
    w->SelectNode(FindNodeExact(
        w->ArxTree(),
        level ? SampleEntry::LevelDlf
              : "GAME\\GRAPH\\OBJ3D\\INTERACTIVE\\ITEMS\\SAMPLE_CRATE\\SAMPLE_CRATE.FTL"));
    if (w->ActivePage() != pg3D || (level && !w->Level()->FLoaded))
        state.SkipWithError("the page is not shown");
    const bool unthrottled = state.range(1) == 1;
    int count = 0;
    QObject::connect(pnlOgl, &QOpenGLWidget::frameSwapped, pnlOgl, [&] {
        ++count;
        if (unthrottled) pnlOgl->update();
    });
    pnlOgl->update();
    QTest::qWait(200);
    double frames = 0, wall = 0, cpu = 0;
    for (auto _ : state) {
        count = 0;
        const double c0 = cpuMs();
        QElapsedTimer t;
        t.start();
        QEventLoop loop; // sleeps between events, as the application's loop does
        QTimer::singleShot(2000, &loop, &QEventLoop::quit);
        loop.exec();
        wall += double(t.nsecsElapsed()) / 1e6;
        cpu += cpuMs() - c0;
        frames += count;
    }
    state.counters["frames_per_refresh"] = frames * pnlOgl->RefreshInterval() / wall;
    state.counters["fps"] = frames * 1000 / wall;
    state.counters["cpu_per_wall"] = cpu / wall;
    state.counters["cpu_ms_per_frame"] = frames > 0 ? cpu / frames : 0;
    state.SetLabel(std::string(level ? "sample level, " : "sample crate, ") +
                   (unthrottled ? "unthrottled" : "as the loop runs"));
}
BENCHMARK(BM_StillPage)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
} // namespace

int main(int argc, char** argv) {
    return RunShellBenchmarks(argc, argv);
}

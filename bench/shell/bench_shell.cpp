// Start-up of the main window on a game folder of 20,000 entries, and showing a 2048 x 2048
// picture. Needs a display: xvfb-run -a build/shell/bench_shell
#include "shell/u_Guard.h"
#include "shell/u_Main.h"
#include "tests/support/SampleGame.h"
#include "tests/support/TempDir.h"

#include <QSurfaceFormat>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>
#include <benchmark/benchmark.h>
#include <cstdlib>

namespace {
class TQuietBox : public IMessageBox {
public:
    void Show(const std::string& Text) override {
        std::fprintf(stderr, "message: %s\n", Text.c_str());
    }
};

struct TLargeGame {
    TTempDir Dir;
    TSampleGame Game = WriteLargeGame(Dir.Path() / "game", 20000);
};
TLargeGame& largeGame() {
    static TLargeGame g;
    return g;
}

// From nothing to a shown window whose tree is filled, sorted and painted.
void BM_StartupTo20000EntryTree(benchmark::State& state) {
    setenv("VORKUL_CONFIG", largeGame().Game.Settings.c_str(), 1);
    for (auto _ : state) {
        auto w = std::make_unique<TfntVorkul>();
        w->show();
        if (!QTest::qWaitForWindowExposed(w.get())) state.SkipWithError("window not exposed");
        w->tvDir->expandAll(); // every folder open: the worst case for the view
        w->tvDir->viewport()->repaint();
        state.PauseTiming();
        if (w->ArxTree().Count() < 20000) state.SkipWithError("tree not filled");
        w.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartupTo20000EntryTree)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// A 2048 x 2048 picture handed to the Image page until it is painted.
class TPictureWindow : public TfntVorkul {
public:
    using TfntVorkul::ShowBitmap;
};

void BM_Show2048Picture(benchmark::State& state) {
    setenv("VORKUL_CONFIG", largeGame().Game.Settings.c_str(), 1);
    TPictureWindow w;
    w.show();
    if (!QTest::qWaitForWindowExposed(&w)) state.SkipWithError("window not exposed");
    w.nbView->setTabVisible(pgImage, true);
    w.nbView->setCurrentIndex(pgImage);
    TBitmap p;
    p.Width = p.Height = 2048;
    p.BitsPerPixel = 24;
    p.Stride = 2048 * 3;
    p.Pixels.resize(p.Stride * 2048);
    for (size_t i = 0; i < p.Pixels.size(); ++i) p.Pixels[i] = uint8_t(i * 7);
    for (auto _ : state) {
        w.ShowBitmap(std::make_unique<TBitmap>(p));
        w.img->repaint();
    }
}
BENCHMARK(BM_Show2048Picture)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

int main(int argc, char** argv) {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QSurfaceFormat format;
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    QSurfaceFormat::setDefaultFormat(format);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    TVorkulApplication app(argc, argv);
    TQuietBox box;
    SetMessageBoxService(&box);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// Start-up of the main window on a game folder of 20,000 entries, and showing a 2048 x 2048
// picture. Needs a display: xvfb-run -a build/shell/bench_shell
#include "archive/u_Pak.h"
#include "archive/u_PakPicture.h"
#include "bench/shell/ShellBench.h"
#include "scene/u_OglView.h"
#include "shell/u_Guard.h"
#include "shell/u_Main.h"
#include "tests/support/PakFixture.h"
#include "tests/support/PictureFixtures.h"
#include "tests/support/SampleGame.h"
#include "tests/support/TempDir.h"

#include <QSurfaceFormat>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <fstream>

namespace {

// 20,000 entries, and 2048 x 2048 pictures in a second archive.
struct TLargeGame {
    // Declared before Game, whose initializer calls Dir.Path(). Members are built in this order
    // and destroyed in reverse, so the folder's path exists before the sample game is written
    // under it.
    TTempDir Dir;
    TSampleGame Game = WriteLargeGame(Dir.Path() / "game", 20000);
    TLargeGame() {
        const TBitmap big = MakePatternBitmap(2048, 2048, 24);
        TBitmap big32 = MakePatternBitmap(2048, 2048, 32);
        auto text = [](const TBytes& b) { return std::string(b.begin(), b.end()); };
        TBitmap smooth; // a texture-like picture: gradients, few edges
        // At Side 2048 the divisors keep every channel within a byte: x / 8 ends at 2047 / 8 =
        // 255, and (x + y) / 16 at 4094 / 16 = 255, so no gradient wraps into a hard edge.
        smooth.Allocate(2048, 2048, 24);
        for (int y = 0; y < 2048; ++y)
            for (int x = 0; x < 2048; ++x) {
                uint8_t* p = smooth.ScanLine(y) + 3 * x;
                p[0] = uint8_t(x / 8), p[1] = uint8_t(y / 8), p[2] = uint8_t((x + y) / 16);
            }
        const std::vector<TPakFixtureEntry> pictures = {
            {"BIG\\big.bmp", text(WriteBmp(big))},
            {"BIG\\big.jpg", text(WriteJpeg(big))}, // noise: the decoder's worst case
            {"BIG\\big.tga", text(WriteTga(big32))},
            {"BIG\\smooth.jpg", text(WriteJpeg(smooth))},
        };
        // The stream is a temporary, so the archive is flushed and closed at the end of this
        // statement, before a benchmark opens a window on the folder.
        std::ofstream(Game.Folder / "pictures.pak", std::ios::binary)
            << BuildPak(pictures, Game.Key);
    }
};
// Built on the first call and kept until the program ends, so the benchmarks share one folder and
// the costly encoding happens once, ahead of the timed loops.
TLargeGame& largeGame() {
    static TLargeGame g;
    return g;
}

// From nothing to a shown window whose tree is filled, sorted and painted.
void BM_StartupTo20000EntryTree(benchmark::State& state) {
    // Set before the window is constructed; the last argument, 1, replaces a value already in the
    // environment.
    setenv("VORKUL_CONFIG", largeGame().Game.Settings.c_str(), 1);
    for (auto _ : state) {
        auto w = std::make_unique<TfntVorkul>();
        w->show();
        if (!QTest::qWaitForWindowExposed(w.get())) state.SkipWithError("window not exposed");
        w->tvDir->expandAll(); // every folder open: the worst case for the view
        w->tvDir->viewport()->repaint();
        // The check and the window's destruction stay out of the measured time. Without the
        // explicit reset the window would be destroyed at the end of the loop body, with the clock
        // running.
        state.PauseTiming();
        if (w->ArxTree().Count() < 20000) state.SkipWithError("tree not filled");
        w.reset();
        state.ResumeTiming();
    }
}
// Real time counts the wait for the window to be exposed, which CPU time would largely miss. The
// count is fixed at five because each pass builds a whole window.
BENCHMARK(BM_StartupTo20000EntryTree)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// Selecting a 2048 x 2048 picture entry: read, decoded, converted and painted.
void BM_Select2048Picture(benchmark::State& state) {
    setenv("VORKUL_CONFIG", largeGame().Game.Settings.c_str(), 1);
    TfntVorkul w;
    w.show();
    if (!QTest::qWaitForWindowExposed(&w)) state.SkipWithError("window not exposed");
    // The benchmark's argument, 0 to 3, indexes this list; BM_Decode2048Picture keeps the same
    // order.
    const char* names[] = {"BIG\\big.bmp", "BIG\\big.jpg", "BIG\\big.tga", "BIG\\smooth.jpg"};
    TTreeNode* picture = FindNodeExact(w.ArxTree(), names[state.range(0)]);
    TTreeNode* folder = FindNodeExact(w.ArxTree(), "BIG");
    if (!picture || !folder) state.SkipWithError("picture not in the tree");
    for (auto _ : state) {
        state.PauseTiming();
        // Moving to the folder first makes the timed SelectNode a real change of selection on
        // every pass, and the pending events are handled before the clock resumes.
        w.SelectNode(folder);
        QCoreApplication::processEvents();
        state.ResumeTiming();
        w.SelectNode(picture);
        // repaint() paints at once, where update() would only queue it, so the painting falls
        // inside the timed part.
        w.img->repaint();
    }
    if (w.ActivePage() != pgImage) state.SkipWithError("the picture did not show");
    state.SetLabel(names[state.range(0)]);
}
BENCHMARK(BM_Select2048Picture)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();

// The decoders' share of the above: reading and decoding the entry only.
void BM_Decode2048Picture(benchmark::State& state) {
    setenv("VORKUL_CONFIG", largeGame().Game.Settings.c_str(), 1);
    // Never shown: the window serves only to supply the tree whose nodes the decoders take.
    TfntVorkul w;
    const char* names[] = {"BIG\\big.bmp", "BIG\\big.jpg", "BIG\\big.tga", "BIG\\smooth.jpg"};
    TTreeNode* picture = FindNodeExact(w.ArxTree(), names[state.range(0)]);
    if (!picture) state.SkipWithError("picture not in the tree");
    for (auto _ : state) {
        // Argument 0 is the BMP and 2 the TGA; 1 and 3 are both JPEG, noisy and smooth.
        auto b = state.range(0) == 0   ? LoadBmpNode(picture)
                 : state.range(0) == 2 ? LoadTgaNode(picture)
                                       : LoadJpegNode(picture);
        benchmark::DoNotOptimize(b->Pixels.data());
    }
    state.SetLabel(names[state.range(0)]);
}
BENCHMARK(BM_Decode2048Picture)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();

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
    // No node is selected here, so the Image page is brought to the front by hand.
    w.nbView->setTabVisible(pgImage, true);
    w.nbView->setCurrentIndex(pgImage);
    TBitmap p;
    p.Width = p.Height = 2048;
    p.BitsPerPixel = 24;
    p.Stride = 2048 * 3;
    p.Pixels.resize(p.Stride * 2048);
    // The product is cut to a byte: index 36 gives 252, index 37 gives 259 - 256 = 3.
    for (size_t i = 0; i < p.Pixels.size(); ++i) p.Pixels[i] = uint8_t(i * 7);
    for (auto _ : state) {
        // ShowBitmap takes a unique_ptr, so each pass hands over a fresh copy and p stays intact
        // for the next; the copying is part of the measured time.
        w.ShowBitmap(std::make_unique<TBitmap>(p));
        w.img->repaint();
    }
}
BENCHMARK(BM_Show2048Picture)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

int main(int argc, char** argv) {
    return RunShellBenchmarks(argc, argv);
}

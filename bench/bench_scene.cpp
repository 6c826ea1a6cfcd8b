// Reading and preparing a large model (50,000 vertices, 100,000 faces), and drawing it in
// the compiled mode against the faces one by one, on the software renderer.
#include "bench/GLBench.h"
#include "scene/u_Camera.h"
#include "scene/u_FTL.h"
#include "scene/u_OglState.h"
#include "scene/u_OglView.h"
#include "scene/u_Texture.h"
#include "tests/support/FtlFixture.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QOpenGLFramebufferObject>

#include <GL/glu.h>

#include <cstdio>
#include <cstdlib>
#include <map>

namespace {

// 250 x 200 vertices; 99,102 grid faces and 898 more over the same corners.
const std::string& bigModel() {
    // Built by a lambda on the first call and kept for the whole run, so loading and drawing work
    // on the same bytes and generating the model is paid for once.
    static const std::string bytes = [] {
        TFtlModel m = GridModel(249, 199, 4, 5);
        // Tops the grid up to exactly 100,000 by repeating faces from the front: 249 x 199 x 2 =
        // 99,102, so faces 0 to 897 are appended again. The repeats reuse existing corners, which
        // leaves the vertex count at 250 x 200 = 50,000.
        for (size_t i = 0; m.Faces.size() < 100000; ++i) m.Faces.push_back(m.Faces[i]);
        return BuildFtl(m);
    }();
    return bytes;
}

void BM_LoadAndPrepare(benchmark::State& state) {
    const std::string& bytes = bigModel();
    TMemoryStream s;
    s.WriteString(bytes);
    for (auto _ : state) {
        // A fresh object for each iteration, so nothing prepared in the last one is reused; its
        // construction and destruction count in the time.
        T3DObject m;
        LoadFTL(s, m, "BIG.FTL");
        m.PrepareMesh();
        benchmark::DoNotOptimize(m.FWorkVertices.data());
    }
    // Constants that follow from the sizes given in bigModel, not read from the loaded object;
    // change them together.
    state.counters["vertices"] = 50000;
    state.counters["faces"] = 100000;
}
BENCHMARK(BM_LoadAndPrepare)->Unit(benchmark::kMillisecond);

// Four small textures, made once.
class TBenchTextures : public ITextureSource {
public:
    // Creates a GL texture on the first request for a name and returns the stored id afterwards,
    // so a context must be current when a new name arrives.
    uint32_t GetTexture(const std::string& Name) override {
        auto it = FMade.find(Name);
        if (it != FMade.end()) return it->second;
        std::vector<uint8_t> bgr;
        for (int i = 0; i < 64 * 64; ++i) {
            // The cast wraps at 256: for a 10-letter name, pixel 0 gives 400, stored as 144, and
            // the second byte is 111. Names of equal length get identical images.
            const uint8_t v = uint8_t(i * 7 + Name.size() * 40);
            bgr.insert(bgr.end(), {v, uint8_t(255 - v), 128});
        }
        TTexPixels p;
        PixelsFromBGR(64, 64, bgr.data(), p);
        return FMade[Name] = CreateGLTexture(p);
    }

private:
    std::map<std::string, uint32_t> FMade;
};

void drawFrames(benchmark::State& state, bool compiled) {
    // Everything below calls OpenGL, so without a current context the benchmark is skipped before
    // the first call.
    if (!MakeGLCurrent()) {
        state.SkipWithError("no OpenGL");
        return;
    }
    QOpenGLFramebufferObjectFormat f;
    // The framebuffer object has no depth buffer unless one is asked for, and depth testing needs
    // it.
    f.setAttachment(QOpenGLFramebufferObject::Depth);
    QOpenGLFramebufferObject fbo(640, 480, f);
    fbo.bind();
    InitGLState();
    glViewport(0, 0, 640, 480);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    TCamera& c = CreateCamera(640, 480);
    gluPerspective(c.FFov, c.FAspect, c.FNear, c.FFar);
    glMatrixMode(GL_MODELVIEW);
    TBenchTextures textures;
    ITextureSource* saved = TextureSource;
    // Installed before loading so that requests from there to the last frame reach this source. It
    // is a local object, hence the old pointer is put back before returning.
    TextureSource = &textures;
    TMemoryStream s;
    s.WriteString(bigModel());
    T3DObject m;
    LoadFTL(s, m, "BIG.FTL");
    m.PrepareMesh();
    m.FRenderMode = rmTextured;
    if (compiled) m.Compile();
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glLoadIdentity();
        c.Apply();
        m.Draw(0);
        // Waits until the frame is really drawn; otherwise the time could cover little more than
        // queuing the commands.
        glFinish();
    }
    state.counters["fps"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    TextureSource = saved;
    fbo.release();
}

void BM_DrawImmediate(benchmark::State& state) {
    drawFrames(state, false);
}
void BM_DrawCompiled(benchmark::State& state) {
    drawFrames(state, true);
}
BENCHMARK(BM_DrawImmediate)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_DrawCompiled)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    return RunGLBenchmarks(
        argc, argv, "bench_scene",
        "No display: the drawing benchmarks are skipped (run under xvfb-run).\n");
}

// A generated level of 200,000 faces in 1,000 rooms with 2,000 portals and 300 textures (30
// of them present): loading it against its explode alone, the memory it keeps against its
// compiled arrays, portal visibility from 100 camera positions, and drawing it at 1024 x 768
// from inside a room, culled and with every room. And hostile shapes (objects by the
// thousand beside rooms by the million, objects outside every faced room, a million portals,
// 100,000 scripted objects, objects between rooms whose boxes cross), each in files of under 3 MB: load and first view in wall time,
// and the peak against the files' exploded bytes.
#include "archive/PKCmp.h"
#include "archive/u_Pak.h"
#include "archive/u_PakRead.h"
#include "bench/GLBench.h"
#include "scene/u_Camera.h"
#include "scene/u_Level.h"
#include "scene/u_OglState.h"
#include "scene/u_OglView.h"
#include "scene/u_Texture.h"
#include "script/u_ScriptLevel.h"
#include "tests/support/AllocationWatch.h"
#include "tests/support/FtlFixture.h"
#include "tests/support/LevelFixture.h"
#include "tests/support/TempDir.h"

#include <benchmark/benchmark.h>

#include <chrono>

#include <QGuiApplication>
#include <QOpenGLFramebufferObject>

#include <GL/glu.h>
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

namespace {
// Heap bytes in use (malloc's own count).
size_t heapInUse() {
    // uordblks counts the bytes in use inside malloc's arenas and hblkhd those in blocks it mapped
    // on their own. Large arrays usually land in the second, so either field alone would miss part
    // of a level.
    return mallinfo2().uordblks + mallinfo2().hblkhd;
}
} // namespace

namespace {

// 1,000 rooms of 200 faces give the 200,000 faces. Present counts the textures that get an image
// file; the rest of the 300 have none in the game folder.
constexpr int Rooms = 1000, FacesPerRoom = 200, Portals = 2000, Textures = 300, Present = 30;

// Owns all that a loaded level may lean on: the three built files, the game folder and the tree
// read from it. The globals TexProvider.FTree and ArxDir refer to the last two, so the object has
// to outlive every load.
struct TBenchLevel {
    TLevelFixture Fixture;
    std::string Dlf, Llf, Fts;
    TTempDir Game;
    TArxTree Tree;
};

// The level; WithDistances false leaves out the FTS's room-distance table, which for 1,000
// rooms is 28 MB of the 62 MB exploded body (the game's levels have a few hundred rooms).
TBenchLevel& benchLevel(bool WithDistances = true) {
    // Slot 0 holds the level with the distance table, slot 1 the one without. Each is built on
    // first request and then kept, so benchmarks share it and must not change it.
    static TBenchLevel made[2];
    static TBenchLevel* levels[2] = {nullptr, nullptr};
    TBenchLevel*& level = levels[WithDistances ? 0 : 1];
    if (!level)
        level = [WithDistances] {
            TBenchLevel* l = &made[WithDistances ? 0 : 1];
            l->Fixture = GeneratedLevel(Rooms, FacesPerRoom, Portals, Textures);
            l->Fixture.RoomDistances = WithDistances;
            l->Dlf = BuildDlf(l->Fixture);
            l->Llf = BuildLlf(l->Fixture);
            l->Fts = BuildFts(l->Fixture);
            // The step of ten spreads the files over the numbering: TEX0, TEX10 and so on up to
            // TEX290.
            for (int t = 0; t < Present; ++t)
                l->Game.Write("GRAPH/BENCH/TEX" + std::to_string(t * 10) + ".bmp",
                              BuildBmp24(32, 32, [t](int x, int y) {
                                  return uint32_t((x * 8 + t * 20) & 255) << 16 |
                                         uint32_t((y * 8) & 255) << 8 | 0x60;
                              }));
            // These globals follow the level built last. Both variants write the same image files,
            // so a benchmark on the other variant still finds equal textures through them.
            PathIndex.Reset();
            LoadPaks(l->Game.Dir(), l->Tree, {});
            ArxDir = l->Game.Dir();
            TexProvider.FTree = &l->Tree;
            return l;
        }();
    return *level;
}

// Fresh in-memory copies of the three files, made for each load because reading moves a stream's
// position.
struct TStreams {
    TMemoryStream Dlf, Llf, Fts;
    explicit TStreams(const TBenchLevel& L) : TStreams(L.Dlf, L.Llf, L.Fts) {}
    TStreams(const std::string& D, const std::string& L, const std::string& F) {
        Dlf.WriteString(D);
        Llf.WriteString(L);
        Fts.WriteString(F);
        // Writing leaves each position at the end of its data; without the rewind a reader would
        // start there and find nothing.
        Dlf.SetPosition(0), Llf.SetPosition(0), Fts.SetPosition(0);
    }
};

void load(TBenchLevel& B, TArx_Level& L) {
    // The copies are made inside the caller's timing, so a measured load includes copying the
    // three files.
    TStreams s(B);
    TexProvider.Clear(); // every selection empties the cache first
    LoadArxLevel(s.Dlf, s.Llf, s.Fts, L, B.Tree);
}

// Adds up the elements in use, not the vectors' capacity, so spare room shows up as a higher
// kept_per_array. Rooms without compiled arrays add nothing; an index costs 2 bytes in the narrow
// list and 4 in the wide one.
size_t compiledBytes(const TArx_Level& L) {
    size_t n = 0;
    for (const auto& r : L.FRooms) {
        if (!r->FVA) continue;
        n += r->FVA->FColoredVertices.size() * sizeof(TColoredVertex) +
             r->FVA->FVertices.size() * sizeof(TBatchVertex);
        for (const auto* list : {&r->FVA->FOpaqueBatches, &r->FVA->FTransparentBatches})
            for (const auto& b : *list) n += b->FIndices.size() * 2 + b->FIndices32.size() * 4;
    }
    return n;
}

// Arg 1 loads the level with the room-distance table, Arg 0 without it. The level is made and
// destroyed inside the loop, so its teardown is timed too.
void BM_LoadArxLevel(benchmark::State& state) {
    TBenchLevel& b = benchLevel(state.range(0) != 0);
    MakeGLCurrent();
    size_t faces = 0;
    for (auto _ : state) {
        TArx_Level level;
        load(b, level);
        // Started again for each load so that the counter shows one level and not the sum of all
        // iterations. What is added up is vertices, as the counter's name says.
        faces = 0;
        for (const auto& r : level.FRooms)
            if (r->FVA) faces += r->FVA->FVertices.size();
        benchmark::DoNotOptimize(faces);
    }
    state.counters["vertices"] = double(faces);
    state.counters["textures"] = Textures;
    state.counters["fts_bytes"] = double(b.Fts.size());
}
BENCHMARK(BM_LoadArxLevel)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The three explodes alone, as the load does them: the DLF and LLF whole, the FTS with its
// header's size and only up to its room-distance table.
void BM_ExplodeAlone(benchmark::State& state) {
    TBenchLevel& b = benchLevel(state.range(0) != 0);
    int32_t ftsSize;
    std::memcpy(&ftsSize, b.Fts.data() + FtsExplodedAt, 4);
    const uint64_t rooms = uint64_t(b.Fixture.RoomCount) + 1;
    // The table has 28 bytes for each ordered pair of rooms, counting one room more than
    // RoomCount: for 1,000 rooms, 1001 * 1001 * 28 = 28,056,028 bytes. A fixture without the table
    // subtracts 0, so its body is exploded to the end.
    const size_t table = b.Fixture.RoomDistances ? size_t(rooms * rooms * 28) : 0;
    for (auto _ : state) {
        TStreams s(b);
        s.Dlf.SetPosition(DlfHeaderSize);
        std::vector<uint8_t> a = PKCmp::ExplodeBytes(s.Dlf.Memory() + DlfHeaderSize,
                                                     size_t(s.Dlf.Size()) - DlfHeaderSize);
        std::vector<uint8_t> c = PKCmp::ExplodeBytes(s.Llf.Memory(), size_t(s.Llf.Size()));
        TMemoryStream d;
        s.Fts.SetPosition(FtsHeaderSize);
        ExplodeBody(s.Fts, d, size_t(ftsSize), size_t(ftsSize) - table);
        benchmark::DoNotOptimize(a.data());
        benchmark::DoNotOptimize(c.data());
        benchmark::DoNotOptimize(d.Memory());
    }
}
BENCHMARK(BM_ExplodeAlone)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_LevelMemory(benchmark::State& state) {
    TBenchLevel& b = benchLevel();
    MakeGLCurrent();
    double kept = 0, arrays = 0;
    for (auto _ : state) {
        // Taken after benchLevel has built the files and before the level object exists, so the
        // difference covers the object itself but not the fixture.
        const size_t before = heapInUse();
        auto level = std::make_unique<TArx_Level>();
        load(b, *level);
        // load has returned and its streams are freed, so this is what stays allocated with the
        // level. The figures are overwritten, not summed: the counters report the second of the
        // two iterations.
        kept = double(heapInUse() - before);
        arrays = double(compiledBytes(*level));
        level.reset();
    }
    state.counters["arrays_MB"] = arrays / 1e6;
    state.counters["kept_MB"] = kept / 1e6;
    state.counters["kept_per_array"] = kept / arrays;
}
BENCHMARK(BM_LevelMemory)->Unit(benchmark::kMillisecond)->Iterations(2);

// A camera in the middle of room Index, at eye height, looking along Angle.
TCamera cameraIn(const TArx_Level& L, int Index, double Angle, int W, int H) {
    // Up is -Y here, so the eye at y = -1.5 stands above y = 0. Angle turns in the XZ plane: 0
    // looks along +X, a quarter turn along +Z. The frustum is updated last, once the size and the
    // pose are set.
    TCamera c;
    InitCamera(c, W, H);
    const TArxRoom& r = *L.FRooms[size_t(Index)];
    const TVector3 eye{(r.FMin.x + r.FMax.x) / 2, -1.5f, (r.FMin.z + r.FMax.z) / 2};
    c.LookAt(eye, {eye.x + float(std::cos(Angle)), eye.y, eye.z + float(std::sin(Angle))},
             {0, -1, 0});
    c.UpdateFrustum();
    return c;
}

void BM_ComputeVisibility(benchmark::State& state) {
    TBenchLevel& b = benchLevel();
    MakeGLCurrent();
    TArx_Level level;
    load(b, level);
    // The fixed seed gives each run of the same build the same 100 poses, so its results can be
    // compared.
    std::mt19937 random(7);
    std::vector<TCamera> cameras;
    for (int i = 0; i < 100; ++i)
        cameras.push_back(cameraIn(level, int(random() % Rooms),
                                   std::uniform_real_distribution<double>(0, 6.283)(random), 1024,
                                   768));
    // ComputeVisibility takes no camera argument; the pose reaches it through this global, which
    // must exist before the loop assigns to it.
    Camera = std::make_unique<TCamera>();
    size_t seen = 0, frames = 0;
    for (auto _ : state) {
        for (const TCamera& c : cameras) {
            *Camera = c;
            level.ComputeVisibility();
            seen += level.FVisibleRooms.size();
            ++frames;
        }
    }
    state.counters["frames"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate,
                                                  benchmark::Counter::OneK::kIs1000);
    // The average number of visible rooms per camera position; the divisor falls back to 1 when no
    // frame was counted.
    state.counters["rooms_seen"] = double(seen) / double(frames ? frames : 1);
    Camera.reset();
}
BENCHMARK(BM_ComputeVisibility)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// Draws one fixed view into an offscreen framebuffer, either through the level's own Draw or by
// the same passes over all rooms. View, size and level are equal in both cases, so the difference
// is what culling saves.
void drawFrames(benchmark::State& state, bool culled) {
    if (!MakeGLCurrent()) {
        state.SkipWithError("no OpenGL");
        return;
    }
    TBenchLevel& b = benchLevel();
    const int W = 1024, H = 768;
    QOpenGLFramebufferObjectFormat f;
    // A framebuffer object has no depth buffer unless one is asked for, and both passes rely on
    // the depth test.
    f.setAttachment(QOpenGLFramebufferObject::Depth);
    QOpenGLFramebufferObject fbo(W, H, f);
    fbo.bind();
    InitGLState();
    glViewport(0, 0, W, H);
    TArx_Level level;
    level.FVertexLighting = true;
    load(b, level);
    // Room 515 and angle 0.3 are the same for both variants. The projection is taken from this
    // camera once; the loop then works on the modelview matrix, which is left selected.
    Camera = std::make_unique<TCamera>(cameraIn(level, 515, 0.3, W, H));
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(Camera->FFov, Camera->FAspect, Camera->FNear, Camera->FFar);
    glMatrixMode(GL_MODELVIEW);
    size_t rooms = 0;
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glLoadIdentity();
        Camera->Apply();
        if (culled) {
            rooms = size_t(level.Draw(0));
        } else {
            // The same passes over every room.
            glDepthFunc(GL_LESS);
            // Opaque depth d is stored as 0.001 + 0.999d, and the transparent pass below stores
            // 0.999d. At d = 0.5 that is 0.5005 against 0.4995, so a transparent face lying on an
            // opaque one always wins by 0.001.
            glDepthRange(0.001, 1.0);
            glColor4f(1, 1, 1, 1);
            LastTransparency = NoTransparency;
            glEnableClientState(GL_COLOR_ARRAY);
            for (auto& r : level.FRooms) r->DrawOpaqueLit();
            glDisableClientState(GL_COLOR_ARRAY);
            // Drawing with a colour array leaves the current colour undefined, so white is set
            // again before the transparent pass.
            glColor4f(1, 1, 1, 1);
            glDepthFunc(GL_LEQUAL);
            // Transparent faces are still tested against the opaque depths but write none, so they
            // do not hide one another.
            glDepthMask(GL_FALSE);
            glEnable(GL_BLEND);
            glDepthRange(0.0, 0.999);
            for (auto& r : level.FRooms) r->DrawTransparent();
            // Has to be on again before the next frame, because glClear leaves the depth buffer
            // alone while depth writes are off.
            glDepthMask(GL_TRUE);
            glDisable(GL_BLEND);
            rooms = level.FRooms.size();
        }
        // Waits until the drawing is done; otherwise an iteration could end with commands merely
        // queued and the frame rate would be too high.
        glFinish();
    }
    state.counters["fps"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["rooms"] = double(rooms);
    Camera.reset();
    fbo.release();
}

void BM_DrawCulled(benchmark::State& state) {
    drawFrames(state, true);
}
void BM_DrawAllRooms(benchmark::State& state) {
    drawFrames(state, false);
}
// Wall time is used because a thread waiting in glFinish may use little CPU time, which would
// inflate the fps rate.
BENCHMARK(BM_DrawCulled)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_DrawAllRooms)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// Hostile shapes, each in three files of under 3 MB: the load and the first view in wall
// time, and the most bytes held at once against the files' exploded bytes.
struct TShape {
    std::string Dlf, Llf, Fts;
    size_t Exploded = 0;
};

// Which runs from 0 to 6 and must keep the order of ShapeNames, where it is also the index; the
// default case is number 6.
TShape shape(int Which) {
    TLevelFixture f;
    switch (Which) {
    case 0:
        f = ScriptedObjectsLevel(1000, 1000000);
        break;
    case 1:
        f = ScriptedObjectsLevel(10000, 100000);
        break;
    case 2:
        f = FacedRoomsLevel(100000, 32768);
        break;
    case 3:
        f = FacedRoomsLevel(10000, 32768);
        break;
    case 4:
        f = PortalsLevel(1000000);
        break;
    case 5:
        f = ScriptedObjectsLevel(100000, 1);
        break;
    default:
        f = SlabRoomsLevel(100000, 32768);
        break;
    }
    TShape s;
    s.Dlf = BuildDlf(f);
    s.Llf = BuildLlf(f);
    s.Fts = BuildFts(f);
    // The uncompressed bodies are built once more just for their sizes, as the yardstick for the
    // peak.
    s.Exploded = BuildDlfBody(f).size() + BuildLlfBody(f).size() + BuildFtsBody(f).size();
    return s;
}

const char* const ShapeNames[] = {
    "1000 scripted objects, 1000000 empty rooms", "10000 scripted objects, 100000 empty rooms",
    "100000 objects outside 32768 faced rooms",   "10000 objects outside 32768 faced rooms",
    "1000000 portals between two rooms",          "100000 scripted objects",
    "100000 scripted objects between 32768 crossing slab rooms",
};

void BM_HostileLevel(benchmark::State& state) {
    const int which = int(state.range(0));
    state.SetLabel(ShapeNames[which]);
    const TShape s = shape(which);
    TTempDir game;
    game.Write(ScriptedObjectScriptPath, ScriptedObjectScript);
    PathIndex.Reset();
    TArxTree tree;
    LoadPaks(game.Dir(), tree, {});
    ArxDir = game.Dir();
    TexProvider.FTree = &tree;
    MakeGLCurrent();
    // The level keeps a pointer to the maker, so the maker is declared outside the loop and
    // outlives every level.
    TScriptLevelObjects maker;
    double loadS = 0, viewS = 0, peak = 0, objects = 0;
    for (auto _ : state) {
        // Timed first, as the program meets it (the allocation watch's counting would slow
        // the threads down), then once more watched for the peak.
        for (const bool watched : {false, true}) {
            TStreams streams(s.Dlf, s.Llf, s.Fts);
            TexProvider.Clear();
            TCamera camera;
            InitCamera(camera, 1024, 768);
            std::unique_ptr<TAllocationWatch> watch;
            // Starts after the input streams are filled and before the level exists, so the peak
            // leaves out the copies of the files but includes the load and the first view.
            if (watched) watch = std::make_unique<TAllocationWatch>();
            TArx_Level level;
            level.FObjectMaker = &maker;
            const auto t0 = std::chrono::steady_clock::now();
            LoadArxLevel(streams.Dlf, streams.Llf, streams.Fts, level, tree);
            const auto t1 = std::chrono::steady_clock::now();
            AimFirstView(camera, level);
            const auto t2 = std::chrono::steady_clock::now();
            if (watched) {
                peak = double(watch->Peak());
                // The watched pass gives the peak alone; its slowed times are dropped and those of
                // the first pass stay.
                continue;
            }
            loadS = std::chrono::duration<double>(t1 - t0).count();
            viewS = std::chrono::duration<double>(t2 - t1).count();
            objects = double(level.FObjects.size());
        }
    }
    // Reported separately because the benchmark's own time spans both passes and the stream
    // copies.
    state.counters["load_s"] = loadS;
    state.counters["first_view_s"] = viewS;
    state.counters["peak_MB"] = peak / 1e6;
    state.counters["exploded_MB"] = double(s.Exploded) / 1e6;
    state.counters["peak_per_exploded"] = peak / double(s.Exploded);
    state.counters["files_MB"] = double(s.Dlf.size() + s.Llf.size() + s.Fts.size()) / 1e6;
    state.counters["level_objects"] = objects;
    // The tree and the game folder are locals of this function, so the globals must let go of them
    // before it returns.
    TexProvider.FTree = nullptr;
    PathIndex.Reset();
    ArxDir.clear();
}
BENCHMARK(BM_HostileLevel)->DenseRange(0, 6)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    // The texture cache is a global that would outlive the application, so it is reset in AtEnd,
    // while the application still exists.
    return RunGLBenchmarks(argc, argv, "bench_level",
                           "No display: textures are 0 and the drawing benchmarks are "
                           "skipped (run under xvfb-run).\n",
                           [] { TexProvider.Reset(); });
}

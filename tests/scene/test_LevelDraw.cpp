// The sample level drawn with OpenGL: rooms through their portals with textures, vertex
// colours and every blend band, its objects, and the drawing for picking.
#include "archive/u_Pak.h"
#include "archive/u_PakRead.h"
#include "scene/u_Camera.h"
#include "scene/u_Level.h"
#include "scene/u_OglState.h"
#include "script/u_ScriptLevel.h"
#include "tests/scene/LevelTest.h"
#include "tests/scene/GLTest.h"
#include "tests/support/FtlFixture.h"
#include "tests/support/LevelFixture.h"
#include "tests/support/TempDir.h"

#include <QImage>

#include <GL/glu.h>

#include <cstdlib>

namespace {

class LevelDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        PathIndex.Reset();
        auto write = [this](std::string path, const std::string& bytes) {
            for (char& c : path)
                if (c == '\\') c = '/';
            Game.Write(path, bytes);
        };
        for (const TSampleFile& f : SampleModels()) write(f.Path, f.Bytes);
        for (const TLevelFile& f : SampleLevel()) write(f.Path, f.Bytes);
        LoadPaks(Game.Dir(), Tree, {});
        ArxDir = Game.Dir();
        TexProvider.Reset();
        TexProvider.FTree = &Tree;
    }
    void TearDown() override {
        Level.Clear();
        TexProvider.Reset();
        PathIndex.Reset();
        ArxDir.clear();
    }
    void Load() {
        TMemoryStream dlf, llf, fts;
        LoadNodeData(dlf, FindNodeExact(Tree, "GRAPH\\LEVELS\\LEVEL1\\level1.dlf"));
        LoadNodeDataRaw(llf, FindNodeExact(Tree, "GRAPH\\LEVELS\\LEVEL1\\level1.llf"));
        LoadNodeData(fts, FindNode(Tree, "GAME\\GRAPH\\LEVELS\\LEVEL1\\fast.fts"));
        Level.FObjectMaker = &Maker;
        Level.FVertexLighting = true;
        LoadArxLevel(dlf, llf, fts, Level, Tree);
    }
    // A frame from Eye towards Target; returns the visible-room count.
    int32_t Frame(TGLTarget& T, const TVector3& Eye, const TVector3& Target) {
        Camera->LookAt(Eye, Target, {0, -1, 0});
        T.BeginFrame();
        return Level.Draw(0);
    }
    // Where a world point lands on the target (y = 0 the top row).
    static std::pair<int, int> Project(const TGLTarget& T, const TVector3& P) {
        GLdouble mv[16], pr[16], x, y, z;
        GLint vp[4];
        glGetDoublev(GL_MODELVIEW_MATRIX, mv);
        glGetDoublev(GL_PROJECTION_MATRIX, pr);
        glGetIntegerv(GL_VIEWPORT, vp);
        gluProject(P.x, P.y, P.z, mv, pr, vp, &x, &y, &z);
        return {int(x), T.H - 1 - int(y)};
    }
    static int Brightness(const TRgba& C) { return C.R + C.G + C.B; }

    TTempDir Game;
    TArxTree Tree;
    TArx_Level Level;
    TScriptLevelObjects Maker;
};

} // namespace

TEST_F(LevelDrawTest, RoomsThroughTheDoorwaysWithGlassOfEveryBand) {
    REQUIRE_GL();
    Load();
    ASSERT_TRUE(Level.FLoaded);
    TGLTarget t(320, 240);
    // From the middle room towards the far one: its panes at z = 5 left and right, the far
    // room's panes at z = 10 through the doorway.
    ASSERT_EQ(Frame(t, {2, -1.3f, 4.3f}, {2, -1.3f, 12}), 2);
    EXPECT_EQ(VisibleRoomIndices(Level), (std::vector<int>{1, 2})); // not the first room, behind
    if (const char* shot = std::getenv("VORKUL_LEVEL_SHOT")) {
        const std::vector<uint8_t> p = t.Pixels();
        QImage(p.data(), t.W, t.H, QImage::Format_RGBX8888).mirrored().save(shot);
    }
    // Each pane against the wall beside it, seen at the same height.
    auto mean = [&](float x, float y, float z) {
        auto [px, py] = Project(t, {x, y, z});
        int r = 0, g = 0, b = 0;
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx) {
                const TRgba c = t.Pixel(px + dx, py + dy);
                r += c.R, g += c.G, b += c.B;
            }
        return TRgba{uint8_t(r / 49), uint8_t(g / 49), uint8_t(b / 49), 255};
    };
    // (Above each pane the same far wall shows without glass.)
    const TRgba subtractive = mean(1.05f, -1.3f, 7), aboveLeft = mean(1.05f, -2.3f, 7);
    EXPECT_LT(Brightness(subtractive) * 10, Brightness(aboveLeft) * 8) << "darkened";
    const TRgba alpha = mean(2.95f, -1.3f, 7), aboveRight = mean(2.95f, -2.3f, 7);
    EXPECT_GT(alpha.B, aboveRight.B + 30) << "blue glass over brick";
    EXPECT_LT(alpha.R, aboveRight.R + 10);
    const TRgba additive = mean(1.45f, -1.3f, 11), additive2 = mean(2.55f, -0.7f, 11);
    const TRgba between = mean(2.0f, -2.3f, 11);
    EXPECT_GT(Brightness(additive), Brightness(between) + 60) << "added light";
    EXPECT_GT(Brightness(additive2), Brightness(between) + 60) << "added light";
    EXPECT_EQ(LastTransparency, 2.4f); // the last band drawn
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    GLfloat width = 0;
    glGetFloatv(GL_LINE_WIDTH, &width);
    EXPECT_FLOAT_EQ(width, 0.5f);
}

TEST_F(LevelDrawTest, VertexColoursModulateTheOpaqueFaces) {
    REQUIRE_GL();
    Load();
    TGLTarget t(160, 120);
    // The first room's wall without doorway, lit warm (0xFFE0C0 and darker).
    const TVector3 eye{1, -1.5f, 3.5f}, target{1, -1.5f, 0};
    Frame(t, eye, target);
    const std::vector<uint8_t> lit = t.Pixels();
    Level.FVertexLighting = false;
    Frame(t, eye, target);
    const std::vector<uint8_t> plain = t.Pixels();
    // Blue drops the most, relative to the plain texture.
    double litR = 0, litB = 0, plainR = 0, plainB = 0;
    for (size_t i = 0; i < lit.size(); i += 4) {
        litR += lit[i], litB += lit[i + 2];
        plainR += plain[i], plainB += plain[i + 2];
    }
    EXPECT_LT(litR, plainR * 0.95);
    EXPECT_LT(litB / plainB, litR / plainR * 0.9);
}

TEST_F(LevelDrawTest, ACameraInNoRoomDrawsNothing) {
    REQUIRE_GL();
    Load();
    TGLTarget t(64, 48);
    EXPECT_EQ(Frame(t, {-20, -1, 2}, {2, -1, 2}), 0);
    const TRgba clear = t.Pixel(0, 0);
    const TRgba middle = t.Pixel(32, 24);
    EXPECT_EQ(middle.R, clear.R);
    EXPECT_EQ(middle.G, clear.G);
    EXPECT_TRUE(Level.FVisibleObjects.empty());
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
}

TEST_F(LevelDrawTest, TheObjectsStandInTheirRoomsAndArePickedByIndex) {
    REQUIRE_GL();
    Load();
    ASSERT_EQ(Level.FObjects.size(), 2u);
    TGLTarget t(160, 120);
    // From the middle room: the crate stands there, the lantern in the first room behind.
    Frame(t, {3, -0.6f, 4.2f}, {3, -0.5f, 5.3f});
    ASSERT_EQ(Level.FVisibleObjects.size(), 1u);
    EXPECT_EQ(Level.FVisibleObjects[0], Level.FObjects[1].second.get());
    auto [cx, cy] = Project(t, {3, -0.5f, 4.8f});
    const TRgba crate = t.Pixel(cx, cy);
    EXPECT_GT(crate.R, crate.B) << "the crate's planks";
    // Picking: every object under its index, whatever is in view.
    GLuint buffer[64 * 4];
    glSelectBuffer(64 * 4, buffer);
    glRenderMode(GL_SELECT);
    glInitNames();
    glPushName(0);
    GLint vp[4];
    glGetIntegerv(GL_VIEWPORT, vp);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    gluPickMatrix(cx, t.H - 1 - cy, 3, 3, vp);
    gluPerspective(Camera->FFov, Camera->FAspect, Camera->FNear, Camera->FFar);
    glMatrixMode(GL_MODELVIEW);
    Level.DrawForPick();
    const GLint hits = glRenderMode(GL_RENDER);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    ASSERT_GE(hits, 1);
    EXPECT_EQ(buffer[3], 1u); // the crate, second in the level's order
}

TEST_F(LevelDrawTest, EachFrameSetsTheBlendOfItsFirstPane) {
    REQUIRE_GL();
    Load();
    TGLTarget t(320, 240);
    // The frame's first pane is the subtractive one; what came before left its value as the
    // last one set, with another blend in force (as any other drawing may leave it).
    LastTransparency = -0.6f;
    glBlendFunc(GL_ONE, GL_ONE);
    Frame(t, {2, -1.3f, 4.3f}, {2, -1.3f, 12});
    auto brightness = [&](float x, float y, float z) {
        auto [px, py] = Project(t, {x, y, z});
        return Brightness(t.Pixel(px, py));
    };
    EXPECT_LT(brightness(1.05f, -1.3f, 7) * 10, brightness(1.05f, -2.3f, 7) * 8) << "darkened";
}

TEST_F(LevelDrawTest, AnObjectHangingAtAHostOutOfViewIsDrawnAfterIt) {
    REQUIRE_GL();
    Load();
    ASSERT_EQ(Level.FObjects.size(), 2u);
    TScriptObjBase* lantern = Level.FObjects[0].second.get();
    TScriptObjBase* crate = Level.FObjects[1].second.get();
    // The crate (in view in the middle room) hangs at the lantern (in the first room, behind).
    crate->FObj->FAttached = true;
    crate->FObj->FHostScript = lantern;
    TGLTarget t(160, 120);
    Frame(t, {3, -0.6f, 4.2f}, {3, -0.5f, 5.3f});
    EXPECT_EQ(Level.FVisibleObjects, (std::vector<TScriptObjBase*>{lantern, crate}));
    crate->FObj->FAttached = false;
    crate->FObj->FHostScript = nullptr;
}

// A blended room face lies a little behind an opaque one (less than a thousandth of the
// depth range): drawn with the nearer range, it shows over it.
TEST(LevelDepth, APaneJustBehindAWallShowsOverIt) {
    REQUIRE_GL();
    TLevelFixture L;
    L.Cells.resize(1);
    auto& p = L.Cells[0].Polys;
    p.push_back(LevelQuad({0, 0, 0}, {4, 0, 0}, {4, 0, 5}, {0, 0, 5}, 1, 0));   // floor
    p.push_back(LevelQuad({0, 0, 5}, {4, 0, 5}, {4, -3, 5}, {0, -3, 5}, 1, 0)); // wall
    p.push_back(LevelQuad({1, -1, 5.02f}, {3, -1, 5.02f}, {3, -2, 5.02f}, {1, -2, 5.02f}, 1, 0,
                          -0.6f)); // subtractive: black on the white wall
    L.Textures = {{1, "NONE"}};    // no picture: the faces are white
    TArxTree tree;
    TArx_Level level;
    LoadFixtureLevel(L, level, tree);
    ASSERT_TRUE(level.FLoaded);
    TGLTarget t(64, 48);
    Camera->LookAt({2, -1.5f, 1}, {2, -1.5f, 5}, {0, -1, 0});
    t.BeginFrame();
    ASSERT_EQ(level.Draw(0), 1);
    const TRgba pane = t.Pixel(32, 24), wall = t.Pixel(32, 6);
    EXPECT_GT(wall.R + wall.G + wall.B, 600);
    EXPECT_LT(pane.R + pane.G + pane.B, 60);
}

// The blend state a room's transparent batch sets, by its transparency, as the first
// transparent batch of a frame.
TEST(RoomBlend, ByTransparency) {
    REQUIRE_GL();
    TGLTarget t(16, 16);
    struct Case {
        float t;
        GLint src, dst;
        float alpha;
    };
    const Case cases[] = {
        {-0.25f, GL_ZERO, GL_ONE_MINUS_SRC_COLOR, 0.25f},
        {0.5f, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, 0.5f},
        {1.0f, GL_ONE, GL_ONE, 0.0f},
        {1.75f, GL_ONE, GL_ONE, 0.75f},
        {2.0f, GL_ONE, GL_ONE, 0.0f},
        {2.5f, GL_ONE, GL_ONE, 0.5f},
    };
    for (const Case& c : cases) {
        TArx_Level level;
        TArx_Texture rec{};
        level.FTextures = {rec};
        TArxRoom room;
        room.FLevel = &level;
        TFaceRoom f;
        f.FQuad = true;
        f.FTransparency = c.t;
        room.FFaces = {f};
        room.Compile();
        glBlendFunc(GL_DST_COLOR, GL_SRC_COLOR); // something no band uses
        LastTransparency = NoTransparency;
        t.BeginFrame();
        room.DrawTransparent();
        GLint src = 0, dst = 0;
        GLfloat colour[4];
        glGetIntegerv(GL_BLEND_SRC, &src);
        glGetIntegerv(GL_BLEND_DST, &dst);
        glGetFloatv(GL_CURRENT_COLOR, colour);
        EXPECT_EQ(src, c.src) << c.t;
        EXPECT_EQ(dst, c.dst) << c.t;
        EXPECT_FLOAT_EQ(colour[3], c.alpha) << c.t;
        EXPECT_FLOAT_EQ(colour[0], 1) << c.t;
        EXPECT_EQ(LastTransparency, c.t);
        // A second batch of the same value in the frame leaves the state alone.
        glBlendFunc(GL_DST_COLOR, GL_SRC_COLOR);
        room.DrawTransparent();
        glGetIntegerv(GL_BLEND_SRC, &src);
        EXPECT_EQ(src, GL_DST_COLOR) << c.t;
    }
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(1, 1, 1, 1);
}

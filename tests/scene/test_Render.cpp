// Drawing into an offscreen framebuffer with Mesa, read back pixel by pixel.
#include "archive/u_PakTree.h"
#include "scene/u_Camera.h"
#include "scene/u_FTL.h"
#include "scene/u_OglState.h"
#include "scene/u_Texture.h"
#include "tests/scene/GLTest.h"
#include "tests/support/FtlFixture.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>

namespace {

// A square of side 2 * Half (world units) at depth Z, two faces on texture 0.
TFtlModel square(float half, float z, float transparency = 0, float nz = -1) {
    TFtlModel m;
    const float h = half * 128, d = z * 128;
    m.Vertices = {
        {-h, -h, d, 0, 0, nz}, {h, -h, d, 0, 0, nz}, {h, h, d, 0, 0, nz}, {-h, h, d, 0, 0, nz}};
    TFtlFace a, b;
    a.Vertex[0] = 0, a.Vertex[1] = 1, a.Vertex[2] = 2;
    a.U[0] = 0, a.V[0] = 0, a.U[1] = 1, a.V[1] = 0, a.U[2] = 1, a.V[2] = 1;
    b.Vertex[0] = 0, b.Vertex[1] = 2, b.Vertex[2] = 3;
    b.U[0] = 0, b.V[0] = 0, b.U[1] = 1, b.V[1] = 1, b.U[2] = 0, b.V[2] = 1;
    a.Texture = b.Texture = 0;
    a.Transparency = b.Transparency = transparency;
    m.Faces = {a, b};
    m.Textures = {"TEX"};
    return m;
}

void load(T3DObject& m, const TFtlModel& model, uint8_t mode) {
    TMemoryStream s;
    s.WriteString(BuildFtl(model));
    LoadFTL(s, m, "M.FTL");
    m.PrepareMesh();
    m.FRenderMode = mode;
}

TRgba clearColour() {
    uint8_t r, g, b;
    ColorToRGBBytes(ButtonFaceColor(), r, g, b);
    return {r, g, b, 0};
}

bool near(const TRgba& a, const TRgba& b, int tol = 2) {
    return std::abs(a.R - b.R) <= tol && std::abs(a.G - b.G) <= tol && std::abs(a.B - b.B) <= tol;
}

// Some pixel within Radius of (X, Y) has the colour.
bool around(const TGLTarget& t, int X, int Y, const TRgba& c, int radius = 2) {
    for (int y = Y - radius; y <= Y + radius; ++y)
        for (int x = X - radius; x <= X + radius; ++x)
            if (x >= 0 && y >= 0 && x < t.W && y < t.H && near(t.Pixel(x, y), c)) return true;
    return false;
}

::testing::AssertionResult is(const TRgba& a, const TRgba& b, int tol = 2) {
    if (near(a, b, tol)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "(" << int(a.R) << ", " << int(a.G) << ", " << int(a.B) << ") is not (" << int(b.R)
           << ", " << int(b.G) << ", " << int(b.B) << ")";
}

// On a 64 x 64 target a square of half side 0.5 at depth 0 spans about pixels 13 to 51.
constexpr int Lo = 14, Hi = 50, Mid = 32;

TEST(Render, PointsAtEveryCorner) {
    REQUIRE_GL();
    TGLTarget t;
    T3DObject m;
    load(m, square(0.5f, 0), rmVertices);
    t.BeginFrame();
    m.Draw(0);
    const TRgba black{0, 0, 0, 255};
    for (auto [x, y] :
         {std::pair{Lo - 1, Lo - 1}, {Hi + 1, Lo - 1}, {Hi + 1, Hi + 1}, {Lo - 1, Hi + 1}})
        EXPECT_TRUE(around(t, x, y, black)) << x << "," << y;
    EXPECT_TRUE(is(t.Pixel(Mid, Mid), clearColour()));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D) && glIsEnabled(GL_ALPHA_TEST));
}

TEST(Render, WireframeColoursCornersByFacing) {
    REQUIRE_GL();
    TGLTarget t;
    T3DObject front, back;
    load(front, square(0.5f, 0, 0, -1), rmWireframe); // normals towards the camera
    load(back, square(0.5f, 0, 0, 1), rmWireframe);
    const TRgba white{255, 255, 255, 255};
    const TRgba c = clearColour();
    const TRgba dim{uint8_t(c.R - 13), uint8_t(c.G - 13), uint8_t(c.B - 13), 255};
    t.BeginFrame();
    front.Draw(0);
    EXPECT_TRUE(around(t, Mid, Lo - 1, white));    // top edge
    EXPECT_TRUE(around(t, Mid, Mid, white));       // the diagonal
    EXPECT_TRUE(is(t.Pixel(Mid - 8, Mid + 8), c)); // inside a face: nothing
    t.BeginFrame();
    back.Draw(0);
    EXPECT_TRUE(around(t, Mid, Mid, dim));
    EXPECT_FALSE(around(t, Mid, Mid, white));
}

TEST(Render, TexturedFacesCutOutPureBlack) {
    REQUIRE_GL();
    TGLTarget t;
    TTestTextures textures;
    // Left half pure black, right half red, one near-black column that stays.
    textures.Pictures["TEX"] = picture(8, 8, [](int x, int) {
        return x < 4 ? 0x000000u : x == 7 ? 0x010000u : 0xFF0000u;
    });
    T3DObject m;
    load(m, square(0.5f, 0), rmTextured);
    t.BeginFrame();
    m.Draw(0);
    EXPECT_TRUE(is(t.Pixel(Lo + 6, Mid), clearColour())); // black texels are cut out
    EXPECT_TRUE(is(t.Pixel(Mid + 6, Mid), {255, 0, 0, 255}));
    EXPECT_TRUE(is(t.Pixel(Hi - 1, Mid), {1, 0, 0, 255}, 40)); // near black is drawn
    EXPECT_NE(t.Pixel(Hi - 1, Mid).R, clearColour().R);
    // Faces without a texture are not drawn in this mode.
    TFtlModel none = square(0.5f, 0);
    for (TFtlFace& f : none.Faces) f.Texture = -1;
    T3DObject n;
    load(n, none, rmTextured);
    t.BeginFrame();
    n.Draw(0);
    EXPECT_TRUE(is(t.Pixel(Mid + 6, Mid), clearColour()));
}

TEST(Render, OutlinesLieInFrontOfTheirFaces) {
    REQUIRE_GL();
    TGLTarget t;
    TTestTextures textures;
    textures.Pictures["TEX"] = plain(0x0000FF);
    T3DObject m;
    load(m, square(0.5f, 0), rmTexturedLines);
    t.BeginFrame();
    m.Draw(0);
    const TRgba green{51, 204, 51, 255};
    EXPECT_TRUE(around(t, Mid, Mid, green, 1)); // the diagonal, over the face
    EXPECT_TRUE(around(t, Mid, Lo - 1, green));
    EXPECT_TRUE(is(t.Pixel(Mid - 8, Mid + 8), {0, 0, 255, 255}));
    m.FRenderMode = rmTextured;
    t.BeginFrame();
    m.Draw(0);
    EXPECT_FALSE(around(t, Mid, Mid, green, 1));
}

TEST(Render, CompiledBatchesDrawLikeTheFacesOneByOne) {
    REQUIRE_GL();
    TGLTarget t(96, 96);
    TTestTextures textures;
    TFtlModel model = GridModel(8, 8, 3, 3);
    for (size_t i = 0; i < model.Faces.size(); ++i) {
        if (i % 7 == 0) model.Faces[i].Transparency = -0.5f;
        if (i % 11 == 0) model.Faces[i].Transparency = 2.5f;
    }
    for (int k = 0; k < 3; ++k)
        textures.Pictures[model.Textures[size_t(k)]] = picture(8, 8, [k](int x, int y) {
            return (x + y) % 3 == 0 ? 0x000000u : 0x3060A0u * uint32_t(k + 1);
        });
    T3DObject m;
    load(m, model, rmTextured);
    t.BeginFrame();
    m.Draw(0);
    const std::vector<uint8_t> immediate = t.Pixels();
    m.Compile();
    ASSERT_EQ(m.FRenderMode, rmCompiled);
    glDepthFunc(GL_LESS); // as the render loop leaves it before a compiled frame
    glDepthRange(0, 1);
    t.BeginFrame();
    m.Draw(0);
    const std::vector<uint8_t> compiled = t.Pixels();
    ASSERT_EQ(immediate.size(), compiled.size());
    size_t differ = 0;
    for (size_t i = 0; i < immediate.size(); i += 4)
        if (std::abs(immediate[i] - compiled[i]) > 1 ||
            std::abs(immediate[i + 1] - compiled[i + 1]) > 1 ||
            std::abs(immediate[i + 2] - compiled[i + 2]) > 1)
            ++differ;
    EXPECT_EQ(differ, 0u);
    // Something was drawn at all.
    EXPECT_FALSE(is(t.Pixel(48, 48), clearColour(), 0));
}

TEST(Render, TransparencyBands) {
    REQUIRE_GL();
    TGLTarget t;
    TTestTextures textures;
    textures.Pictures["TEX"] = plain(0x808080); // the front face: grey
    textures.Pictures["BACK"] = plain(0x800000);
    TFtlModel backModel = square(0.9f, 0.5f);
    backModel.Textures = {"BACK"};
    T3DObject back;
    load(back, backModel, rmTextured);
    struct Case {
        float t;
        uint8_t mode;
        float opacity;
        TRgba expected;
    };
    const Case cases[] = {
        {0.5f, rmTextured, 1, {128, 64, 64, 0}}, // alpha blend
        {-0.5f, rmTextured, 1, {64, 0, 0, 0}},   // darkens what lies behind
        {1.0f, rmTextured, 1, {128, 0, 0, 0}},   // alpha 0: cut away
        {2.0f, rmTextured, 1, {128, 0, 0, 0}},
        {1.5f, rmTextured, 1, {255, 128, 128, 0}}, // added
        {1.5f, rmCompiled, 1, {191, 128, 128, 0}}, // added over what the source leaves
        {2.5f, rmCompiled, 1, {255, 128, 128, 0}},
        {0, rmTextured, 0.5f, {128, 64, 64, 0}}, // the whole model half opaque
        {0, rmCompiled, 0.5f, {128, 64, 64, 0}},
    };
    for (const Case& c : cases) {
        T3DObject front;
        load(front, square(0.5f, 0, c.t), rmTextured);
        if (c.mode == rmCompiled) front.Compile();
        front.FOpacity = c.opacity;
        t.BeginFrame();
        back.FRenderMode = rmTextured;
        back.Draw(0);
        front.Draw(0);
        EXPECT_TRUE(is(t.Pixel(Mid, Mid + 6), c.expected, 3)) << c.t << " mode " << int(c.mode);
        EXPECT_TRUE(is(t.Pixel(7, Mid), {128, 0, 0, 0}, 3)); // only the back face there
    }
}

TEST(Render, HalfOpaqueModelsWriteNoDepth) {
    REQUIRE_GL();
    TGLTarget t;
    TTestTextures textures;
    textures.Pictures["TEX"] = plain(0x00FF00);
    T3DObject front, behind;
    load(front, square(0.5f, 0), rmTextured);
    TFtlModel b = square(0.5f, 0.5f);
    b.Textures = {"TEX"};
    load(behind, b, rmTextured);
    front.FOpacity = 0.5f;
    t.BeginFrame();
    front.Draw(0);
    behind.Draw(0); // drawn after, further away: passes because the front wrote no depth
    EXPECT_TRUE(is(t.Pixel(Mid, Mid + 6), {0, 255, 0, 0}, 3));
}

TEST(Render, BoundingBoxOfTheSelectedModelAndItsGuests) {
    REQUIRE_GL();
    TGLTarget t;
    TScriptObjBase host, guest;
    TFtlModel h = square(0.5f, 0);
    h.Actions = {{"A", 0}};
    load(*host.FObj, h, rmNone);
    TFtlModel g = square(0.25f, 0);
    g.Actions = {{"A", 0}};
    load(*guest.FObj, g, rmNone);
    t.BeginFrame();
    host.FObj->Draw(0);
    EXPECT_FALSE(around(t, Mid, Lo - 1, {0, 255, 0, 255})); // not selected: nothing
    host.FObj->SetSelected(true);
    ASSERT_TRUE(AttachModel(host, "A", guest, "A"));
    t.BeginFrame();
    host.FObj->Draw(0);
    guest.FObj->Draw(0);
    EXPECT_TRUE(around(t, Mid, Lo - 1, {0, 255, 0, 255}));
    EXPECT_TRUE(around(t, Mid, 23, {153, 204, 153, 255}));
    // A model that is not loaded draws nothing, not even its box.
    T3DObject empty;
    empty.FSelected = true;
    t.BeginFrame();
    empty.Draw(0);
    EXPECT_TRUE(is(t.Pixel(Mid, Lo - 1), clearColour()));
}

TEST(Render, LastTextureSkipsRepeatedBinds) {
    REQUIRE_GL();
    TGLTarget t;
    GLuint a = CreateGLTexture(plain(0xFF0000));
    EXPECT_EQ(LastTexture, NoLastTexture); // creating a texture binds it behind our back
    BindTexture(a);
    EXPECT_EQ(LastTexture, a);
    glBindTexture(GL_TEXTURE_2D, 0);
    BindTexture(a); // skipped: the rule trusts LastTexture
    GLint bound = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 0);
    glDeleteTextures(1, &a);
}

TEST(Camera, ApplyRecomputesOnlyAfterAMove) {
    REQUIRE_GL();
    TGLTarget t;
    TCamera& c = *Camera;
    glLoadIdentity();
    c.Apply();
    EXPECT_FALSE(c.FDirty);
    // A world point in eye space under the current model-view matrix.
    auto eyeSpace = [](const TVector3& w) {
        GLfloat mv[16];
        glGetFloatv(GL_MODELVIEW_MATRIX, mv);
        const float e[3] = {w.x, w.y, w.z};
        TVector3 p;
        float* out[3] = {&p.x, &p.y, &p.z};
        for (int r = 0; r < 3; ++r)
            *out[r] = mv[r] * e[0] + mv[4 + r] * e[1] + mv[8 + r] * e[2] + mv[12 + r];
        return p;
    };
    // The eye goes to the origin; the target lies ahead (-z in eye space).
    const TVector3 eye = eyeSpace(c.FEye), target = eyeSpace(c.FTarget);
    EXPECT_NEAR(eye.x, 0, 1e-6);
    EXPECT_NEAR(eye.z, 0, 1e-6);
    EXPECT_NEAR(target.z, -2, 1e-6);
    // World +x is to the right and world +y downwards on the screen.
    EXPECT_GT(eyeSpace({1, 0, 0}).x, 0);
    EXPECT_LT(eyeSpace({0, 1, 0}).y, 0);
    c.FNearPoints[0] = {9, 9, 9};
    glLoadIdentity();
    c.Apply();
    EXPECT_EQ(c.FNearPoints[0], (TVector3{9, 9, 9})); // no move, no new near plane
    c.MoveForward(0);
    glLoadIdentity();
    c.Apply();
    EXPECT_NE(c.FNearPoints[0], (TVector3{9, 9, 9}));

    // The observer looks at the eye from (8, -4, 0) away.
    glLoadIdentity();
    c.ApplyObserver();
    const TVector3 p = eyeSpace(c.FEye);
    EXPECT_NEAR(p.x, 0, 1e-5);
    EXPECT_NEAR(p.y, 0, 1e-5);
    EXPECT_NEAR(p.z, -std::sqrt(80.0f), 1e-4);
    c.DrawFrustum();
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
}

// ---- the texture cache over a tree ----

class TextureCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        PathIndex.Reset();
        TexProvider.Reset();
        TexProvider.FTree = &Tree;
        TTreeNode* g = Tree.Add(nullptr, "GRAPH");
        Stone = Tree.Add(g, "Stone.jpg", std::make_unique<TArxNode>());
        Black = Tree.Add(g, "Black.bmp", std::make_unique<TArxNode>());
        Broken = Tree.Add(g, "Broken.bmp", std::make_unique<TArxNode>());
        TexProvider.FDecode = [this](TTreeNode* n, TTexPixels& p) {
            Decoded.push_back(n->Text);
            if (n == Broken) throw EFormatError("Bitmap image is not valid");
            p = n == Black ? picture(2, 1, [](int x, int) { return x ? 0xFFFFFFu : 0; })
                           : picture(3, 2, [](int, int) { return 0x102030u; });
        };
    }
    void TearDown() override {
        TexProvider.Reset();
        PathIndex.Reset();
    }
    TArxTree Tree;
    TTreeNode *Stone, *Black, *Broken;
    std::vector<std::string> Decoded;
};

TEST_F(TextureCacheTest, OneTexturePerKey) {
    REQUIRE_GL();
    EXPECT_EQ(TexProvider.GetTexture(""), 0u);
    EXPECT_EQ(TexProvider.GetTexture("   "), 0u);
    EXPECT_TRUE(TexProvider.FList.empty());
    const uint32_t a = TexProvider.GetTexture("graph\\Stone.bmp");
    ASSERT_NE(a, 0u);
    EXPECT_EQ(LastTexture, NoLastTexture);
    EXPECT_EQ(TexProvider.GetTexture("GRAPH\\STONE.JPG"), a);
    EXPECT_EQ(TexProvider.GetTexture("Graph\\stone"), a);
    EXPECT_EQ(Decoded, std::vector<std::string>{"Stone.jpg"});
    EXPECT_EQ(TexProvider.GetTexture("GRAPH\\MISSING.BMP"), 0u);
    EXPECT_EQ(TexProvider.GetTexture("GRAPH\\MISSING.BMP"), 0u);
    EXPECT_EQ(TexProvider.FList.size(), 1u);
    EXPECT_EQ(TexProvider.GetTexture(" GRAPH\\STONE"), 0u); // blanks stay in the key

    // Without pure black: RGB; with it: RGBA with alpha 0 there.
    GLint format = 0;
    glBindTexture(GL_TEXTURE_2D, a);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    EXPECT_TRUE(format == GL_RGB || format == GL_RGB8) << format;
    const uint32_t b = TexProvider.GetTexture("GRAPH\\BLACK");
    glBindTexture(GL_TEXTURE_2D, b);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    EXPECT_TRUE(format == GL_RGBA || format == GL_RGBA8) << format;
    uint8_t texels[2 * 1 * 4] = {};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    EXPECT_EQ(texels[3], 0);
    EXPECT_EQ(texels[7], 255);

    // Clear deletes every texture; the next lookup decodes again.
    TexProvider.Clear();
    EXPECT_TRUE(TexProvider.FList.empty());
    EXPECT_FALSE(glIsTexture(a));
    EXPECT_FALSE(glIsTexture(b));
    EXPECT_EQ(LastTexture, NoLastTexture);
    EXPECT_NE(TexProvider.GetTexture("GRAPH\\STONE"), 0u);
    EXPECT_EQ(Decoded.size(), 3u);
}

// The entry of the requested extension is the texture, a folder none; an RGB picture three
// pixels wide arrives row after row (rows of 9 bytes, no filler).
TEST_F(TextureCacheTest, RequestedExtensionFirstFoldersNeverAndRgbRowsWhole) {
    REQUIRE_GL();
    TTreeNode* g = Tree.FirstNode();
    Tree.Add(g, "Wall.jpg", std::make_unique<TArxNode>());
    Tree.Add(g, "Wall.bmp", std::make_unique<TArxNode>());
    Tree.Add(Tree.Add(g, "Moss"), "moss.txt", std::make_unique<TArxNode>());
    EXPECT_NE(TexProvider.GetTexture("GRAPH\\WALL.BMP"), 0u);
    EXPECT_EQ(TexProvider.GetTexture("GRAPH\\MOSS.BMP"), 0u);
    EXPECT_EQ(Decoded, std::vector<std::string>{"Wall.bmp"});

    glBindTexture(GL_TEXTURE_2D, TexProvider.GetTexture("GRAPH\\WALL.BMP"));
    GLint format = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    ASSERT_TRUE(format == GL_RGB || format == GL_RGB8) << format;
    // Row 0 green; the rows below red, then blue twice. A second row read from after filler
    // bytes would start at its second pixel: blue where red belongs. The mipmap builder
    // widens the rows to a power of two, so only the colour that leads row 1 is compared.
    TexProvider.FDecode = [](TTreeNode*, TTexPixels& p) {
        p = picture(3, 4, [](int x, int y) { return y == 0 ? 0x00C800u : x == 0 ? 0xC80000u : 0xC8u; });
    };
    TexProvider.Clear();
    glBindTexture(GL_TEXTURE_2D, TexProvider.GetTexture("GRAPH\\WALL.BMP"));
    GLint width = 0, height = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    ASSERT_EQ(height, 4);
    std::vector<uint8_t> texels(size_t(width) * size_t(height) * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
    const uint8_t* row1 = texels.data() + size_t(width) * 3;
    EXPECT_GT(int(row1[0]), int(row1[2]) + 50) << "red leads row 1";
    EXPECT_EQ(texels[1], 200) << "green row 0";
}

TEST_F(TextureCacheTest, APictureThatFailsIsRememberedAsNoTexture) {
    REQUIRE_GL();
    EXPECT_EQ(TexProvider.GetTexture("GRAPH\\BROKEN.BMP"), 0u);
    EXPECT_EQ(TexProvider.GetTexture("GRAPH\\BROKEN.BMP"), 0u);
    EXPECT_EQ(Decoded.size(), 1u); // not tried again in every frame
    TexProvider.Clear();
    EXPECT_EQ(TexProvider.GetTexture("GRAPH\\BROKEN.BMP"), 0u);
    EXPECT_EQ(Decoded.size(), 2u);
}

} // namespace

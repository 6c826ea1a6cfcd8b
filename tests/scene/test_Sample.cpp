// The sample models from a game folder of loose files, shown as a selected FTL entry is:
// found in the tree, read, prepared and drawn textured on the 3D panel.
#include "archive/u_Pak.h"
#include "scene/u_Camera.h"
#include "scene/u_OglState.h"
#include "scene/u_OglView.h"
#include "script/u_Script.h"
#include "tests/scene/GLTest.h"
#include "tests/support/FtlFixture.h"
#include "tests/support/PictureFixtures.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitForPaint.h"

#include <QImage>
#include <QWidget>

#include <cstdlib>

namespace {

// Tree entries separate folders with backslashes, but the files are written to disk under forward
// slashes. The path is taken by value, so the caller's string stays as it was.
std::string diskPath(std::string entry) {
    for (char& c : entry)
        if (c == '\\') c = '/';
    return entry;
}

// Gives each test a game folder on disk, the tree loaded from it, and a texture provider that
// looks into that tree. PathIndex, TexProvider and ArxDir are globals, so both ends of a test
// reset them.
class SampleTest : public ::testing::Test {
protected:
    void SetUp() override {
        PathIndex.Reset();
        // The files must be on disk before LoadPaks fills the tree from the folder. A test that
        // writes more files later has to load a tree again to see them.
        for (const TSampleFile& f : SampleModels()) Game.Write(diskPath(f.Path), f.Bytes);
        LoadPaks(Game.Dir(), Tree, {});
        ArxDir = Game.Dir();
        TexProvider.Reset();
        TexProvider.FTree = &Tree;
    }
    // The globals outlive the fixture, while Tree and Game are destroyed with it, so the globals
    // are reset here while both members still exist.
    void TearDown() override {
        TexProvider.Reset();
        PathIndex.Reset();
        ArxDir.clear();
    }
    TTempDir Game;
    TArxTree Tree;
};

TEST_F(SampleTest, EachSampleModelLoadsAndDrawsTextured) {
    REQUIRE_GL();
    struct Case {
        const char* entry;
        int vertices, faces, textures, groups, actions;
        TRgba centre; // what the middle of the view shows
    };
    const Case cases[] = {
        {"GAME\\GRAPH\\OBJ3D\\INTERACTIVE\\ITEMS\\SAMPLE_CRATE\\SAMPLE_CRATE.FTL",
         8,
         12,
         1,
         0,
         0,
         {0xB8, 0x84, 0x4A, 255}},
        {"GAME\\GRAPH\\OBJ3D\\INTERACTIVE\\ITEMS\\SAMPLE_LANTERN\\SAMPLE_LANTERN.FTL",
         32,
         40,
         3,
         0,
         0,
         {0, 0, 0, 0}},
        {"GAME\\GRAPH\\OBJ3D\\INTERACTIVE\\ITEMS\\SAMPLE_FIGURE\\SAMPLE_FIGURE.FTL",
         16,
         24,
         2,
         2,
         3,
         {0, 0, 0, 0}},
    };
    QWidget window;
    window.resize(320, 240);
    auto* panel = new TOglPanel(&window);
    panel->setGeometry(0, 0, 320, 240);
    TScriptObj script;
    script.FTree = &Tree;
    // Captures script by reference: loading another model into it changes what the panel gets,
    // with no need to set the source again.
    panel->ModelSource = [&] { return script.FObj.get(); };
    window.show();
    int n = 0;
    for (const Case& c : cases) {
        TTreeNode* node = FindNode(Tree, c.entry);
        ASSERT_TRUE(node) << c.entry;
        script.FObj->Clear();
        TexProvider.Clear();
        ASSERT_TRUE(LoadModelEntry(script, node)) << c.entry;
        const T3DObject& m = *script.FObj;
        // The name keeps the entry's path but ends in lower case: SAMPLE_CRATE.FTL is expected as
        // SAMPLE_CRATE.ftl.
        EXPECT_EQ(m.FFileName, RemoveExt(c.entry) + ".ftl");
        EXPECT_EQ(m.VertexCount(), c.vertices);
        EXPECT_EQ(m.FaceCount(), c.faces);
        EXPECT_EQ(m.TextureCount(), c.textures);
        EXPECT_EQ(m.GroupCount(), c.groups);
        EXPECT_EQ(m.ActionCount(), c.actions);
        EXPECT_EQ(m.FRenderMode, rmTextured);
        // Comes after the load because it aims at the model's own centre. World +y runs down the
        // screen, so up is (0, -1, 0) and an eye at y = -1.0 looks from above.
        CreateCamera(320, 240).LookAt({1.3f, -1.0f, -1.9f}, m.FCenter, {0, -1, 0});
        panel->OnPageShown(true);
        ASSERT_TRUE(WaitForFrames(*panel, 2)) << c.entry;
        panel->OnPageShown(false);
        // The background is cleared with alpha 0, and reading such a pixel from a premultiplied
        // image would lose its colour. Relabelling the same bytes as RGBX ignores alpha and keeps
        // red, green and blue as they were drawn.
        QImage frame =
            panel->grabFramebuffer().convertToFormat(QImage::Format_RGBA8888_Premultiplied);
        frame.reinterpretAsFormat(QImage::Format_RGBX8888);
        // Every texture of the model was decoded and uploaded.
        for (int i = 0; i < m.TextureCount(); ++i)
            EXPECT_NE(TexProvider.GetTexture(m.TextureName(i)), 0u) << m.TextureName(i);
        const QColor centre = frame.pixelColor(160, 120);
        // Alpha 0 in the table means no expected centre, so only the crate is compared. Red 0xB8
        // is 184, so 144 to 224 passes.
        if (c.centre.A) {
            EXPECT_NEAR(centre.red(), c.centre.R, 40) << c.entry;
            EXPECT_NEAR(centre.green(), c.centre.G, 40) << c.entry;
        }
        // Every fourth pixel in both directions gives 80 * 60 = 4800 samples of a 320 x 240 frame.
        // More than 200 of them, about 4 percent, must differ from the background.
        int drawn = 0;
        uint8_t r, g, b;
        ColorToRGBBytes(ButtonFaceColor(), r, g, b);
        for (int y = 0; y < frame.height(); y += 4)
            for (int x = 0; x < frame.width(); x += 4)
                if (frame.pixelColor(x, y) != QColor(r, g, b)) ++drawn;
        EXPECT_GT(drawn, 200) << c.entry;
        if (const char* dir = std::getenv("VORKUL_SCREENSHOT"))
            frame.save(
                QString::fromStdString(std::string(dir) + "/sample_" + std::to_string(n) + ".png"));
        ++n;
    }
}

TEST_F(SampleTest, TextureEntriesDecodeAsTheirOwnExtensionSays) {
    REQUIRE_GL();
    // One colour with a pure black corner, as 24-bit pixels.
    TBitmap b;
    b.Allocate(8, 8, 24);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            uint8_t* p = b.ScanLine(y) + x * 3;
            const bool black = x < 2 && y < 2;
            // Bytes run blue, green, red, so the plain colour has red 0xC0, which the texel check
            // below expects first in RGBA order.
            p[0] = black ? 0 : 0x40, p[1] = black ? 0 : 0x80, p[2] = black ? 0 : 0xC0;
        }
    const TBytes jpeg = WriteJpeg(b, {100});
    const TBytes tga = WriteTga(b, {24});
    Game.Write("GRAPH/TEX/photo.jpg", std::string(jpeg.begin(), jpeg.end()));
    Game.Write("GRAPH/TEX/plain.tga", std::string(tga.begin(), tga.end()));
    Game.Write("GRAPH/TEX/broken.bmp", "BM not really");
    // The fixture's tree was filled before these files existed, so a fresh one is loaded and the
    // lookups remembered for the old one are dropped first.
    TArxTree tree;
    PathIndex.Reset();
    LoadPaks(Game.Dir(), tree, {});
    TexProvider.FTree = &tree;
    // Written as .bmp, found as the JPEG entry: decoded as JPEG.
    const uint32_t photo = TexProvider.GetTexture("GRAPH\\TEX\\PHOTO.BMP");
    EXPECT_NE(photo, 0u);
    const uint32_t plain = TexProvider.GetTexture("graph\\tex\\plain.bmp");
    ASSERT_NE(plain, 0u);
    glBindTexture(GL_TEXTURE_2D, plain);
    GLint format = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    EXPECT_TRUE(format == GL_RGBA || format == GL_RGBA8) << "the black corner keys out";
    // Four bytes a texel, row after row: the last texel (7, 7) starts at (7 * 8 + 7) * 4 = 252,
    // and its alpha is byte 255.
    uint8_t texels[8 * 8 * 4];
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    EXPECT_EQ(texels[3], 0);                      // top-left: black, keyed out
    EXPECT_EQ(texels[(7 * 8 + 7) * 4 + 0], 0xC0); // bottom-right: red
    EXPECT_EQ(texels[(7 * 8 + 7) * 4 + 3], 255);
    EXPECT_EQ(TexProvider.GetTexture("GRAPH\\TEX\\BROKEN"), 0u);
    // The direct glBindTexture above went past LastTexture, so the remembered value no longer
    // counts. The provider is reset here because the local tree it points to is destroyed before
    // TearDown runs.
    LastTexture = NoLastTexture;
    TexProvider.Reset();
}

} // namespace

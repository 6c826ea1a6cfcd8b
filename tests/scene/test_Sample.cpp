// The sample models from a game folder of loose files, shown as a selected FTL entry is:
// found in the tree, read, prepared and drawn textured on the 3D panel.
#include "archive/u_Pak.h"
#include "scene/u_Camera.h"
#include "scene/u_OglState.h"
#include "scene/u_OglView.h"
#include "script/u_Script.h"
#include "tests/scene/GLTest.h"
#include "tests/support/FtlFixture.h"
#include "tests/support/TempDir.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QWidget>

#include <cstdlib>

namespace {

std::string diskPath(std::string entry) {
    for (char& c : entry)
        if (c == '\\') c = '/';
    return entry;
}

class SampleTest : public ::testing::Test {
protected:
    void SetUp() override {
        PathIndex.Reset();
        for (const TSampleFile& f : SampleModels()) Game.Write(diskPath(f.Path), f.Bytes);
        LoadPaks(Game.Dir(), Tree, {});
        ArxDir = Game.Dir();
        TexProvider.Reset();
        TexProvider.FTree = &Tree;
    }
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
        EXPECT_EQ(m.FFileName, RemoveExt(c.entry) + ".ftl");
        EXPECT_EQ(m.VertexCount(), c.vertices);
        EXPECT_EQ(m.FaceCount(), c.faces);
        EXPECT_EQ(m.TextureCount(), c.textures);
        EXPECT_EQ(m.GroupCount(), c.groups);
        EXPECT_EQ(m.ActionCount(), c.actions);
        EXPECT_EQ(m.FRenderMode, rmTextured);
        CreateCamera(320, 240).LookAt({1.3f, -1.0f, -1.9f}, m.FCenter, {0, -1, 0});
        panel->OnPageShown(true);
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        panel->OnPageShown(false);
        QImage frame =
            panel->grabFramebuffer().convertToFormat(QImage::Format_RGBA8888_Premultiplied);
        frame.reinterpretAsFormat(QImage::Format_RGBX8888);
        // Every texture of the model was decoded and uploaded.
        for (int i = 0; i < m.TextureCount(); ++i)
            EXPECT_NE(TexProvider.GetTexture(m.TextureName(i)), 0u) << m.TextureName(i);
        const QColor centre = frame.pixelColor(160, 120);
        if (c.centre.A) {
            EXPECT_NEAR(centre.red(), c.centre.R, 40) << c.entry;
            EXPECT_NEAR(centre.green(), c.centre.G, 40) << c.entry;
        }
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

} // namespace

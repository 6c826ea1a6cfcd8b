// The 3D panel on a window: the render loop, the frame-rate caption, start-up and release.
#include "scene/u_Camera.h"
#include "scene/u_OglState.h"
#include "scene/u_OglView.h"
#include "tests/scene/GLTest.h"
#include "tests/support/FrameClock.h"
#include "tests/support/FtlFixture.h"
#include "tests/support/WaitForPaint.h"

#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QWidget>

#include <cstdlib>

namespace {

// The number in a frame-rate caption "... [n fps]" (-1 when there is none).
int fpsOf(const std::string& Caption) {
    const size_t open = Caption.rfind(" [");
    return open == std::string::npos ? -1 : std::atoi(Caption.c_str() + open + 2);
}

// The panel's last frame without its alpha (the clear colour has alpha 0).
QImage opaqueFrame(TOglPanel& p) {
    QImage img = p.grabFramebuffer().convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    img.reinterpretAsFormat(QImage::Format_RGBX8888);
    return img;
}

// A textured square one unit wide at the origin, on texture "TEX".
void loadSquare(T3DObject& Model) {
    TFtlModel square;
    square.Vertices = {{-64, -64, 0}, {64, -64, 0}, {64, 64, 0}, {-64, 64, 0}};
    TFtlFace a, b;
    a.Vertex[1] = 1, a.Vertex[2] = 2;
    b.Vertex[1] = 2, b.Vertex[2] = 3;
    a.Texture = b.Texture = 0;
    square.Faces = {a, b};
    square.Textures = {"TEX"};
    TMemoryStream s;
    s.WriteString(BuildFtl(square));
    LoadFTL(s, Model, "M.FTL");
    Model.PrepareMesh();
}

TEST(Panel, RenderLoopCaptionAndRelease) {
    REQUIRE_GL();
    TTestTextures textures;
    textures.Pictures["TEX"] = plain(0x2080E0);
    T3DObject model;
    loadSquare(model);
    model.FRenderMode = rmTextured;

    Camera.reset();
    GLInitialized = false;
    QWidget window;
    window.resize(200, 150);
    TOglPanel* panel = Create3DView(&window);
    EXPECT_EQ(pnlOgl, panel);
    EXPECT_EQ(panel->objectName(), "pnlOgl");
    EXPECT_TRUE(GLInitialized);
    ASSERT_TRUE(Camera);
    const TCamera* camera = Camera.get();
    InitOpenGL(panel); // a second set-up keeps everything
    EXPECT_EQ(Camera.get(), camera);
    panel->setGeometry(0, 0, 200, 150);
    std::vector<std::string> captions;
    panel->OnCaption = [&](const std::string& c) { captions.push_back(c); };
    std::string caption = "Vorkul";
    panel->CaptionText = &caption;
    panel->ModelSource = [&] { return &model; };
    TFrameClock clock;
    TDrawCount drawn(*panel);
    window.show();
    panel->OnPageShown(true);
    // A still model: drawn once, then the loop waits and the frame rate reads 0.
    ASSERT_TRUE(WaitFor([&] { return drawn.Count > 0; }));
    ASSERT_TRUE(clock.Tick(3));
    int count = drawn.Count;
    ASSERT_TRUE(clock.Tick(20));
    EXPECT_EQ(drawn.Count, count) << "the still model is drawn again";
    ASSERT_TRUE(WaitFor([&] { return !captions.empty() && captions.back() == "Vorkul [0 fps]"; }))
        << (captions.empty() ? "no caption" : captions.back());
    EXPECT_FLOAT_EQ(Camera->FAspect, 200.0f / 150.0f);
    const QImage frame = opaqueFrame(*panel);
    const QColor centre = frame.pixelColor(frame.width() / 2, frame.height() / 2);
    EXPECT_NEAR(centre.red(), 0x20, 2);
    EXPECT_NEAR(centre.blue(), 0xE0, 2);
    if (const char* path = std::getenv("VORKUL_SCREENSHOT")) frame.save(path);

    // Each change asks for one frame; changes before it is drawn go into it.
    count = drawn.Count;
    panel->Invalidate();
    panel->Invalidate();
    ASSERT_TRUE(WaitFor([&] { return drawn.Count > count; }));
    ASSERT_TRUE(clock.Tick(10));
    EXPECT_EQ(drawn.Count, count + 1);

    // A resize is drawn at once, and a frame of the loop is due after it: that frame writes
    // what the new view shows (a level's room count) into the caption, whether or not Qt
    // paints the panel again.
    panel->LevelLoaded = [] { return true; };
    panel->DrawLevel = [&](int32_t) { return int32_t(panel->width()); };
    ASSERT_TRUE(clock.Tick(3));
    panel->resize(180, 150);
    EXPECT_TRUE(panel->FFrameTimer.isActive()) << "no frame of the loop is due after a resize";
    EXPECT_TRUE(WaitFor([&] { return caption == "180"; })) << caption;
    panel->resize(200, 150);
    EXPECT_TRUE(WaitFor([&] { return caption == "200"; })) << caption;
    panel->LevelLoaded = nullptr;
    panel->DrawLevel = nullptr;
    caption = "Vorkul";

    // A picture that moves by itself: a frame every refresh, and the caption shows the rate.
    bool moving = true;
    panel->Moving = [&] { return moving; };
    panel->Invalidate();
    WaitFor([&] { return !captions.empty() && fpsOf(captions.back()) > 4; });
    ASSERT_GE(captions.size(), 1u);
    const std::string last = captions.back();
    ASSERT_EQ(last.rfind("Vorkul [", 0), 0u) << last;
    ASSERT_EQ(last.substr(last.size() - 5), " fps]") << last;
    EXPECT_GT(fpsOf(last), 4) << "the loop draws a moving picture continuously";
    moving = false;
    ASSERT_TRUE(clock.Tick(3));
    count = drawn.Count;
    ASSERT_TRUE(clock.Tick(10));
    EXPECT_EQ(drawn.Count, count) << "the loop goes on when nothing moves";

    panel->OnPageShown(false);
    EXPECT_EQ(captions.back(), "Vorkul");
    moving = true;
    count = drawn.Count;
    panel->Invalidate(); // off the page: nothing is drawn
    ASSERT_TRUE(clock.Tick(10));
    EXPECT_EQ(drawn.Count, count) << "the loop runs off the page";
    moving = false;

    // A pass without a loaded model draws nothing and keeps the last picture; the page shown
    // again asks for it.
    model.Clear();
    panel->OnPageShown(true);
    ASSERT_TRUE(WaitFor([&] { return drawn.Count > count; })) << "the page shown draws nothing";
    EXPECT_TRUE(WaitForFrames(*panel));
    const QImage kept = opaqueFrame(*panel);
    EXPECT_EQ(kept.pixelColor(kept.width() / 2, kept.height() / 2), centre);
    panel->FFrameCount = 0;
    EXPECT_TRUE(WaitForFrames(*panel));
    EXPECT_EQ(panel->FFrameCount, 0) << "a pass that drew nothing counts as a frame";
    panel->OnPageShown(false);
    panel->Moving = nullptr;

    DoneOpenGL();
    EXPECT_FALSE(GLInitialized);
    DoneOpenGL();
    EXPECT_TRUE(Camera) << "the camera outlives the release";
}

TEST(Panel, AnErrorWhileDrawingStopsTheLoopAndIsShown) {
    REQUIRE_GL();
    QWidget window;
    window.resize(120, 90);
    auto* panel = new TOglPanel(&window);
    panel->setGeometry(0, 0, 120, 90);
    int calls = 0;
    panel->LevelLoaded = [] { return true; };
    panel->DrawLevel = [&](int32_t) -> int32_t {
        ++calls;
        throw EFormatError("broken level");
    };
    std::string shown;
    panel->OnError = [&](const std::string& e) { shown = e; };
    window.show();
    panel->OnPageShown(true);
    EXPECT_TRUE(WaitFor([&] { return !shown.empty(); }));
    EXPECT_EQ(shown, "broken level");
    TFrameClock clock;
    ASSERT_TRUE(clock.Tick(5));
    EXPECT_LE(calls, 2) << "the loop goes on after the error";
    panel->OnPageShown(false);
}

// A context that is current but not ours (Qt's own, which puts the windows on the screen) is
// neither used nor given any state: the shared context is made current instead.
TEST(Panel, AContextThatIsNotOursIsLeftAlone) {
    REQUIRE_GL();
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext foreign;
    foreign.setShareContext(QOpenGLContext::globalShareContext());
    ASSERT_TRUE(foreign.create());
    ASSERT_TRUE(foreign.makeCurrent(&surface));
    ASSERT_TRUE(MakeGLCurrent());
    EXPECT_NE(QOpenGLContext::currentContext(), &foreign);
    ASSERT_TRUE(foreign.makeCurrent(&surface));
    for (GLenum cap :
         {GLenum(GL_ALPHA_TEST), GLenum(GL_DEPTH_TEST), GLenum(GL_TEXTURE_2D), GLenum(GL_NORMALIZE),
          GLenum(GL_VERTEX_ARRAY), GLenum(GL_TEXTURE_COORD_ARRAY)})
        EXPECT_FALSE(glIsEnabled(cap)) << std::hex << cap;
    GLfloat clear[4] = {1, 1, 1, 1};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_EQ(clear[0] + clear[1] + clear[2] + clear[3], 0.0f);
    foreign.doneCurrent();
    ASSERT_TRUE(MakeGLCurrent());
}

// Textures and batches made outside the panel's drawing (in the shared context) show in the
// panel's own context, and a resize away and back gives the same frame.
TEST(Panel, WorkMadeOutsideTheDrawingShowsAndSurvivesResizes) {
    REQUIRE_GL();
    TTestTextures textures;
    textures.Pictures["TEX"] = plain(0x2080E0);
    T3DObject model;
    loadSquare(model);
    QWidget window;
    window.resize(200, 150);
    auto* panel = new TOglPanel(&window);
    panel->setGeometry(0, 0, 200, 150);
    panel->ModelSource = [&] { return &model; };
    Camera.reset();
    CreateCamera(200, 150);
    window.show();
    panel->OnPageShown(true);
    ASSERT_TRUE(WaitForFrames(*panel));
    // Made while Qt's last context is current, as a tree selection does after a repaint.
    ASSERT_TRUE(MakeGLCurrent());
    model.Compile();
    ASSERT_EQ(model.FRenderMode, rmCompiled);
    ASSERT_EQ(model.FBatches.size(), 1u);
    ASSERT_TRUE(WaitForFrames(*panel));
    const QImage before = opaqueFrame(*panel);
    const QColor centre = before.pixelColor(before.width() / 2, before.height() / 2);
    EXPECT_NEAR(centre.red(), 0x20, 2);
    EXPECT_NEAR(centre.green(), 0x80, 2);
    EXPECT_NEAR(centre.blue(), 0xE0, 2);
    panel->setGeometry(0, 0, 120, 90);
    ASSERT_TRUE(WaitForFrames(*panel));
    const QImage small = opaqueFrame(*panel);
    EXPECT_EQ(small.pixelColor(small.width() / 2, small.height() / 2), centre)
        << "the texture was lost with the resize";
    panel->setGeometry(0, 0, 200, 150);
    ASSERT_TRUE(WaitForFrames(*panel));
    EXPECT_EQ(opaqueFrame(*panel), before);
    panel->OnPageShown(false);
    Camera.reset();
}

} // namespace

// The 3D page in the real window: what reaches the screen for one model after another, across
// resizes and splitter moves, the camera placed in front of a selected model, and the
// caption's base text across page changes.
#include "StillPage.h"
#include "WindowFixture.h"

#include "archive/u_UtilMath.h"
#include "scene/u_Camera.h"
#include "scene/u_OglState.h"
#include "scene/u_OglView.h"
#include "script/u_Script.h"
#include "tests/support/FtlFixture.h"
#include "tests/support/PakFixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QPixmap>
#include <QScreen>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <fstream>

#include <GL/gl.h>

namespace {

const char* const Crate = "GAME\\GRAPH\\OBJ3D\\INTERACTIVE\\ITEMS\\SAMPLE_CRATE\\SAMPLE_CRATE.FTL";
const char* const Lantern =
    "GAME\\GRAPH\\OBJ3D\\INTERACTIVE\\ITEMS\\SAMPLE_LANTERN\\SAMPLE_LANTERN.FTL";
const char* const Figure =
    "GAME\\GRAPH\\OBJ3D\\INTERACTIVE\\ITEMS\\SAMPLE_FIGURE\\SAMPLE_FIGURE.FTL";
const char* const Far = "GAME\\GRAPH\\OBJ3D\\INTERACTIVE\\ITEMS\\FAR_AWAY\\FAR_AWAY.FTL";
constexpr uint32_t FarColour = 0x30C050;

// A small square far from the origin: half a unit wide, centred on (15, -10, 30).
void addFarArchive(const TSampleGame& g) {
    TFtlModel m = GridModel(1, 1);
    for (TFtlVertex& v : m.Vertices) {
        v.X = v.X / 4 + 15 * 128;
        v.Y = v.Y / 4 - 10 * 128;
        v.Z = 30 * 128;
    }
    const std::vector<TPakFixtureEntry> entries = {
        {Far, BuildFtl(m)},
        {m.Textures[0], BuildBmp24(8, 8, [](int, int) { return FarColour; })},
    };
    std::ofstream(g.Folder / "far.pak", std::ios::binary) << BuildPak(entries, g.Key);
}

// What the X server shows of the window (its composited pixels, not the panel's own
// framebuffer), for a person to look at: other windows on the same display may cover it.
QImage onScreen(TfntVorkul& w) {
    return w.screen()->grabWindow(w.winId()).toImage();
}

// The panel's own last frame without its alpha (the clear colour has alpha 0).
QImage panelFrame() {
    QImage img = pnlOgl->grabFramebuffer().convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    img.reinterpretAsFormat(QImage::Format_RGBX8888);
    return img.convertToFormat(QImage::Format_RGB32);
}

QColor buttonFace() {
    uint8_t r, g, b;
    ColorToRGBBytes(ButtonFaceColor(), r, g, b);
    return QColor(r, g, b);
}

// Screenshots of the window and of its 3D panel for a person to look at, into the folder
// named by VORKUL_SHOTS.
void keepScreen(TfntVorkul& w, const char* Name) {
    const char* dir = std::getenv("VORKUL_SHOTS");
    if (!dir) return;
    const QImage shot = onScreen(w);
    const QString base = QString::fromUtf8(dir) + "/" + QString::fromUtf8(Name);
    shot.save(base + "-window.png");
    const QPoint at = pnlOgl->mapTo(&w, QPoint(0, 0));
    const qreal r = shot.devicePixelRatio();
    shot.copy(QRect(QPoint(int(at.x() * r), int(at.y() * r)),
                    QSize(int(pnlOgl->width() * r), int(pnlOgl->height() * r))))
        .save(base + ".png");
}

// The number of pixels in which two frames of one size differ (all of them for two sizes).
int differing(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return a.width() * a.height();
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) ++n;
    return n;
}

// Resizes the window and waits until the X server has given it that size and the panel has
// drawn a frame at its new size.
void resizeTo(QWidget& w, QSize Size) {
    w.resize(Size);
    ASSERT_TRUE(WaitFor([&] { return w.size() == Size; })) << "the window keeps its size";
    ASSERT_TRUE(WaitForFrames(*pnlOgl));
}

bool near(const QColor& a, const QColor& b, int d = 2) {
    return std::abs(a.red() - b.red()) <= d && std::abs(a.green() - b.green()) <= d &&
           std::abs(a.blue() - b.blue()) <= d;
}

} // namespace

// Every model shows on the button-face colour, the first after start as every later one: no
// start-up state goes into the context with which Qt puts the window on the screen (which is
// current after a repaint, when the user picks the next entry).
TEST_F(WindowTest, PanelLooksTheSameForEveryModel) {
    TTestWindow& w = Start();
    const QColor face = buttonFace();
    struct TShot {
        const char* Path;
        const char* Name;
    };
    const TShot shots[] = {{Crate, "crate-first"},
                           {Lantern, "lantern-second"},
                           {Crate, "crate-third"},
                           {Lantern, "lantern-fourth"}};
    QImage first;
    int seen = 0;
    for (const TShot& s : shots) {
        if (w.ActivePage() == pg3D)
            ASSERT_TRUE(WaitForFrames(*pnlOgl));
        else
            ASSERT_TRUE(WaitForRepaint(w));
        QOpenGLContext* qt = QOpenGLContext::currentContext();
        if (qt == pnlOgl->context()) qt = nullptr;
        w.SelectNode(Node(s.Path));
        ASSERT_TRUE(Box.Messages.empty()) << Box.Messages[0];
        ASSERT_EQ(w.ActivePage(), pg3D);
        ASSERT_TRUE(WaitForFrames(*pnlOgl));
        keepScreen(w, s.Name);
        const QImage frame = panelFrame();
        for (const QPoint p : {QPoint(2, 2), QPoint(frame.width() - 3, frame.height() - 3)})
            EXPECT_TRUE(near(frame.pixelColor(p), face))
                << s.Name << ": background " << frame.pixelColor(p).name().toStdString()
                << ", button face " << face.name().toStdString();
        if (s.Path == Crate) {
            if (first.isNull())
                first = frame;
            else
                EXPECT_EQ(differing(frame, first), 0) << "the crate looks different now";
        }
        if (!qt || !qt->makeCurrent(w.windowHandle())) continue;
        ++seen;
        for (GLenum cap : {GLenum(GL_ALPHA_TEST), GLenum(GL_DEPTH_TEST), GLenum(GL_TEXTURE_2D),
                           GLenum(GL_VERTEX_ARRAY), GLenum(GL_TEXTURE_COORD_ARRAY)})
            EXPECT_FALSE(glIsEnabled(cap))
                << s.Name << ": state 0x" << std::hex << cap << " set in Qt's context";
        qt->doneCurrent();
    }
    EXPECT_GT(seen, 0) << "Qt's context was never current after a repaint";
}

// A resize or a splitter move redraws the same frame: the textures stay.
TEST_F(WindowTest, TexturesSurviveResizesAndSplitterMoves) {
    TTestWindow& w = Start();
    w.SelectNode(Node(Crate));
    ASSERT_EQ(w.ActivePage(), pg3D);
    ASSERT_TRUE(WaitForFrames(*pnlOgl));
    const QImage before = panelFrame();
    keepScreen(w, "resize-before");
    const QColor centre = before.pixelColor(before.width() / 2, before.height() / 2);
    EXPECT_FALSE(near(centre, Qt::white, 10)) << "the crate is drawn without its texture";

    const QSize size = w.size();
    resizeTo(w, QSize(size.width() - 150, size.height() - 100));
    keepScreen(w, "resize-smaller");
    const QImage smaller = panelFrame();
    EXPECT_FALSE(near(smaller.pixelColor(smaller.width() / 2, smaller.height() / 2), Qt::white, 10))
        << "white after a resize";
    resizeTo(w, size);
    const QImage back = panelFrame();
    keepScreen(w, "resize-back");
    EXPECT_EQ(differing(back, before), 0) << "the frame changed after a resize and back";

    const QList<int> sizes = w.Splitter1->sizes();
    w.Splitter1->setSizes({sizes[0] + 120, sizes[1] - 120});
    ASSERT_TRUE(WaitForFrames(*pnlOgl));
    keepScreen(w, "splitter-moved");
    w.Splitter1->setSizes(sizes);
    ASSERT_TRUE(WaitForFrames(*pnlOgl));
    const QImage moved = panelFrame();
    keepScreen(w, "splitter-back");
    EXPECT_EQ(differing(moved, before), 0) << "the frame changed after a splitter move and back";
}

// A selected model is framed: the camera stands two units in front of its centre, so a model
// far from the origin fills the middle of the panel.
TEST_F(WindowTest, SelectedModelIsFramedWhereverItIs) {
    addFarArchive(Game);
    TTestWindow& w = Start();
    w.SelectNode(Node(Far));
    ASSERT_TRUE(Box.Messages.empty()) << Box.Messages[0];
    ASSERT_EQ(w.ActivePage(), pg3D);
    ASSERT_TRUE(w.ShownScript()->FObj->FLoaded);
    const TVector3 c = w.ShownScript()->FObj->FCenter;
    EXPECT_FLOAT_EQ(c.x, 15);
    EXPECT_FLOAT_EQ(c.y, -10);
    EXPECT_FLOAT_EQ(c.z, 30);
    ASSERT_TRUE(Camera);
    EXPECT_FLOAT_EQ(Camera->FEye.x, c.x);
    EXPECT_FLOAT_EQ(Camera->FEye.y, c.y);
    EXPECT_FLOAT_EQ(Camera->FEye.z, c.z - 2);
    EXPECT_FLOAT_EQ(Camera->FTarget.x, c.x);
    EXPECT_FLOAT_EQ(Camera->FTarget.y, c.y);
    EXPECT_FLOAT_EQ(Camera->FTarget.z, c.z);
    EXPECT_FLOAT_EQ(Camera->FUp.y, -1);
    ASSERT_TRUE(WaitForFrames(*pnlOgl));
    keepScreen(w, "far-model");
    const QImage shot = panelFrame();
    const QColor want(int(FarColour >> 16), int(FarColour >> 8 & 0xFF), int(FarColour & 0xFF));
    EXPECT_TRUE(near(shot.pixelColor(shot.width() / 2, shot.height() / 2), want))
        << shot.pixelColor(shot.width() / 2, shot.height() / 2).name().toStdString();
    EXPECT_TRUE(near(shot.pixelColor(2, 2), buttonFace()));

    // The sample figure (its centre above the origin) is framed afterwards, head included.
    w.SelectNode(Node(Figure));
    const TVector3 f = w.ShownScript()->FObj->FCenter;
    EXPECT_LT(f.y, 0);
    EXPECT_FLOAT_EQ(Camera->FEye.y, f.y);
    EXPECT_FLOAT_EQ(Camera->FEye.z, f.z - 2);
    EXPECT_FLOAT_EQ(Camera->FTarget.y, f.y);
    ASSERT_TRUE(WaitForFrames(*pnlOgl));
    keepScreen(w, "figure");
    const QImage figure = panelFrame();
    EXPECT_TRUE(near(figure.pixelColor(figure.width() / 2, 1), buttonFace()))
        << "the figure's head reaches the top edge";
}

// A still model is drawn once and then not at all: the caption's frame rate reads 0. A camera
// that keeps moving is drawn one frame a screen refresh (60 Hz when the screen does not say),
// never faster, and the caption shows that rate.
TEST_F(WindowTest, AStillModelIsDrawnOnceAndAMovingCameraOnceARefresh) {
    TTestWindow& w = Start();
    w.SelectNode(Node(Crate));
    ASSERT_EQ(w.ActivePage(), pg3D);
    TFrameClock clock;
    TDrawCount drawn(*pnlOgl);
    ASSERT_TRUE(StandsStill(drawn, clock));
    ASSERT_TRUE(clock.Tick(40));
    ASSERT_TRUE(WaitFor([&] { return w.windowTitle().endsWith(" [0 fps]"); }))
        << w.windowTitle().toStdString();
    ASSERT_TRUE(StandsStill(drawn, clock, 1, 20)) << "the still page draws";
    keepScreen(w, "still-crate");
    const QImage still = panelFrame();
    EXPECT_FALSE(near(still.pixelColor(still.width() / 2, still.height() / 2), buttonFace()))
        << "the crate is gone from the still page";

    // A left drag that goes on: far more mouse moves than refreshes.
    const qreal hz = pnlOgl->screen()->refreshRate();
    const double interval = 1000.0 / (hz > 0 ? hz : 60.0);
    QElapsedTimer time;
    time.start();
    std::vector<double> swaps; // when the frames were drawn, in milliseconds
    const auto model = pnlOgl->ModelSource;
    pnlOgl->ModelSource = [&] {
        swaps.push_back(time.nsecsElapsed() / 1e6);
        return model();
    };
    const QPoint p0(200, 150);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(p0), pnlOgl->mapToGlobal(QPointF(p0)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(pnlOgl, &press);
    int moves = 0;
    QTimer dragging;
    QObject::connect(&dragging, &QTimer::timeout, [&] {
        const QPoint at = p0 + QPoint(++moves % 20 < 10 ? moves % 10 : 10 - moves % 10, 0);
        QMouseEvent e(QEvent::MouseMove, QPointF(at), pnlOgl->mapToGlobal(QPointF(at)),
                      Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(pnlOgl, &e);
    });
    dragging.start(2);
    constexpr size_t Frames = 40;
    ASSERT_TRUE(WaitFor([&] { return swaps.size() > Frames; })) << swaps.size();
    const double span = swaps[Frames] - swaps[0];
    EXPECT_GE(span, Frames * interval * 0.9)
        << Frames << " frames in " << span << " ms, one refresh " << interval << " ms";
    double closest = span;
    for (size_t i = 1; i <= Frames; ++i) closest = std::min(closest, swaps[i] - swaps[i - 1]);
    EXPECT_GE(closest, interval * 0.5) << "two frames " << closest << " ms apart";
    ASSERT_TRUE(WaitFor([&] {
        return w.windowTitle().endsWith(" fps]") && !w.windowTitle().endsWith(" [0 fps]");
    }));
    const QString title = w.windowTitle();
    const int open = int(title.lastIndexOf(" ["));
    bool number = false;
    const int fps = title.mid(open + 2, title.size() - open - 7).toInt(&number);
    EXPECT_TRUE(number && open > 0) << title.toStdString();
    EXPECT_LE(fps, 1000.0 / interval * 1.1 + 2) << title.toStdString();
    dragging.stop();
    EXPECT_GT(moves, int(Frames)) << "the drag moved less often than the page drew";
    EXPECT_TRUE(StandsStill(drawn, clock, 3)) << "the page draws on after the drag";
    pnlOgl->ModelSource = model;
}

// What Qt and the window change draws the still page once: another model shown on the page,
// the page shown again, a resize and a splitter move.
TEST_F(WindowTest, ShownModelsPageChangesAndResizesAreDrawnOnce) {
    TTestWindow& w = Start();
    w.SelectNode(Node(Crate));
    ASSERT_EQ(w.ActivePage(), pg3D);
    TFrameClock clock;
    TDrawCount drawn(*pnlOgl);
    const QSize size = w.size();
    const QList<int> sizes = w.Splitter1->sizes();
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"the lantern shown on the page", [&] { w.SelectNode(Node(Lantern)); }},
        {"the crate again", [&] { w.SelectNode(Node(Crate)); }},
        {"the Info page and back",
         [&] {
             w.nbView->setCurrentIndex(pgInfo);
             w.nbView->setCurrentIndex(pg3D);
         }},
        {"a smaller window", [&] { w.resize(size - QSize(150, 100)); }},
        {"the window back", [&] { w.resize(size); }},
        {"a splitter move",
         [&] {
             w.Splitter1->setSizes({sizes[0] + 120, sizes[1] - 120});
         }},
        {"the splitter back", [&] { w.Splitter1->setSizes(sizes); }},
    };
    for (const auto& [what, change] : changes)
        EXPECT_TRUE(DrawnThenStill(drawn, clock, change)) << what;
}

// The caption's base text is the window's: what the level drawing writes there is the caption
// on other pages too, and comes back with the frame rate on the 3D page.
TEST_F(WindowTest, VisibleRoomCaptionLastsAcrossPageChanges) {
    TTestWindow& w = Start();
    w.SelectNode(Node(Crate));
    ASSERT_EQ(w.ActivePage(), pg3D);
    pnlOgl->LevelLoaded = [] { return true; };
    pnlOgl->DrawLevel = [](int32_t) { return int32_t(7); };
    WaitFor([&] { return w.windowTitle().toStdString().rfind("7 [", 0) == 0; });
    EXPECT_EQ(w.CaptionText(), "7");
    EXPECT_EQ(w.windowTitle().toStdString().rfind("7 [", 0), 0u) << w.windowTitle().toStdString();
    w.nbView->setCurrentIndex(pgInfo);
    EXPECT_EQ(w.windowTitle().toStdString(), "7");
    EXPECT_EQ(w.CaptionText(), "7");
    EXPECT_FALSE(pnlOgl->FPSTimer.isActive()) << "the frame rate is counted off the 3D page";
    ASSERT_TRUE(WaitForRepaint(w));
    EXPECT_EQ(w.windowTitle().toStdString(), "7") << "the frame rate shows off the 3D page";
    w.nbView->setCurrentIndex(pg3D);
    WaitFor([&] { return w.windowTitle().toStdString().rfind("7 [", 0) == 0; });
    EXPECT_EQ(w.windowTitle().toStdString().rfind("7 [", 0), 0u) << w.windowTitle().toStdString();
    pnlOgl->LevelLoaded = nullptr;
    pnlOgl->DrawLevel = nullptr;
}

// A resize is followed by a frame of the loop, which writes the visible rooms of the new view
// into the caption; the still page then keeps that count.
TEST_F(WindowTest, AFrameAfterAResizeWritesTheRoomsOfTheNewView) {
    TTestWindow& w = Start();
    w.SelectNode(Node(Crate));
    ASSERT_EQ(w.ActivePage(), pg3D);
    pnlOgl->LevelLoaded = [] { return true; };
    pnlOgl->DrawLevel = [](int32_t) { return int32_t(pnlOgl->width()); }; // the "rooms"
    ASSERT_TRUE(WaitForFrames(*pnlOgl));
    const int wide = pnlOgl->width();
    EXPECT_EQ(w.CaptionText(), std::to_string(wide));
    const QSize size = w.size();
    w.resize(size - QSize(100, 0));
    EXPECT_TRUE(WaitFor(
        [&] {
            return pnlOgl->width() < wide && w.CaptionText() == std::to_string(pnlOgl->width());
        },
        5000))
        << w.CaptionText() << ", the panel " << pnlOgl->width() << " wide";
    pnlOgl->LevelLoaded = nullptr;
    pnlOgl->DrawLevel = nullptr;
}

// A still page covered by another window and uncovered shows its picture again: the panel
// keeps its last picture (drawing it once at most). The test looks at the screen, which no
// other test's window may cover meanwhile.
TEST_F(WindowTest, AStillPageShowsItsPictureAgainWhenUncovered) {
    TTestWindow& w = Start();
    w.SelectNode(Node(Crate));
    ASSERT_EQ(w.ActivePage(), pg3D);
    TFrameClock clock;
    TDrawCount drawn(*pnlOgl);
    QWidget cover;
    cover.setAttribute(Qt::WA_ShowWithoutActivating);
    cover.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    cover.setAutoFillBackground(true);
    QPalette black = cover.palette();
    black.setColor(QPalette::Window, Qt::black);
    cover.setPalette(black);
    ASSERT_TRUE(StandsStill(drawn, clock));
    const QImage before = onScreen(w);
    const QRect panel(pnlOgl->mapTo(&w, QPoint(0, 0)), pnlOgl->size());
    EXPECT_FALSE(near(before.pixelColor(panel.center()), buttonFace())) << "no crate on the screen";
    cover.setGeometry(QRect(pnlOgl->mapToGlobal(QPoint(0, 0)), pnlOgl->size()));
    cover.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&cover, 30000));
    ASSERT_TRUE(WaitFor([&] {
        const QImage covered = onScreen(w);
        const QPoint c = panel.center();
        return covered.pixelColor(c) == QColor(Qt::black);
    })) << "the cover is not on the screen";
    keepScreen(w, "still-covered");
    const int count = drawn.Count;
    cover.hide();
    ASSERT_TRUE(WaitFor([&] { return differing(onScreen(w), before) == 0; }, 5000))
        << "the still picture did not come back";
    keepScreen(w, "still-uncovered");
    EXPECT_LE(drawn.Count - count, 1) << "the expose draws on";
    EXPECT_TRUE(StandsStill(drawn, clock, 3));
}

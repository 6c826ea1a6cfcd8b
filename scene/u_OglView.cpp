#include "scene/u_OglView.h"

#include "scene/u_Camera.h"
#include "scene/u_FTL.h"
#include "scene/u_OglState.h"
#include "scene/u_RenderLoop.h"
#include "scene/u_Texture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QScreen>
#include <QSurfaceFormat>

#include <GL/glu.h>

#include <cmath>
#include <exception>

TOglPanel* pnlOgl = nullptr;

uint32_t TickCount() {
    // The clock starts at the first call. The 32-bit count wraps after about 49.7 days, and the
    // unsigned subtraction in pass still gives the right difference across one wrap.
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return uint32_t(clock.elapsed());
}

void PrepareOpenGL() {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QSurfaceFormat f;
    f.setRenderableType(QSurfaceFormat::OpenGL);
    f.setProfile(QSurfaceFormat::CompatibilityProfile);
    f.setVersion(2, 1);
    f.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
    f.setRedBufferSize(8);
    f.setGreenBufferSize(8);
    f.setBlueBufferSize(8);
    f.setDepthBufferSize(24);
    f.setStencilBufferSize(0);
    QSurfaceFormat::setDefaultFormat(f);
}

TOglPanel::TOglPanel(QWidget* Parent) : QOpenGLWidget(Parent) {
    setObjectName("pnlOgl");
    // The panel keeps its last picture when a pass draws nothing.
    setUpdateBehavior(QOpenGLWidget::PartialUpdate);
    FPSTimer.setInterval(500);
    QObject::connect(&FPSTimer, &QTimer::timeout, this, [this] { FPSTimerTimer(); });
    FFrameTimer.setSingleShot(true);
    FFrameTimer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&FFrameTimer, &QTimer::timeout, this, [this] {
        if (!FPageShown) return;
        FFrameAsked = true;
        update();
    });
}

TOglPanel::~TOglPanel() {
    // A newer panel may have taken over pnlOgl, so it is cleared only while it names this one.
    if (pnlOgl == this) pnlOgl = nullptr;
}

void TOglPanel::OnPageShown(bool Shown) {
    FPageShown = Shown;
    FFrameAsked = false; // a frame asked for off the page never comes
    if (Shown) {
        FPSTimer.start();
        Invalidate();
    } else {
        FPSTimer.stop();
        FFrameTimer.stop();
        if (OnCaption) OnCaption(caption());
    }
}

void TOglPanel::Invalidate() {
    FInvalid = true;
    scheduleNext();
}

void TOglPanel::RestartAnimation() {
    FAnimStart = TickCount();
    Invalidate();
}

std::string TOglPanel::caption() const {
    return CaptionText ? *CaptionText : std::string();
}

int32_t TOglPanel::CurrentFrame() const {
    return AnimFrame(FAnimTime);
}

double TOglPanel::RefreshInterval() const {
    const QScreen* s = screen();
    return RefreshIntervalMs(s ? s->refreshRate() : 0);
}

// A moving picture costs one frame a refresh, not a processor's whole time: the next frame
// is asked for when one refresh interval has passed since the last began. A change made
// while the asked-for frame is on its way goes into that frame.
void TOglPanel::scheduleNext() {
    if (!FPageShown || FFrameTimer.isActive() || FFrameAsked) return;
    const double left =
        FFrameStart.isValid() ? RefreshInterval() - FFrameStart.nsecsElapsed() / 1e6 : 0;
    FFrameTimer.start(left > 0 ? int(std::ceil(left)) : 0);
}

void TOglPanel::FPSTimerTimer() {
    if (OnCaption) OnCaption(FpsCaption(caption(), FFrameCount));
    FFrameCount = 0;
}

void TOglPanel::initializeGL() {
    AdoptGLContext(); // a new context of the panel gets the start-up state here, once
}

void TOglPanel::projection(int w, int h) {
    const qreal r = devicePixelRatioF();
    // The viewport is in device pixels: an 800 by 600 panel at ratio 1.5 needs 1200 by 900. The
    // aspect is the same in either unit.
    glViewport(0, 0, GLsizei(w * r), GLsizei(h * r));
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    TCamera& c = CreateCamera(w, h);
    c.FAspect = PanelAspect(w, h);
    c.UpdateLens();
    gluPerspective(c.FFov, c.FAspect, c.FNear, c.FFar);
    // pass resets and fills the current matrix without choosing one, so the modelview matrix must
    // be left selected.
    glMatrixMode(GL_MODELVIEW);
}

void TOglPanel::resizeGL(int w, int h) {
    projection(w, h);
}

void TOglPanel::SetupProjection() {
    // There is no context before the panel is first shown; Qt then calls resizeGL, which sets the
    // projection.
    if (!context()) return;
    makeCurrent();
    projection(width(), height());
}

// One picture of the level or the model; false when there is neither to draw.
bool TOglPanel::pass() {
    AdoptGLContext();
    // Qt binds textures of its own in the panel's context (a resize makes a new framebuffer
    // and unbinds its texture), so what is bound at the start of a frame is not known.
    LastTexture = NoLastTexture;
    FAnimTime = NextAnimTime(FAnimTime, TickCount() - FAnimStart);
    TCamera& camera = CreateCamera(width(), height());
    glPolygonMode(GL_FRONT_AND_BACK, FPolygonLines ? GL_LINE : GL_FILL);
    if (LevelLoaded && DrawLevel && LevelLoaded()) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glLoadIdentity();
        if (DebugView && DebugView()) {
            camera.ApplyObserver();
            camera.DrawFrustum();
        } else {
            camera.Apply();
        }
        const int32_t rooms = DrawLevel(CurrentFrame());
        if (CaptionText && !FResizing) *CaptionText = std::to_string(rooms);
        glFlush();
    } else if (T3DObject* m = ModelSource ? ModelSource() : nullptr; m && m->FLoaded) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glLoadIdentity();
        camera.Apply();
        m->Draw(CurrentFrame());
        glFlush();
    } else {
        return false;
    }
    return true;
}

void TOglPanel::resizeEvent(QResizeEvent* Event) {
    FResizing = true;
    // The destructor clears the flag even if the base handler throws; left set, it would keep
    // later frames from being counted.
    struct TReset {
        bool& f;
        ~TReset() { f = false; }
    } reset{FResizing};
    QOpenGLWidget::resizeEvent(Event);
}

void TOglPanel::paintGL() {
    if (FResizing) {
        try {
            pass();
        } catch (const std::exception&) {
            // shown by the next frame of the loop, which meets the same error
        }
        // The loop's next frame, one refresh later, writes what the new view shows (the
        // caption's room count); Qt need not paint again after a resize.
        Invalidate();
        return;
    }
    FFrameStart.start();
    FFrameAsked = false;
    FInvalid = false;
    bool drawn = false;
    try {
        drawn = pass();
    } catch (const std::exception& e) {
        ++FFrameCount;
        const std::string text = e.what();
        QTimer::singleShot(0, this, [this, text] {
            if (OnError)
                OnError(text);
            else
                QMessageBox::critical(this, QString(), QString::fromStdString(text));
        });
        return;
    }
    if (drawn) ++FFrameCount;
    // A still picture stays as it is until something changes it.
    if (FInvalid || (Moving && Moving())) scheduleNext();
}

TOglPanel* Create3DView(QWidget* Parent) {
    auto* panel = new TOglPanel(Parent);
    pnlOgl = panel;
    InitOpenGL(panel);
    return panel;
}

void InitOpenGL(TOglPanel* Panel) {
    if (GLInitialized) return;
    CreateCamera(Panel ? Panel->width() : 1, Panel ? Panel->height() : 1);
    GLInitialized = true;
}

void DoneOpenGL() {
    if (!GLInitialized) return;
    GLInitialized = false;
    if (pnlOgl) {
        // Stops the timers and restores the base caption before the textures are dropped.
        pnlOgl->OnPageShown(false);
        pnlOgl->update();
    }
    TexProvider.Clear();
}

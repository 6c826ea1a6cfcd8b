// The shared OpenGL context: one context that shares with the application's global share
// context (and so with the 3D panel), made current on an offscreen surface whenever code
// outside the panel's drawing needs OpenGL.
#include "scene/u_OglState.h"

#include "scene/u_FTL.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QPalette>

#include <memory>
#include <set>

bool GLInitialized = false;

namespace {

QOffscreenSurface* WorkSurface = nullptr;
QOpenGLContext* WorkContext = nullptr;
std::set<QOpenGLContext*> Ours;        // our contexts; each has had the start-up state
QOpenGLContext* BindContext = nullptr; // context whose bindings LastTexture describes

void forget(QOpenGLContext* c) {
    Ours.erase(c);
    if (BindContext == c) BindContext = nullptr;
}

void releaseWorker() {
    if (WorkContext) WorkContext->doneCurrent();
    forget(WorkContext);
    delete WorkContext;
    WorkContext = nullptr;
    delete WorkSurface;
    WorkSurface = nullptr;
}

// The current context is ours: the start-up state once, and LastTexture only for the
// context whose bindings it describes.
void noteCurrent() {
    QOpenGLContext* c = QOpenGLContext::currentContext();
    if (!c) return;
    if (Ours.insert(c).second) {
        QObject::connect(c, &QOpenGLContext::aboutToBeDestroyed, [c] { forget(c); });
        InitGLState();
    }
    if (c != BindContext) {
        BindContext = c;
        LastTexture = NoLastTexture;
    }
}

} // namespace

void AdoptGLContext() {
    noteCurrent();
}

uint32_t ButtonFaceColor() {
    if (!qGuiApp) return 0xF0F0F0;
    const QColor c = QGuiApplication::palette().color(QPalette::Button);
    return uint32_t(c.red()) | uint32_t(c.green()) << 8 | uint32_t(c.blue()) << 16;
}

const char* CreateGLContext() {
    if (WorkContext) return nullptr;
    if (!qGuiApp) return "no application";
    auto surface = std::make_unique<QOffscreenSurface>();
    auto ctx = std::make_unique<QOpenGLContext>();
    if (QOpenGLContext* share = QOpenGLContext::globalShareContext()) {
        ctx->setShareContext(share);
        ctx->setFormat(share->format());
    }
    if (!ctx->create()) return "no OpenGL context could be created";
    surface->setFormat(ctx->format());
    surface->create();
    if (!surface->isValid()) return "no offscreen surface for OpenGL";
    if (!ctx->makeCurrent(surface.get())) return "the OpenGL context could not be made current";
    WorkContext = ctx.release();
    WorkSurface = surface.release();
    qAddPostRoutine(releaseWorker);
    return nullptr;
}

bool MakeGLCurrent() {
    QOpenGLContext* c = QOpenGLContext::currentContext();
    if (!c || !Ours.count(c)) {
        if (CreateGLContext() || !WorkContext->makeCurrent(WorkSurface)) return false;
    }
    noteCurrent();
    return true;
}

void InitGLState() {
    uint8_t r, g, b;
    ColorToRGBBytes(ButtonFaceColor(), r, g, b);
    glClearColor(r / 255.0f, g / 255.0f, b / 255.0f, 0);
    glShadeModel(GL_SMOOTH);
    glClearDepth(1.0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_NORMALIZE);
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_NOTEQUAL, 0);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnable(GL_TEXTURE_2D);
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glDisable(GL_POLYGON_OFFSET_FILL);
}

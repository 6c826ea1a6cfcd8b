// The shared OpenGL context: one worker context that shares with the application's global
// share context (and so with the 3D panel), made current on an offscreen surface whenever
// code outside the panel's painting needs OpenGL.
#include "scene/u_OglState.h"

#include "scene/u_FTL.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QPalette>

#include <set>

bool GLInitialized = false;

namespace {

QOffscreenSurface* WorkSurface = nullptr;
QOpenGLContext* WorkContext = nullptr;
std::set<QOpenGLContext*> StateSet;    // contexts that have the start-up state
QOpenGLContext* BindContext = nullptr; // context whose bindings LastTexture describes

void releaseWorker() {
    if (WorkContext) WorkContext->doneCurrent();
    delete WorkContext;
    WorkContext = nullptr;
    delete WorkSurface;
    WorkSurface = nullptr;
}

void forget(QOpenGLContext* c) {
    StateSet.erase(c);
    if (BindContext == c) BindContext = nullptr;
}

} // namespace

void NoteGLContext() {
    QOpenGLContext* c = QOpenGLContext::currentContext();
    if (!c) return;
    if (StateSet.insert(c).second) {
        QObject::connect(c, &QOpenGLContext::aboutToBeDestroyed, [c] { forget(c); });
        InitGLState();
    }
    if (c != BindContext) {
        BindContext = c;
        LastTexture = NoLastTexture;
    }
}

uint32_t ButtonFaceColor() {
    if (!qGuiApp) return 0xF0F0F0;
    const QColor c = QGuiApplication::palette().color(QPalette::Button);
    return uint32_t(c.red()) | uint32_t(c.green()) << 8 | uint32_t(c.blue()) << 16;
}

bool MakeGLCurrent() {
    if (!QOpenGLContext::currentContext()) {
        if (!qGuiApp) return false;
        if (!WorkContext) {
            QOpenGLContext* share = QOpenGLContext::globalShareContext();
            auto* ctx = new QOpenGLContext;
            if (share) {
                ctx->setShareContext(share);
                ctx->setFormat(share->format());
            }
            if (!ctx->create()) {
                delete ctx;
                return false;
            }
            WorkContext = ctx;
            WorkSurface = new QOffscreenSurface;
            WorkSurface->setFormat(ctx->format());
            WorkSurface->create();
            qAddPostRoutine(releaseWorker);
        }
        if (!WorkContext->makeCurrent(WorkSurface)) return false;
    }
    NoteGLContext();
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

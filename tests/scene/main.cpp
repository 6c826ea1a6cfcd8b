// The entry of the scene tests. The application is made on first use by the drawing tests.
#include "tests/scene/GLTest.h"

#include "scene/u_Camera.h"
#include "scene/u_FTL.h"
#include "scene/u_OglState.h"
#include "scene/u_OglView.h"
#include "scene/u_Texture.h"

#include <QApplication>
#include <QOpenGLFramebufferObject>

#include <GL/glu.h>

#include <cstdlib>

namespace {
std::unique_ptr<QApplication> App;
int Argc = 1;
char Arg0[] = "test_scene";
char* Argv[] = {Arg0, nullptr};
} // namespace

bool GLReady() {
    if (!App) {
        if (!std::getenv("DISPLAY")) return false;
        PrepareOpenGL();
        App = std::make_unique<QApplication>(Argc, Argv);
    }
    return MakeGLCurrent();
}

TGLTarget::TGLTarget(int AW, int AH) : W(AW), H(AH) {
    QOpenGLFramebufferObjectFormat f;
    f.setAttachment(QOpenGLFramebufferObject::Depth);
    FFbo = std::make_unique<QOpenGLFramebufferObject>(W, H, f);
    FFbo->bind();
    glViewport(0, 0, W, H);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    Camera.reset();
    TCamera& c = CreateCamera(W, H);
    gluPerspective(c.FFov, c.FAspect, c.FNear, c.FFar);
    glMatrixMode(GL_MODELVIEW);
    InitGLState();
    LastTexture = NoLastTexture;
}

TGLTarget::~TGLTarget() {
    FFbo->release();
    FFbo.reset();
    Camera.reset();
}

void TGLTarget::BeginFrame() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    Camera->Apply();
}

std::vector<uint8_t> TGLTarget::Pixels() const {
    std::vector<uint8_t> p(size_t(W) * size_t(H) * 4);
    glFinish();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
    return p;
}

TRgba TGLTarget::Pixel(int X, int Y) const {
    uint8_t p[4];
    glFinish();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(X, H - 1 - Y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2], p[3]};
}

// LeakSanitizer stumbles over the software renderer's threads and reports the system D-Bus
// library's allocations; leaks of the readers are caught by the fuzz target instead.
extern "C" int __lsan_is_turned_off() {
    return 1;
}

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    const int rc = RUN_ALL_TESTS();
    TexProvider.Reset();
    App.reset();
    return rc;
}

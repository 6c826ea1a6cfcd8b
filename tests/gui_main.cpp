// The entry of the GUI test programs: the application exists while the tests run (not
// while they are only listed, which needs no display).
#include "shell/u_Guard.h"

#include <QSurfaceFormat>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    QSurfaceFormat::setDefaultFormat(format);
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && std::string(platform) == "xcb" && !std::getenv("DISPLAY")) {
        std::fprintf(stderr, "These tests open windows on X: run them under xvfb-run "
                             "(tools/test.sh does).\n");
        return 1;
    }
    TVorkulApplication app(argc, argv);
    return RUN_ALL_TESTS();
}

// The entry of the GUI test programs: the application exists while the tests run (not
// while they are only listed, which needs no display).
#include "scene/u_OglView.h"
#include "shell/u_Guard.h"

#include <QSurfaceFormat>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

#ifndef VORKUL_TEST_QPA
#define VORKUL_TEST_QPA "offscreen"
#endif

// Under the sanitizers: leaks inside the system libraries the window loads are theirs.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n"
           "leak:libSDL2-2.0.so\n"
           "leak:libGLX_mesa.so\n"
           "leak:libfontconfig.so\n";
}
// Full stacks, so that a leak in a library is recognised as one.
extern "C" const char* __asan_default_options() {
    return "fast_unwind_on_malloc=0";
}

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    const std::string platform = VORKUL_TEST_QPA;
    setenv("QT_QPA_PLATFORM", platform.c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1); // tests never make a sound
    if (platform == "offscreen") {
        unsetenv("DISPLAY"); // no OpenGL here: keep Qt from reaching for the display's GLX
    } else if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "These tests open windows on X: run them under xvfb-run "
                             "(tools/test.sh does).\n");
        return 1;
    }
    PrepareOpenGL();
    TVorkulApplication app(argc, argv);
    return RUN_ALL_TESTS();
}

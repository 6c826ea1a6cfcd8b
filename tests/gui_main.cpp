// The entry of the GUI test programs: the application exists while the tests run (not
// while they are only listed, which needs no display).
#include "scene/u_OglView.h"
#include "shell/u_Guard.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <string_view>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#define VORKUL_LEAK_CHECK 1
#endif

#ifndef VORKUL_TEST_QPA
#define VORKUL_TEST_QPA "offscreen"
#endif

// Under the sanitizers: leaks inside the system libraries the window loads are theirs.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n"
           "leak:libSDL2-2.0.so\n"
           "leak:libGLX_mesa.so\n"
           "leak:swrast_dri.so\n"
           "leak:libLLVM-15.so\n"
           "leak:libfontconfig.so\n";
}

// The window tests keep the software renderer's threads running until the process ends,
// and LeakSanitizer's stop-the-world tracer can crash on them under load: those programs
// run without the leak check (the offscreen ones keep it).
extern "C" int __lsan_is_turned_off() {
    return std::string_view(VORKUL_TEST_QPA) == "xcb";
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
    const int rc = RUN_ALL_TESTS();
#ifdef VORKUL_LEAK_CHECK
    // While the OpenGL driver is still loaded, so that its own leaks are known as its.
    __lsan_do_leak_check();
#endif
    return rc;
}

#pragma once
// The body of main() for the benchmarks that draw with OpenGL: with a display, OpenGL is
// prepared and a QGuiApplication named Name lives around the run; without one, NoDisplay is
// printed and the drawing benchmarks skip themselves. AtEnd, when given, runs after the
// benchmarks while the application still lives.
#include "scene/u_OglView.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

inline int RunGLBenchmarks(int argc, char** argv, const char* Name, const char* NoDisplay,
                           void (*AtEnd)() = nullptr) {
    benchmark::Initialize(&argc, argv);
    std::unique_ptr<QGuiApplication> app;
    if (std::getenv("DISPLAY")) {
        PrepareOpenGL();
        static int qargc = 1;
        static std::string name = Name;
        static char* qargv[] = {name.data(), nullptr};
        app = std::make_unique<QGuiApplication>(qargc, qargv);
    } else {
        std::fprintf(stderr, "%s", NoDisplay);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (AtEnd) AtEnd();
    return 0;
}

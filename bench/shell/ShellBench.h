#pragma once
// The main-window benchmarks' common part: message boxes printed instead of shown, and a
// main() that runs the benchmarks inside the viewer's application with OpenGL prepared.
#include "scene/u_OglView.h"
#include "shell/u_Guard.h"
#include "shell/u_Main.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <string>

class TQuietBox : public IMessageBox {
public:
    void Show(const std::string& Text) override {
        std::fprintf(stderr, "message: %s\n", Text.c_str());
    }
};

// The body of a main-window benchmark's main(): every message box goes to stderr.
inline int RunShellBenchmarks(int argc, char** argv) {
    PrepareOpenGL();
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    TVorkulApplication app(argc, argv);
    TQuietBox box;
    SetMessageBoxService(&box);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

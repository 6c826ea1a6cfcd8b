#pragma once
// OpenGL for the drawing tests: the application (made on first use, so that tests without
// OpenGL need no display), an offscreen framebuffer with a depth buffer, and pixel reads.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

class QOpenGLFramebufferObject;

// Makes the application with shared contexts on first use and a context current; false
// when there is no display.
bool GLReady();

struct TRgba {
    uint8_t R, G, B, A;
};

// A w x h framebuffer bound while it lives, with the 3D panel's projection and camera.
class TGLTarget {
public:
    TGLTarget(int W = 64, int H = 64);
    ~TGLTarget();
    // Clears colour and depth and applies the camera (as a frame of the render loop does).
    void BeginFrame();
    TRgba Pixel(int X, int Y) const; // Y = 0 the top row
    std::vector<uint8_t> Pixels() const;
    int W, H;

private:
    std::unique_ptr<QOpenGLFramebufferObject> FFbo;
};

#define REQUIRE_GL() ASSERT_TRUE(GLReady()) << "needs an X display: run under xvfb-run"

#pragma once
// OpenGL for the drawing tests: the application (made on first use, so that tests without
// OpenGL need no display), an offscreen framebuffer with a depth buffer, and pixel reads.
#include "scene/u_FTL.h"
#include "scene/u_Texture.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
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

// Pictures by texture name, uploaded on first use.
class TTestTextures : public ITextureSource {
public:
    TTestTextures() : FSaved(TextureSource) { TextureSource = this; }
    ~TTestTextures() override {
        for (auto& [name, t] : FMade) glDeleteTextures(1, &t);
        TextureSource = FSaved;
    }
    uint32_t GetTexture(const std::string& Name) override {
        auto made = FMade.find(Name);
        if (made != FMade.end()) return made->second;
        auto pic = Pictures.find(Name);
        if (pic == Pictures.end()) return 0;
        GLuint t = CreateGLTexture(pic->second);
        FMade[Name] = t;
        return t;
    }
    std::map<std::string, TTexPixels> Pictures;

private:
    std::map<std::string, GLuint> FMade;
    ITextureSource* FSaved;
};

inline TTexPixels picture(int w, int h, const std::function<uint32_t(int, int)>& rgb) {
    std::vector<uint8_t> bgr;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t c = rgb(x, y);
            bgr.push_back(uint8_t(c));
            bgr.push_back(uint8_t(c >> 8));
            bgr.push_back(uint8_t(c >> 16));
        }
    TTexPixels p;
    PixelsFromBGR(w, h, bgr.data(), p);
    return p;
}
inline TTexPixels plain(uint32_t rgb) {
    return picture(8, 8, [rgb](int, int) { return rgb; });
}

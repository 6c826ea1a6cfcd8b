#pragma once
// The texture cache: texture names of models and levels to OpenGL textures, decoded and
// uploaded once per name between two Clear calls. Pure black is the transparent colour.
#include "scene/u_FTL.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class TArxTree;
struct TBitmap;
struct TTreeNode;

// A picture in the form it is uploaded in: red, green, blue and, when it has a pure black
// pixel, alpha (0 exactly on pure black, else 255); rows from the top, without gaps.
struct TTexPixels {
    int Width = 0, Height = 0;
    bool HasBlack = false; // four bytes a pixel (RGBA), else three (RGB)
    std::vector<uint8_t> Bytes;
};

// A picture of three bytes a pixel (blue, green, red; rows from the top, without gaps) into
// the upload form.
void PixelsFromBGR(int Width, int Height, const uint8_t* BGR, TTexPixels& Pixels);
// A decoded picture in any of its formats into the upload form. The only buffer of the
// picture's size that it makes is Pixels.Bytes.
void BitmapToPixels(const TBitmap& Bitmap, TTexPixels& Pixels);

// The cache key: the name in upper case without its last extension (a "." after the last
// "\" and ":"). Blanks around the name stay.
std::string TextureKey(const std::string& Name);
// True when nothing but blanks and control characters is left of the name.
bool BlankTextureName(const std::string& Name);

class TTexProvider : public ITextureSource {
public:
    TTexProvider();
    ~TTexProvider() override;
    TTexProvider(const TTexProvider&) = delete;
    TTexProvider& operator=(const TTexProvider&) = delete;

    // The texture of a name, loaded on first use; 0 when there is none. A picture that does
    // not decode is remembered as 0 until the next Clear.
    uint32_t GetTexture(const std::string& Name) override;
    // Deletes every cached texture (with a context made current) and empties the list.
    void Clear();
    // Back to the start state (tests): Clear, no tree, the standard decoder.
    void Reset();

    TArxTree* FTree = nullptr; // where texture entries are looked up (not owned)
    // Key -> texture, sorted by key.
    std::vector<std::pair<std::string, uint32_t>> FList;
    // Decodes a found entry; raises when the picture does not decode.
    std::function<void(TTreeNode*, TTexPixels&)> FDecode;
    // Pictures decoded since the last Reset (tests count them).
    int FDecodeCount = 0;
};

extern TTexProvider TexProvider;

// The standard decoder: the entry's bytes (decompressed), decoded as JPEG, TGA or BMP as the
// found entry's own extension says; an empty picture counts as one that does not decode.
// The decoded bitmap is freed before it returns.
void DecodeTextureNode(TTreeNode* Node, TTexPixels& Pixels);
// Uploads a picture as a new mipmapped texture and leaves it bound; needs a current context.
// Its bytes go to OpenGL as they are, without a copy.
uint32_t CreateGLTexture(const TTexPixels& Pixels);

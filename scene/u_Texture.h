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

// A picture as three bytes a pixel (blue, green, red), rows from the top, without gaps.
struct TTexPixels {
    int Width = 0, Height = 0;
    std::vector<uint8_t> BGR;
};

// A decoded picture in any of its formats as three bytes a pixel.
void BitmapToPixels(const TBitmap& Bitmap, TTexPixels& Pixels);

// The cache key: the name in upper case without its last extension (a "." after the last
// "\" and ":"). Blanks around the name stay.
std::string TextureKey(const std::string& Name);
// True when nothing but blanks and control characters is left of the name.
bool BlankTextureName(const std::string& Name);
// The bytes to upload: RGBA with alpha 0 exactly on pure black pixels when the picture has
// one (the result is then true), else RGB. Rows stay in picture order.
bool MakeTextureBuffer(const TTexPixels& Pixels, std::vector<uint8_t>& Out);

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
void DecodeTextureNode(TTreeNode* Node, TTexPixels& Pixels);
// Uploads a picture as a new mipmapped texture and leaves it bound; needs a current context.
uint32_t CreateGLTexture(const TTexPixels& Pixels);

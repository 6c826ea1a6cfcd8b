// The texture cache's lookups and its OpenGL uploads.
#include "scene/u_OglState.h"
#include "scene/u_Texture.h"

#include "archive/u_PakPicture.h"
#include "archive/u_PakTree.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <exception>

// A name goes through FindFileNode, FDecode and CreateGLTexture, and the resulting number, or 0
// after a failure, stays in FList until Clear.
TTexProvider TexProvider;

TTexProvider::TTexProvider() : FDecode(DecodeTextureNode) {
    TextureSource = this;
}

// TextureSource is reset only while it still points here, so a source installed later stays in
// place.
TTexProvider::~TTexProvider() {
    Clear();
    if (TextureSource == this) TextureSource = nullptr;
}

uint32_t TTexProvider::GetTexture(const std::string& Name) {
    if (BlankTextureName(Name)) return 0;
    const std::string key = TextureKey(Name);
    // The position found serves both as the hit test and as the insertion point further down,
    // which keeps FList sorted; FDecode must therefore not change FList.
    auto it = std::lower_bound(FList.begin(), FList.end(), key,
                               [](const auto& e, const std::string& k) { return e.first < k; });
    if (it != FList.end() && it->first == key) return it->second;
    // A missing tree or entry is not cached, so the next call searches again.
    if (!FTree) return 0;
    TTreeNode* node = FindFileNode(*FTree, Name);
    if (!node) return 0;
    uint32_t texture = 0;
    try {
        TTexPixels pixels;
        FDecode(node, pixels);
        ++FDecodeCount;
        if (MakeGLCurrent()) {
            texture = CreateGLTexture(pixels);
            glFlush(); // the other contexts of the share group see it whole
        }
    } catch (const std::exception&) {
        texture = 0; // remembered until the next Clear, so drawing does not retry every frame
    }
    FList.insert(it, {key, texture});
    return texture;
}

void TTexProvider::Clear() {
    if (!FList.empty() && MakeGLCurrent())
        for (const auto& e : FList)
            if (e.second) {
                GLuint t = e.second;
                glDeleteTextures(1, &t);
            }
    FList.clear();
    // OpenGL may hand out a deleted number again, so the remembered one must not outlive the
    // textures.
    LastTexture = NoLastTexture;
}

void TTexProvider::Reset() {
    Clear();
    FTree = nullptr;
    FDecode = DecodeTextureNode;
    FDecodeCount = 0;
}

void DecodeTextureNode(TTreeNode* Node, TTexPixels& Pixels) {
    std::string ext = ExtractExt(Node->Text);
    for (char& c : ext)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    // Any extension other than these two, or none, is read as BMP.
    std::unique_ptr<TBitmap> bitmap = ext == ".JPG"   ? LoadJpegNode(Node)
                                      : ext == ".TGA" ? LoadTgaNode(Node)
                                                      : LoadBmpNode(Node);
    if (!bitmap || bitmap->Empty()) throw EFormatError("Empty picture");
    BitmapToPixels(*bitmap, Pixels);
}

uint32_t CreateGLTexture(const TTexPixels& Pixels) {
    const bool hasBlack = Pixels.HasBlack;
    const size_t n = size_t(std::max(Pixels.Width, 0)) * size_t(std::max(Pixels.Height, 0));
    // Checked before a texture is generated, so a throw leaves none behind. With black, 2 x 2
    // pixels need 16 bytes: 16 / 4 = 4 passes, 15 / 4 = 3 throws.
    if (Pixels.Width < 0 || Pixels.Height < 0 || Pixels.Bytes.size() / (hasBlack ? 4 : 3) < n)
        throw EFormatError("Picture data shorter than its size");
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    LastTexture = NoLastTexture;
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    // RGB rows have no padding: at width 3 a row is 9 bytes, and an alignment of 4 would step 12
    // and skew the picture.
    glPixelStorei(GL_UNPACK_ALIGNMENT, hasBlack ? 4 : 1);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    const GLenum format = hasBlack ? GL_RGBA : GL_RGB;
    // A zero width or height passes the size check and yields a texture without an image.
    if (Pixels.Width > 0 && Pixels.Height > 0)
        gluBuild2DMipmaps(GL_TEXTURE_2D, GLint(format), Pixels.Width, Pixels.Height, format,
                          GL_UNSIGNED_BYTE, Pixels.Bytes.data());
    return t;
}

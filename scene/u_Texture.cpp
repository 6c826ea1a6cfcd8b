#include "scene/u_Texture.h"

#include "archive/u_PakPicture.h"

#include <cstring>

std::string TextureKey(const std::string& Name) {
    std::string key = Name;
    for (char& c : key)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    const size_t dot = key.rfind('.');
    const size_t sep = key.find_last_of("\\:");
    if (dot != std::string::npos && (sep == std::string::npos || dot > sep)) key.resize(dot);
    return key;
}

bool BlankTextureName(const std::string& Name) {
    for (char c : Name)
        if (static_cast<unsigned char>(c) > ' ') return false;
    return true;
}

namespace {

// Fills Pixels from Rows, which writes one row of blue, green, red (Width * 3 bytes) into
// its buffer: a first pass looks for pure black (and stops at the first), the second writes
// the upload form into the one buffer of the picture's size.
template <class F> void fillPixels(int Width, int Height, TTexPixels& P, F Rows) {
    P.Width = Width > 0 && Height > 0 ? Width : 0;
    P.Height = P.Width ? Height : 0;
    P.HasBlack = false;
    P.Bytes = std::vector<uint8_t>();
    const size_t w = size_t(P.Width);
    std::vector<uint8_t> row(w * 3);
    for (int y = 0; y < P.Height && !P.HasBlack; ++y) {
        Rows(y, row.data());
        for (size_t x = 0; x < w && !P.HasBlack; ++x)
            P.HasBlack = (row[x * 3] | row[x * 3 + 1] | row[x * 3 + 2]) == 0;
    }
    const size_t channels = P.HasBlack ? 4 : 3;
    P.Bytes.resize(w * size_t(P.Height) * channels);
    uint8_t* d = P.Bytes.data();
    for (int y = 0; y < P.Height; ++y) {
        Rows(y, row.data());
        const uint8_t* s = row.data();
        if (P.HasBlack)
            for (size_t x = 0; x < w; ++x, s += 3, d += 4) {
                d[0] = s[2], d[1] = s[1], d[2] = s[0];
                d[3] = (s[0] | s[1] | s[2]) ? 255 : 0;
            }
        else
            for (size_t x = 0; x < w; ++x, s += 3, d += 3) d[0] = s[2], d[1] = s[1], d[2] = s[0];
    }
}

} // namespace

void PixelsFromBGR(int Width, int Height, const uint8_t* BGR, TTexPixels& Pixels) {
    fillPixels(Width, Height, Pixels, [&](int y, uint8_t* row) {
        const size_t bytes = size_t(Width) * 3;
        std::memcpy(row, BGR + size_t(y) * bytes, bytes);
    });
}

void BitmapToPixels(const TBitmap& B, TTexPixels& P) {
    const int w = B.Empty() ? 0 : B.Width;
    const int bpp = B.BitsPerPixel;
    // Whole rows present: palette and 24-bit rows are read directly, anything else (and a
    // bitmap whose fields do not match its bytes) pixel by pixel, which checks each read.
    const size_t rowBytes = (size_t(w) * size_t(bpp > 0 ? bpp : 0) + 7) / 8;
    const bool whole = w > 0 && B.Stride >= rowBytes &&
                       B.Pixels.size() / (B.Stride ? B.Stride : 1) >= size_t(B.Height);
    const bool indexed = whole && (bpp == 1 || bpp == 4 || bpp == 8);
    uint8_t palette[256 * 3] = {};
    if (indexed)
        for (size_t i = 0; i < B.Palette.size() && i < (size_t(1) << bpp); ++i) {
            palette[i * 3] = B.Palette[i].Blue;
            palette[i * 3 + 1] = B.Palette[i].Green;
            palette[i * 3 + 2] = B.Palette[i].Red;
        }
    fillPixels(w, B.Height, P, [&](int y, uint8_t* d) {
        if (whole && bpp == 24) {
            std::memcpy(d, B.ScanLine(y), size_t(w) * 3);
            return;
        }
        if (indexed) {
            const uint8_t* s = B.ScanLine(y);
            const int mask = (1 << bpp) - 1;
            for (int x = 0; x < w; ++x, d += 3) {
                const size_t bit = size_t(x) * size_t(bpp);
                const unsigned i = (s[bit / 8] >> (8 - bpp - int(bit % 8))) & unsigned(mask);
                std::memcpy(d, palette + i * 3, 3);
            }
            return;
        }
        for (int x = 0; x < w; ++x, d += 3) {
            const TBgraQuad q = B.PixelColor(x, y);
            d[0] = q.Blue, d[1] = q.Green, d[2] = q.Red;
        }
    });
}

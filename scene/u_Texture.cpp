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

bool MakeTextureBuffer(const TTexPixels& P, std::vector<uint8_t>& Out) {
    const size_t n = size_t(P.Width) * size_t(P.Height);
    if (P.Width < 0 || P.Height < 0 || P.BGR.size() / 3 < n)
        throw EFormatError("Picture data shorter than its size");
    const uint8_t* s = P.BGR.data();
    bool hasBlack = false;
    for (size_t i = 0; i < n && !hasBlack; ++i)
        hasBlack = s[i * 3] == 0 && s[i * 3 + 1] == 0 && s[i * 3 + 2] == 0;
    Out.resize(n * (hasBlack ? 4 : 3));
    uint8_t* d = Out.data();
    for (size_t i = 0; i < n; ++i, s += 3) {
        *d++ = s[2];
        *d++ = s[1];
        *d++ = s[0];
        if (hasBlack) *d++ = (s[0] | s[1] | s[2]) ? 255 : 0;
    }
    return hasBlack;
}

void BitmapToPixels(const TBitmap& B, TTexPixels& P) {
    P.Width = B.Empty() ? 0 : B.Width;
    P.Height = B.Empty() ? 0 : B.Height;
    P.BGR.resize(size_t(P.Width) * size_t(P.Height) * 3);
    const size_t row = size_t(P.Width) * 3;
    const bool whole = B.BitsPerPixel == 24 && B.Stride >= row &&
                       B.Pixels.size() / (B.Stride ? B.Stride : 1) >= size_t(P.Height);
    for (int y = 0; y < P.Height; ++y) {
        uint8_t* d = P.BGR.data() + size_t(y) * row;
        if (whole) {
            std::memcpy(d, B.ScanLine(y), row);
            continue;
        }
        for (int x = 0; x < P.Width; ++x, d += 3) {
            const TBgraQuad q = B.PixelColor(x, y);
            d[0] = q.Blue, d[1] = q.Green, d[2] = q.Red;
        }
    }
}

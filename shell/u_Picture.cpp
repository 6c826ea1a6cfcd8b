#include "shell/u_Picture.h"

#include <stdexcept>
#include <string>

int PictureRowBytes(int Width, int BitsPerPixel) {
    if (Width <= 0) return 0;
    switch (BitsPerPixel) {
    case 32:
        return 4 * Width;
    case 24:
        return 3 * Width;
    case 16:
    case 15:
        return 2 * Width;
    case 8:
        return Width;
    case 4:
    case 1:
        return int((int64_t(Width) * BitsPerPixel + 7) / 8);
    default:
        throw std::runtime_error("Unsupported pixel format: " + std::to_string(BitsPerPixel) +
                                 " bits a pixel");
    }
}

void CheckPicture(const TPicture& P) {
    if (P.Empty()) return;
    if (P.Width > 16384 || P.Height > 16384) throw std::runtime_error("Picture too large");
    const int row = PictureRowBytes(P.Width, P.BitsPerPixel);
    if (P.Stride < row ||
        uint64_t(P.Stride) * uint64_t(P.Height - 1) + uint64_t(row) > uint64_t(P.Bits.size()))
        throw std::runtime_error("Picture data is shorter than its size");
}

void ApplyNegative(TPicture& P) {
    CheckPicture(P);
    if (P.Empty()) return;
    const int row = PictureRowBytes(P.Width, P.BitsPerPixel);
    for (int y = 0; y < P.Height; ++y) {
        uint8_t* p = P.Bits.data() + size_t(y) * size_t(P.Stride);
        for (int x = 0; x < row; ++x) p[x] = uint8_t(~p[x]);
    }
}

namespace {
inline uint32_t expand5(uint32_t v) {
    return (v << 3) | (v >> 2);
}
inline uint32_t expand6(uint32_t v) {
    return (v << 2) | (v >> 4);
}
} // namespace

QImage PictureToImage(const TPicture& P) {
    CheckPicture(P);
    if (P.Empty()) return QImage();
    QImage img(P.Width, P.Height, QImage::Format_RGB32);
    if (img.isNull()) throw std::runtime_error("Out of memory for the picture");
    const int bpp = P.BitsPerPixel;
    auto colour = [&P](uint32_t index) -> uint32_t {
        return index < P.Palette.size() ? (P.Palette[index] | 0xFF000000u) : 0xFF000000u;
    };
    for (int y = 0; y < P.Height; ++y) {
        const uint8_t* s = P.Bits.data() + size_t(y) * size_t(P.Stride);
        auto* d = reinterpret_cast<uint32_t*>(img.scanLine(y));
        const int w = P.Width;
        switch (bpp) {
        case 32:
            for (int x = 0; x < w; ++x, s += 4)
                d[x] = 0xFF000000u | uint32_t(s[2]) << 16 | uint32_t(s[1]) << 8 | s[0];
            break;
        case 24:
            for (int x = 0; x < w; ++x, s += 3)
                d[x] = 0xFF000000u | uint32_t(s[2]) << 16 | uint32_t(s[1]) << 8 | s[0];
            break;
        case 16:
            for (int x = 0; x < w; ++x, s += 2) {
                const uint32_t v = uint32_t(s[0]) | uint32_t(s[1]) << 8;
                d[x] = 0xFF000000u | expand5(v >> 11) << 16 | expand6((v >> 5) & 63) << 8 |
                       expand5(v & 31);
            }
            break;
        case 15:
            for (int x = 0; x < w; ++x, s += 2) {
                const uint32_t v = uint32_t(s[0]) | uint32_t(s[1]) << 8;
                d[x] = 0xFF000000u | expand5((v >> 10) & 31) << 16 | expand5((v >> 5) & 31) << 8 |
                       expand5(v & 31);
            }
            break;
        case 8:
            for (int x = 0; x < w; ++x) d[x] = colour(s[x]);
            break;
        case 4:
            for (int x = 0; x < w; ++x) d[x] = colour((s[x >> 1] >> ((x & 1) ? 0 : 4)) & 15);
            break;
        case 1:
            for (int x = 0; x < w; ++x) d[x] = colour((s[x >> 3] >> (7 - (x & 7))) & 1);
            break;
        }
    }
    return img;
}

QImage KeyOutBlack(const QImage& Opaque) {
    if (Opaque.isNull()) return QImage();
    QImage src = Opaque.format() == QImage::Format_RGB32
                     ? Opaque
                     : Opaque.convertToFormat(QImage::Format_RGB32);
    QImage out(src.width(), src.height(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < src.height(); ++y) {
        const auto* s = reinterpret_cast<const uint32_t*>(src.constScanLine(y));
        auto* d = reinterpret_cast<uint32_t*>(out.scanLine(y));
        for (int x = 0; x < src.width(); ++x) d[x] = (s[x] & 0xFFFFFFu) ? s[x] | 0xFF000000u : 0;
    }
    return out;
}

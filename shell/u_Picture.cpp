/*
 * Turns a decoded TBitmap into 32-bit images for the screen and inverts its bytes in place.
 * ApplyNegative and PictureToImage both begin with CheckPicture, because their row pointers rely
 * on the bounds it proves. PictureToImage hands 24-bit rows to Qt and decodes the other depths
 * itself, through a palette, a 16-bit table or channel masks. KeyOutBlack is a second step that
 * works on a finished image, not on the bitmap. Bad sizes, unknown depths and failed allocations
 * raise std::runtime_error, while an empty picture gives a null image.
 */
#include "shell/u_Picture.h"

#include <bit>
#include <stdexcept>
#include <string>

// The width is tested first, so a zero or negative width gives 0 even for a depth that would
// otherwise throw.
size_t PictureRowBytes(int Width, int BitsPerPixel) {
    if (Width <= 0) return 0;
    const size_t w = size_t(Width);
    switch (BitsPerPixel) {
    case 32:
        return 4 * w;
    case 24:
        return 3 * w;
    case 16:
        return 2 * w;
    case 8:
        return w;
    case 4:
    case 1:
        // Rounds up to whole bytes: 9 pixels of 1 bit need (9 + 7) / 8 = 2, and 5 pixels of 4 bits
        // need (20 + 7) / 8 = 3.
        return (w * size_t(BitsPerPixel) + 7) / 8;
    default:
        throw std::runtime_error("Unsupported pixel format: " + std::to_string(BitsPerPixel) +
                                 " bits a pixel");
    }
}

void CheckPicture(const TBitmap& P) {
    if (P.Empty()) return;
    if (P.Width > 16384 || P.Height > 16384) throw std::runtime_error("Picture too large");
    const size_t row = PictureRowBytes(P.Width, P.BitsPerPixel);
    // The last row may lack its padding. Two rows of 3 pixels at 24 bits with a stride of 12 need
    // 12 + 9 = 21 bytes, not 24.
    if (P.Stride < row || P.Stride * size_t(P.Height - 1) + row > P.Pixels.size())
        throw std::runtime_error("Picture data is shorter than its size");
}

void ApplyNegative(TBitmap& P) {
    CheckPicture(P);
    if (P.Empty()) return;
    const size_t row = PictureRowBytes(P.Width, P.BitsPerPixel);
    for (int y = 0; y < P.Height; ++y) {
        uint8_t* p = P.Pixels.data() + size_t(y) * P.Stride;
        for (size_t x = 0; x < row; ++x) p[x] = uint8_t(~p[x]);
    }
}

namespace {
// One colour channel of a pixel value, scaled to 8 bits.
struct TChannel {
    uint32_t Mask = 0;
    int Shift = 0;
    int Bits = 0;
    // A mask of 0x03E0 gives Shift 5 and Bits 5. A zero mask leaves Bits at 0, which makes the
    // channel read as 0.
    explicit TChannel(uint32_t mask) : Mask(mask) {
        if (!mask) return;
        Shift = std::countr_zero(mask);
        Bits = std::popcount(mask);
    }
    uint32_t operator()(uint32_t v) const {
        if (!Bits) return 0;
        const uint32_t c = (v & Mask) >> Shift;
        // Wide channels keep their top 8 bits: 1023 in 10 bits becomes 1023 >> 2 = 255.
        if (Bits >= 8) return c >> (Bits - 8);
        const uint32_t max = (1u << Bits) - 1;
        // Scales with rounding so that full intensity reaches 255. In 5 bits, 31 gives 7920 / 31 =
        // 255 and 16 gives 4095 / 31 = 132.
        return (c * 255 + max / 2) / max;
    }
};

uint32_t rgb(uint32_t v, const TChannel& r, const TChannel& g, const TChannel& b) {
    return 0xFF000000u | r(v) << 16 | g(v) << 8 | b(v);
}

QImage newImage(int Width, int Height, QImage::Format Format) {
    return QImage(Width, Height, Format);
}
} // namespace

QImage (*NewPictureImage)(int Width, int Height, QImage::Format Format) = newImage;

QImage PictureToImage(const TBitmap& P) {
    CheckPicture(P);
    if (P.Empty()) return QImage();
    // This path does not go through NewPictureImage. A larger stride falls through to the 24-bit
    // loop below.
    if (P.BitsPerPixel == 24 && P.Stride <= size_t(INT32_MAX)) {
        // Qt's own (vectorised) conversion of blue, green, red rows.
        const QImage rows(P.Pixels.data(), P.Width, P.Height, qsizetype(P.Stride),
                          QImage::Format_BGR888);
        // The wrapper only borrows P.Pixels; converting to another format allocates new pixels, so
        // the result may outlive P.
        QImage img = rows.convertToFormat(QImage::Format_RGB32);
        if (img.isNull()) throw std::runtime_error("Out of memory for the picture");
        return img;
    }
    QImage img = NewPictureImage(P.Width, P.Height, QImage::Format_RGB32);
    if (img.isNull()) throw std::runtime_error("Out of memory for the picture");
    const int w = P.Width;
    // Sized for every index the depth can hold and preset to opaque black, so an index beyond a
    // short P.Palette gives black instead of reading out of range.
    std::vector<uint32_t> palette(size_t(1) << (P.BitsPerPixel <= 8 ? P.BitsPerPixel : 0),
                                  0xFF000000u);
    if (P.BitsPerPixel <= 8)
        for (size_t i = 0; i < palette.size() && i < P.Palette.size(); ++i) {
            const TBgraQuad& q = P.Palette[i];
            palette[i] = 0xFF000000u | uint32_t(q.Red) << 16 | uint32_t(q.Green) << 8 | q.Blue;
        }
    // The defaults apply only when all three masks are zero; if just one is set, the others stay
    // zero and their channels come out as 0.
    const bool noMasks = !P.RedMask && !P.GreenMask && !P.BlueMask;
    uint32_t rm = P.RedMask, gm = P.GreenMask, bm = P.BlueMask;
    if (noMasks && P.BitsPerPixel == 16) rm = 0x7C00, gm = 0x03E0, bm = 0x001F;
    if (noMasks && P.BitsPerPixel == 32) rm = 0xFF0000, gm = 0xFF00, bm = 0xFF;
    const TChannel r(rm), g(gm), b(bm);
    std::vector<uint32_t> lut16;
    // Each of the 65536 values is scaled once here, which leaves a single lookup per pixel below.
    if (P.BitsPerPixel == 16) {
        lut16.resize(65536);
        for (uint32_t v = 0; v < 65536; ++v) lut16[v] = rgb(v, r, g, b);
    }
    // These masks already match the layout of RGB32, so only the alpha byte has to be forced.
    const bool plain32 = rm == 0xFF0000 && gm == 0xFF00 && bm == 0xFF;

    for (int y = 0; y < P.Height; ++y) {
        const uint8_t* s = P.Pixels.data() + size_t(y) * P.Stride;
        auto* d = reinterpret_cast<uint32_t*>(img.scanLine(y));
        switch (P.BitsPerPixel) {
        case 32:
            for (int x = 0; x < w; ++x, s += 4) {
                const uint32_t v = uint32_t(s[0]) | uint32_t(s[1]) << 8 | uint32_t(s[2]) << 16 |
                                   uint32_t(s[3]) << 24;
                d[x] = plain32 ? (v | 0xFF000000u) : rgb(v, r, g, b);
            }
            break;
        case 24:
            for (int x = 0; x < w; ++x, s += 3)
                d[x] = 0xFF000000u | uint32_t(s[2]) << 16 | uint32_t(s[1]) << 8 | s[0];
            break;
        case 16:
            for (int x = 0; x < w; ++x, s += 2) d[x] = lut16[uint32_t(s[0]) | uint32_t(s[1]) << 8];
            break;
        case 8:
            for (int x = 0; x < w; ++x) d[x] = palette[s[x]];
            break;
        case 4:
            // The high half of a byte is the left pixel: 0x3A gives index 3, then 10.
            for (int x = 0; x < w; ++x) d[x] = palette[(s[x >> 1] >> ((x & 1) ? 0 : 4)) & 15];
            break;
        case 1:
            // The top bit is the leftmost pixel: x = 10 reads byte 1, shifted right by 5.
            for (int x = 0; x < w; ++x) d[x] = palette[(s[x >> 3] >> (7 - (x & 7))) & 1];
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
    QImage out = NewPictureImage(Opaque.width(), Opaque.height(),
                                 QImage::Format_ARGB32_Premultiplied);
    if (src.isNull() || out.isNull()) throw std::runtime_error("Out of memory for the picture");
    for (int y = 0; y < src.height(); ++y) {
        const auto* s = reinterpret_cast<const uint32_t*>(src.constScanLine(y));
        auto* d = reinterpret_cast<uint32_t*>(out.scanLine(y));
        // Only exact black is keyed out; 0x010101 stays opaque. Alpha is either 0 or 255, so the
        // colours need no multiplying to be valid premultiplied values.
        for (int x = 0; x < src.width(); ++x) d[x] = (s[x] & 0xFFFFFFu) ? s[x] | 0xFF000000u : 0;
    }
    return out;
}

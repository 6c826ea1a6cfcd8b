#pragma once
// The picture the Image page shows, in the decoded bitmap's own pixel format, and its
// forms for the screen.
#include <QImage>
#include <cstddef>
#include <cstdint>
#include <vector>

struct TPictureQuad {
    uint8_t Blue = 0, Green = 0, Red = 0, Alpha = 0;
};

// Rows run top-down; 1, 4 and 8 bits are palette indices (leftmost pixel in the high
// bits); 16 and 32 bits are little-endian values whose channels the masks give (all zero:
// 5-5-5, or blue, green, red, alpha bytes); 24 bits are blue, green, red.
struct TPicture {
    int Width = 0;
    int Height = 0;
    int BitsPerPixel = 0;
    size_t Stride = 0;
    std::vector<TPictureQuad> Palette;
    uint32_t RedMask = 0, GreenMask = 0, BlueMask = 0, AlphaMask = 0;
    std::vector<uint8_t> Pixels;
    bool Empty() const { return Width <= 0 || Height <= 0; }
};

// The bytes of a row's pixel data: 4w, 3w, 2w, w, or the packed bytes w * bits / 8 rounded
// up for 4 and 1 bits.
size_t PictureRowBytes(int Width, int BitsPerPixel);
// Raises std::runtime_error when the fields do not describe the bytes present.
void CheckPicture(const TPicture& P);
// The negative rule: every byte of every row's pixel data is complemented (palette
// indices, not colours, for 8, 4 and 1 bits); the padding of a row is left alone.
void ApplyNegative(TPicture& P);
// The picture as opaque 32-bit pixels (alpha ignored).
QImage PictureToImage(const TPicture& P);
// The same with black pixels (the transparent colour) fully transparent.
QImage KeyOutBlack(const QImage& Opaque);

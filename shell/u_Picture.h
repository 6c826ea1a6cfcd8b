#pragma once
// The picture the Image page shows, in the decoded bitmap's own pixel format, and its
// forms for the screen.
#include <QImage>
#include <cstdint>
#include <vector>

struct TPicture {
    int Width = 0;
    int Height = 0;
    int BitsPerPixel = 0;          // 32, 24, 16 (5-6-5), 15 (5-5-5), 8, 4 or 1
    int Stride = 0;                // bytes from one row to the next
    std::vector<uint32_t> Palette; // 0xAARRGGBB (B, G, R, A in memory) for 8, 4 and 1 bits
    std::vector<uint8_t> Bits;     // rows top-down
    bool Empty() const { return Width <= 0 || Height <= 0; }
};

// The bytes of a row's pixel data: 4w, 3w, 2w (16 and 15 bits), w, or the packed bytes
// w * bits / 8 rounded up for 4 and 1 bits.
int PictureRowBytes(int Width, int BitsPerPixel);
// Raises std::runtime_error when the fields do not describe the bytes present.
void CheckPicture(const TPicture& P);
// The negative rule: every byte of every row's pixel data is complemented (palette
// indices, not colours, for 8, 4 and 1 bits); the padding of a row is left alone.
void ApplyNegative(TPicture& P);
// The picture as opaque 32-bit pixels (alpha ignored).
QImage PictureToImage(const TPicture& P);
// The same with black pixels (the transparent colour) fully transparent.
QImage KeyOutBlack(const QImage& Opaque);

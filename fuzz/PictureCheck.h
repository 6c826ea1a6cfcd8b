#pragma once
// What the picture fuzz targets check of every decoded bitmap: its size agrees with its
// rows, and its corners and middle can be read.
#include "archive/u_PakPicture.h"

#include <cstdint>
#include <cstdlib>
#include <utility>

inline void CheckBitmap(const TBitmap& Bitmap) {
    if (Bitmap.Empty()) return;
    if (Bitmap.Pixels.size() != Bitmap.Stride * size_t(Bitmap.Height)) std::abort();
    const int w = Bitmap.Width, h = Bitmap.Height;
    volatile uint8_t sink = 0;
    const std::pair<int, int> points[] = {{0, 0}, {w - 1, h - 1}, {w / 2, h / 2}};
    for (auto [x, y] : points) sink = sink + Bitmap.PixelColor(x, y).Red;
}

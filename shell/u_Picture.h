#pragma once
// The picture the Image page shows, in the decoded bitmap's own pixel format, and its
// forms for the screen.
#include "archive/u_PakPicture.h"

#include <QImage>
#include <cstddef>
#include <cstdint>
#include <vector>

// The bytes of a row's pixel data: 4w, 3w, 2w, w, or the packed bytes w * bits / 8 rounded
// up for 4 and 1 bits.
size_t PictureRowBytes(int Width, int BitsPerPixel);
// Raises std::runtime_error when the fields do not describe the bytes present.
void CheckPicture(const TBitmap& P);
// The negative rule: every byte of every row's pixel data is complemented (palette
// indices, not colours, for 8, 4 and 1 bits); the padding of a row is left alone.
void ApplyNegative(TBitmap& P);
// Makes the images that the conversions below fill: a null image when memory is short.
// Tests put one in place that fails.
extern QImage (*NewPictureImage)(int Width, int Height, QImage::Format Format);
// The picture as opaque 32-bit pixels (alpha ignored). Raises std::runtime_error when the
// image cannot be allocated.
QImage PictureToImage(const TBitmap& P);
// The same with black pixels (the transparent colour) fully transparent; raises as
// PictureToImage does.
QImage KeyOutBlack(const QImage& Opaque);

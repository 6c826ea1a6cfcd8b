#pragma once
// Picture decoding: JPG, BMP and TGA entries into one bitmap type.
#include "archive/u_Stream.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

// The largest width and height a decoder accepts.
constexpr int MaxPictureSide = 16384;

using TPixelBytes = std::vector<uint8_t, TDefaultInitAllocator<uint8_t>>;

// One palette entry or one colour, in the byte order of a BMP palette.
struct TBgraQuad {
    uint8_t Blue = 0;
    uint8_t Green = 0;
    uint8_t Red = 0;
    uint8_t Alpha = 0;
    friend bool operator==(const TBgraQuad&, const TBgraQuad&) = default;
};

// A decoded picture. Rows run top-down (row 0 is the top row); each row is Stride bytes,
// padded to a multiple of 4. Pixels are kept in their stored format:
// - 1, 4, 8 bits: palette indices, the leftmost pixel in the high bits of a byte;
// - 16 and 32 bits: little-endian values whose channels the masks give;
// - 24 bits: blue, green, red.
struct TBitmap {
    int Width = 0;
    int Height = 0;
    int BitsPerPixel = 0;
    size_t Stride = 0;
    // For 1, 4 and 8 bits: exactly 2^BitsPerPixel entries (missing ones are black). The
    // fourth byte of an entry is kept as stored; it is no alpha.
    std::vector<TBgraQuad> Palette;
    // For 16 and 32 bits: where each channel sits in a pixel value; AlphaMask 0 means
    // opaque. Zero for the other depths.
    uint32_t RedMask = 0;
    uint32_t GreenMask = 0;
    uint32_t BlueMask = 0;
    uint32_t AlphaMask = 0;
    TPixelBytes Pixels; // Height * Stride bytes

    bool Empty() const { return Width <= 0 || Height <= 0; }
    // Bytes per row for a width and depth: whole 32-bit words.
    static size_t RowStride(int Width, int BitsPerPixel) {
        return (size_t(Width) * size_t(BitsPerPixel) + 31) / 32 * 4;
    }
    // Sets the size and depth and allocates zeroed rows; the palette and masks are left
    // alone. Raises EFormatError for a side over MaxPictureSide or a negative one, or a
    // depth other than 1, 4, 8, 16, 24, 32.
    void Allocate(int AWidth, int AHeight, int ABitsPerPixel);
    uint8_t* ScanLine(int Row) { return Pixels.data() + size_t(Row) * Stride; }
    const uint8_t* ScanLine(int Row) const { return Pixels.data() + size_t(Row) * Stride; }
    // The colour of one pixel, whatever the format (alpha 255 where the format has none).
    // For previews and tests, not for bulk conversion. Out of range gives all zero.
    TBgraQuad PixelColor(int X, int Y) const;
};

// JPEG through libjpeg: 24 bits a pixel (blue, green, red) whatever the file's colour space
// (grey and CMYK are converted). Raises EFormatError with libjpeg's message for data that
// is not a JPEG it can decode.
std::unique_ptr<TBitmap> DecodeJpeg(const uint8_t* Data, size_t Size);
// BMP in the file's own pixel format. Empty data gives an empty bitmap; data that is not a
// BMP this reader takes raises EFormatError("Bitmap image is not valid").
std::unique_ptr<TBitmap> DecodeBmp(const uint8_t* Data, size_t Size);
// Uncompressed (type 2) and run-length encoded (type 10) true-colour TGA of 16, 24 or 32
// bits into 32 bits a pixel (blue, green, red, alpha). Never raises: a header it does not
// take leaves Bitmap unchanged, and a truncated run-length picture is decoded as far as its
// data goes (the rest stays zero).
void DecodeTga(const uint8_t* Data, size_t Size, TBitmap& Bitmap);
// The same into a new bitmap, empty (0 x 0) when the header is not taken.
std::unique_ptr<TBitmap> DecodeTga(const uint8_t* Data, size_t Size);

inline std::unique_ptr<TBitmap> DecodeJpeg(const TMemoryStream& S) {
    return DecodeJpeg(S.Memory(), size_t(S.Size()));
}
inline std::unique_ptr<TBitmap> DecodeBmp(const TMemoryStream& S) {
    return DecodeBmp(S.Memory(), size_t(S.Size()));
}
inline std::unique_ptr<TBitmap> DecodeTga(const TMemoryStream& S) {
    return DecodeTga(S.Memory(), size_t(S.Size()));
}

// Picture entries of the archive tree, read through the entry reader and decoded.
struct TTreeNode;

// Reads the node's entry, decompressed, and decodes it. A none or folder node gives empty
// data: an empty bitmap for BMP and TGA, EFormatError for JPEG.
std::unique_ptr<TBitmap> LoadJpegNode(TTreeNode* Node);
std::unique_ptr<TBitmap> LoadBmpNode(TTreeNode* Node);
std::unique_ptr<TBitmap> LoadTgaNode(TTreeNode* Node);

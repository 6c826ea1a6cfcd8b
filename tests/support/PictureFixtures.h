#pragma once
// Writers of BMP, TGA and JPEG files, for tests, fuzz seeds and sample game folders.
#include "archive/u_PakPicture.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using TBytes = std::vector<uint8_t>;

// A bitmap of the given depth (1, 4, 8, 16, 24 or 32) whose neighbouring pixels differ.
// Indexed depths get a full palette of distinct colours; 16 bits use the 5-5-5 layout, or
// 5-6-5 when Rgb565; 32 bits hold blue, green, red and a varying alpha (AlphaMask set).
// The channel masks of 16-bit (5-5-5, or 5-6-5) and 32-bit (A8R8G8B8) pixels.
void SetStandardMasks(TBitmap& B, bool Rgb565 = false);

TBitmap MakePatternBitmap(int Width, int Height, int BitsPerPixel, bool Rgb565 = false);

enum class TBmpHeader {
    Core, // BITMAPCOREHEADER, 12 bytes: 1, 4, 8 or 24 bits, 3-byte palette entries
    Info, // BITMAPINFOHEADER, 40 bytes
    V4,   // BITMAPV4HEADER, 108 bytes
    V5,   // BITMAPV5HEADER, 124 bytes
};

struct TBmpOptions {
    TBmpHeader Header = TBmpHeader::Info;
    bool TopDown = false; // negative height, rows stored from the top
    // 16 and 32 bits: BI_BITFIELDS with the bitmap's masks (a 40-byte header with an alpha
    // mask writes BI_ALPHABITFIELDS). Otherwise BI_RGB, which means 5-5-5 and B, G, R, x.
    bool Bitfields = false;
    bool Rle = false; // 8 bits: BI_RLE8; 4 bits: BI_RLE4 (bottom-up only)
};

// A BMP file holding the bitmap's stored pixels and palette as they are.
TBytes WriteBmp(const TBitmap& Bitmap, const TBmpOptions& Options = {});

struct TTgaOptions {
    int BitsPerPixel = 32;     // 16 (5-5-5 plus an alpha bit), 24 or 32
    bool Rle = false;          // image type 10 instead of 2
    bool RleAcrossRows = true; // run-length packets may run on into the next row
    bool TopFirst = false;     // descriptor bit 5: the first stored row is the top one
    std::string Id = {};       // the ID field (at most 255 bytes)
};

// A true-colour TGA of the bitmap's colours (TBitmap::PixelColor).
TBytes WriteTga(const TBitmap& Bitmap, const TTgaOptions& Options = {});

enum class TJpegColour {
    Rgb,  // YCbCr in the file
    Grey, // one component: the colours' luminance
    Cmyk, // Adobe CMYK, stored inverted as Photoshop writes it
};

struct TJpegOptions {
    int Quality = 90;
    TJpegColour Colour = TJpegColour::Rgb;
    bool Progressive = false;
    bool Arithmetic = false; // arithmetic instead of Huffman coding
};

// A JPEG file of the bitmap's colours, written by libjpeg.
TBytes WriteJpeg(const TBitmap& Bitmap, const TJpegOptions& Options = {});

// Little-endian patching, for damaged variants of a written file.
void PutU16(TBytes& Data, size_t Offset, uint16_t Value);
void PutU32(TBytes& Data, size_t Offset, uint32_t Value);

// A handful of small valid files of one format ("bmp", "tga" or "jpeg"), as fuzz seeds.
struct TNamedBytes {
    std::string Name;
    TBytes Data;
};
std::vector<TNamedBytes> PictureSeeds(const std::string& Format);

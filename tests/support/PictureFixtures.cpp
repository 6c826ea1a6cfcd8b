/*
 * Makes deterministic test pictures and encodes them as BMP, TGA and JPEG files in memory.
 * MakePatternBitmap computes the pixels from their coordinates alone, and the writers turn such a
 * bitmap into bytes: BMP copies the stored rows or run-length codes their indices, while TGA and
 * JPEG go through PixelColor and so accept a depth other than their own. The writers append to a
 * growing byte vector, so the order of the calls is the file layout. PictureSeeds combines both
 * halves into named sample files for one format.
 */
#include "tests/support/PictureFixtures.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include <jpeglib.h>

// ---------------------------------------------------------------------------------------
// Pattern bitmaps

void SetStandardMasks(TBitmap& B, bool Rgb565) {
    // 16-bit pictures get no alpha mask, and at 24 bits or fewer than 16 the masks are left as
    // they were.
    if (B.BitsPerPixel == 16) {
        B.RedMask = Rgb565 ? 0xF800 : 0x7C00;
        B.GreenMask = Rgb565 ? 0x07E0 : 0x03E0;
        B.BlueMask = 0x001F;
    } else if (B.BitsPerPixel == 32) {
        B.RedMask = 0x00FF0000;
        B.GreenMask = 0x0000FF00;
        B.BlueMask = 0x000000FF;
        B.AlphaMask = 0xFF000000;
    }
}

// The same arguments give the same pixels, so a test can rebuild the picture it expects. Rgb565
// matters at 16 bits only.
TBitmap MakePatternBitmap(int Width, int Height, int BitsPerPixel, bool Rgb565) {
    TBitmap b;
    b.Allocate(Width, Height, BitsPerPixel);
    if (BitsPerPixel <= 8) {
        const int n = 1 << BitsPerPixel;
        b.Palette.resize(size_t(n));
        for (int i = 0; i < n; ++i)
            b.Palette[size_t(i)] = {uint8_t(i * 37 + 5), uint8_t(255 - i * 11), uint8_t(i * 73 + 1),
                                    0};
    } else {
        SetStandardMasks(b, Rgb565);
    }
    for (int y = 0; y < Height; ++y) {
        uint8_t* row = b.ScanLine(y);
        for (int x = 0; x < Width; ++x) {
            // Neighbours differ in both directions, so swapped or shifted rows show up. At x = 1,
            // y = 0 this is 7 + 0 + 41 = 48.
            const unsigned v = unsigned(x * 7 + y * 13 + ((x ^ y) & 3) * 41);
            switch (BitsPerPixel) {
            case 1:
            case 4:
            case 8: {
                const unsigned index = (v + unsigned(x)) & ((1u << BitsPerPixel) - 1);
                const size_t bit = size_t(x) * size_t(BitsPerPixel);
                // The leftmost pixel takes the highest bits of its byte: at 4 bits, x = 0 shifts
                // by 4 and x = 1 by 0. The bits are ORed in, so the row has to start out zeroed.
                row[bit / 8] |= uint8_t(index << (8 - BitsPerPixel - bit % 8));
                break;
            }
            case 16: {
                // The unsigned product wraps and its middle bits are kept, which spreads small v
                // over all channels. With 555 the top bit belongs to no mask and is cleared.
                const uint16_t px = uint16_t((v * 2654435761u) >> 7) & (Rgb565 ? 0xFFFF : 0x7FFF);
                row[2 * x] = uint8_t(px);
                row[2 * x + 1] = uint8_t(px >> 8);
                break;
            }
            default: {
                // Each channel gets its own multiplier and offset, so mixed-up channels are
                // noticed: v = 48 gives the bytes 48, 204, 104 and, at 32 bits, 4.
                const int bytes = BitsPerPixel / 8;
                for (int c = 0; c < bytes; ++c)
                    row[x * bytes + c] = uint8_t(v * unsigned(c * 2 + 1) + unsigned(c * 60));
            }
            }
        }
    }
    return b;
}

// ---------------------------------------------------------------------------------------
// Byte output

namespace {

// Keeps the low 8 bits only; U16 and U32 build on this to write little-endian, so 0x1234 becomes
// 34 12.
void U8(TBytes& D, unsigned V) {
    D.push_back(uint8_t(V));
}
void U16(TBytes& D, unsigned V) {
    U8(D, V);
    U8(D, V >> 8);
}
void U32(TBytes& D, uint32_t V) {
    U16(D, V & 0xFFFF);
    U16(D, V >> 16);
}

// The inverse of the packing in MakePatternBitmap, for depths up to 8 bits.
unsigned IndexAt(const TBitmap& B, int X, int Y) {
    const size_t bit = size_t(X) * size_t(B.BitsPerPixel);
    return (B.ScanLine(Y)[bit / 8] >> (8 - B.BitsPerPixel - bit % 8)) &
           ((1u << B.BitsPerPixel) - 1);
}

// One row (bottom-up order is the caller's) in BI_RLE8 or BI_RLE4 codes, without the
// end-of-line code.
void EncodeRleRow(TBytes& D, const TBitmap& B, int Y) {
    const int w = B.Width;
    std::vector<unsigned> p(size_t(w), 0);
    for (int x = 0; x < w; ++x) p[size_t(x)] = IndexAt(B, x, Y);
    if (B.BitsPerPixel == 4) {
        // Runs of two alternating values cover everything.
        for (int x = 0; x < w;) {
            // Each code is a pixel count and a byte with two values, the first in the high half.
            // The row 3 5 3 5 7 becomes 04 35, 01 70: the odd pixel at the end pairs with 0, which
            // its count of 1 never draws.
            const unsigned a = p[size_t(x)], b = x + 1 < w ? p[size_t(x) + 1] : 0;
            int n = 1;
            while (x + n < w && n < 255 && p[size_t(x + n)] == ((n & 1) ? b : a)) ++n;
            U8(D, unsigned(n));
            U8(D, a << 4 | b);
            x += n;
        }
        return;
    }
    for (int x = 0; x < w;) {
        int run = 1;
        while (x + run < w && run < 255 && p[size_t(x + run)] == p[size_t(x)]) ++run;
        // Two equal pixels already pay off as a run, since count and value take two bytes.
        if (run >= 2) {
            U8(D, unsigned(run));
            U8(D, p[size_t(x)]);
            x += run;
            continue;
        }
        // Stops before a pixel that equals its successor, so that pair starts the next run. For 1
        // 2 3 4 4 the length is 3.
        int len = 1; // literal pixels up to the start of the next run
        while (x + len < w && len < 255 &&
               !(x + len + 1 < w && p[size_t(x + len)] == p[size_t(x + len + 1)]))
            ++len;
        // After a zero byte, 0, 1 and 2 are the codes for end of line, end of picture and a move,
        // so a literal block needs at least 3 pixels. Shorter ones are written as runs of one.
        if (len >= 3) {
            U8(D, 0);
            U8(D, unsigned(len));
            for (int i = 0; i < len; ++i) U8(D, p[size_t(x + i)]);
            // Literal blocks are padded to an even number of bytes: 1 2 3 becomes 00 03 01 02 03
            // 00.
            if (len & 1) U8(D, 0);
        } else {
            for (int i = 0; i < len; ++i) {
                U8(D, 1);
                U8(D, p[size_t(x + i)]);
            }
        }
        x += len;
    }
}

} // namespace

// Overwrites bytes of a finished file in little-endian order and never grows it: an offset past
// the end throws std::out_of_range.
void PutU16(TBytes& Data, size_t Offset, uint16_t Value) {
    Data.at(Offset) = uint8_t(Value);
    Data.at(Offset + 1) = uint8_t(Value >> 8);
}

void PutU32(TBytes& Data, size_t Offset, uint32_t Value) {
    PutU16(Data, Offset, uint16_t(Value));
    PutU16(Data, Offset + 2, uint16_t(Value >> 16));
}

// ---------------------------------------------------------------------------------------
// BMP

TBytes WriteBmp(const TBitmap& B, const TBmpOptions& O) {
    const int bpp = B.BitsPerPixel;
    const bool indexed = bpp <= 8;
    const bool core = O.Header == TBmpHeader::Core;
    // Rle and Bitfields are ignored, not refused, at depths that have no such form.
    const bool rle = O.Rle && (bpp == 4 || bpp == 8);
    const bool fields = O.Bitfields && (bpp == 16 || bpp == 32);
    // The 12-byte header has no room for masks, so 16 and 32 bits are refused.
    if (core && bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24)
        throw std::invalid_argument("BMP core header: 1, 4, 8 or 24 bits only");
    const uint32_t headerSize = core                         ? 12
                                : O.Header == TBmpHeader::V4 ? 108
                                : O.Header == TBmpHeader::V5 ? 124
                                                             : 40;
    // 1 is BI_RLE8, 2 is BI_RLE4 and 0 plain pixels; below, 3 stands for three masks and 6 for
    // masks with alpha.
    uint32_t compression = rle ? (bpp == 8 ? 1 : 2) : 0;
    int maskCount = 0; // masks written after a 40-byte header
    if (fields) {
        compression = 3;
        // The larger headers have mask fields of their own, alpha included, so extra masks follow
        // a 40-byte header only.
        if (headerSize == 40) {
            maskCount = 3;
            if (B.AlphaMask) compression = 6, maskCount = 4;
        }
    }

    TBytes pixels;
    // rowBytes is what the pixels fill and stride what the file stores: 5 pixels at 24 bits fill
    // 15 bytes, and BMP rows are padded to a multiple of 4, here 16.
    const size_t rowBytes = (size_t(B.Width) * size_t(bpp) + 7) / 8;
    const size_t stride = TBitmap::RowStride(B.Width, bpp);
    for (int i = 0; i < B.Height; ++i) {
        // Run-length pictures are bottom-up by definition, so TopDown has no effect on them. The
        // sign of the height below must use the same condition.
        const int y = O.TopDown && !rle ? i : B.Height - 1 - i;
        if (rle) {
            EncodeRleRow(pixels, B, y);
            U8(pixels, 0);
            U8(pixels, i + 1 < B.Height ? 0 : 1); // end of line; end of picture
        } else {
            const uint8_t* row = B.ScanLine(y);
            pixels.insert(pixels.end(), row, row + rowBytes);
            // Padding is written as zeros instead of copied, so the output does not depend on
            // spare bytes in the bitmap.
            pixels.resize(pixels.size() + stride - rowBytes, 0);
        }
    }

    const size_t paletteCount = indexed ? B.Palette.size() : 0;
    const size_t paletteBytes = paletteCount * (core ? 3 : 4);
    // Everything in front of the pixels: an 8-bit picture with 256 colours and a 40-byte header
    // gives 14 + 40 + 0 + 1024 = 1078, with the core header 14 + 12 + 768 = 794.
    const uint32_t offBits = uint32_t(14 + headerSize + 4 * maskCount + paletteBytes);
    TBytes d;
    U8(d, 'B');
    U8(d, 'M');
    U32(d, uint32_t(offBits + pixels.size()));
    U32(d, 0);
    U32(d, offBits);
    U32(d, headerSize);
    if (core) {
        U16(d, unsigned(B.Width));
        U16(d, unsigned(B.Height));
        U16(d, 1);
        U16(d, unsigned(bpp));
    } else {
        U32(d, uint32_t(B.Width));
        // A negative height marks rows stored from the top down.
        U32(d, uint32_t(O.TopDown && !rle ? -B.Height : B.Height));
        U16(d, 1);
        U16(d, unsigned(bpp));
        U32(d, compression);
        U32(d, uint32_t(pixels.size()));
        U32(d, 2835); // 72 dots an inch
        U32(d, 2835);
        U32(d, uint32_t(paletteCount));
        U32(d, 0);
        if (headerSize > 40) {
            U32(d, fields ? B.RedMask : 0);
            U32(d, fields ? B.GreenMask : 0);
            U32(d, fields ? B.BlueMask : 0);
            U32(d, fields ? B.AlphaMask : 0);
            U32(d, 0x73524742);    // 'sRGB'
            // 74 bytes are written by now; growing to 122 completes the V4 header with 48 zero
            // bytes. The V5 header adds four more fields, 16 bytes, to reach 124.
            d.resize(14 + 108, 0); // end points and gammas
            if (headerSize == 124) {
                U32(d, 4); // LCS_GM_IMAGES
                U32(d, 0);
                U32(d, 0);
                U32(d, 0);
            }
        }
        // These sit between header and pixels and are already counted in offBits through
        // maskCount.
        if (maskCount >= 3) {
            U32(d, B.RedMask);
            U32(d, B.GreenMask);
            U32(d, B.BlueMask);
        }
        if (maskCount == 4) U32(d, B.AlphaMask);
    }
    for (size_t i = 0; i < paletteCount; ++i) {
        const TBgraQuad q = B.Palette[i];
        U8(d, q.Blue);
        U8(d, q.Green);
        U8(d, q.Red);
        // Core palettes have three bytes an entry, which is why paletteBytes uses 3 for them.
        if (!core) U8(d, q.Alpha);
    }
    d.insert(d.end(), pixels.begin(), pixels.end());
    return d;
}

// ---------------------------------------------------------------------------------------
// TGA

TBytes WriteTga(const TBitmap& B, const TTgaOptions& O) {
    // The depth comes from the options, not from the bitmap, so one picture can be written at each
    // depth.
    const int depth = O.BitsPerPixel;
    if (depth != 16 && depth != 24 && depth != 32)
        throw std::invalid_argument("TGA: 16, 24 or 32 bits only");
    const size_t bytes = size_t(depth / 8);
    // The length field is one byte, so a longer identifier is cut to 255.
    const size_t idLength = std::min<size_t>(O.Id.size(), 255);
    TBytes d;
    U8(d, unsigned(idLength));
    U8(d, 0);               // no colour map
    U8(d, O.Rle ? 10 : 2);  // true colour
    d.resize(d.size() + 5); // colour-map fields: unused
    U16(d, 0);              // origin
    U16(d, 0);
    U16(d, unsigned(B.Width));
    U16(d, unsigned(B.Height));
    U8(d, unsigned(depth));
    // The low bits give the number of alpha bits per pixel, and 0x20 says that the first row is
    // the top one. It must agree with the row order chosen below.
    U8(d, (depth == 32 ? 8 : depth == 16 ? 1 : 0) | (O.TopFirst ? 0x20 : 0));
    d.insert(d.end(), O.Id.begin(), O.Id.begin() + std::ptrdiff_t(idLength));

    // The stored pixel values, in stored order.
    std::vector<TBytes> rows;
    for (int i = 0; i < B.Height; ++i) {
        const int y = O.TopFirst ? i : B.Height - 1 - i;
        TBytes row;
        for (int x = 0; x < B.Width; ++x) {
            const TBgraQuad c = B.PixelColor(x, y);
            if (depth == 16) {
                // Five bits a channel with alpha on top: red 255, green 128, blue 8 and alpha 255
                // give 0x8000 + 0x7C00 + 0x0200 + 1 = 0xFE01.
                U16(row, unsigned(c.Blue >> 3) | unsigned(c.Green >> 3) << 5 |
                             unsigned(c.Red >> 3) << 10 | (c.Alpha >= 128 ? 0x8000u : 0));
            } else {
                U8(row, c.Blue);
                U8(row, c.Green);
                U8(row, c.Red);
                if (depth == 32) U8(row, c.Alpha);
            }
        }
        rows.push_back(std::move(row));
    }
    if (!O.Rle) {
        for (const TBytes& row : rows) d.insert(d.end(), row.begin(), row.end());
        return d;
    }
    // Greedy packets: a run for two or more equal pixels, else raw pixels up to the next run.
    auto encode = [&](const uint8_t* p, size_t n) {
        auto same = [&](size_t a, size_t b) {
            return !std::memcmp(p + a * bytes, p + b * bytes, bytes);
        };
        for (size_t i = 0; i < n;) {
            // The packet byte keeps its count less one in 7 bits, hence the limit of 128 pixels.
            size_t run = 1;
            while (i + run < n && run < 128 && same(i, i + run)) ++run;
            if (run >= 2) {
                // The top bit marks a run: A A A B C becomes 0x82 A, then the raw packet 0x01 B C.
                U8(d, unsigned(0x80 | (run - 1)));
                d.insert(d.end(), p + i * bytes, p + (i + 1) * bytes);
                i += run;
                continue;
            }
            size_t len = 1;
            // Breaks off where two equal pixels begin, leaving them to the next turn as a run.
            while (i + len < n && len < 128 && !(i + len + 1 < n && same(i + len, i + len + 1)))
                ++len;
            U8(d, unsigned(len - 1));
            d.insert(d.end(), p + i * bytes, p + (i + len) * bytes);
            i += len;
        }
    };
    // Joining the rows first lets a packet cross a row end; otherwise each row starts a new
    // packet.
    if (O.RleAcrossRows) {
        TBytes all;
        for (const TBytes& row : rows) all.insert(all.end(), row.begin(), row.end());
        encode(all.data(), all.size() / bytes);
    } else {
        for (const TBytes& row : rows) encode(row.data(), row.size() / bytes);
    }
    return d;
}

// ---------------------------------------------------------------------------------------
// JPEG

namespace {

// Pub must stay the first member: libjpeg hands back a pointer to it, which WriterErrorExit casts
// to the whole struct.
struct TWriterError {
    jpeg_error_mgr Pub;
    std::jmp_buf Jump;
};

// libjpeg expects this handler not to return, and its default one ends the process. The jump lands
// in CompressJpeg, which then returns false.
[[noreturn]] void WriterErrorExit(j_common_ptr Info) {
    std::longjmp(reinterpret_cast<TWriterError*>(Info->err)->Jump, 1);
}

// Fills Rows (Height rows of Width * components bytes) with the file's sample values.
std::vector<uint8_t> JpegSamples(const TBitmap& B, TJpegColour Colour, int& Components) {
    Components = Colour == TJpegColour::Grey ? 1 : Colour == TJpegColour::Cmyk ? 4 : 3;
    std::vector<uint8_t> s;
    s.reserve(size_t(B.Width) * size_t(B.Height) * size_t(Components));
    for (int y = 0; y < B.Height; ++y)
        for (int x = 0; x < B.Width; ++x) {
            const TBgraQuad c = B.PixelColor(x, y);
            switch (Colour) {
            case TJpegColour::Rgb:
                // Blue first, to match the JCS_EXT_BGR that CompressJpeg declares for three
                // components.
                s.insert(s.end(), {c.Blue, c.Green, c.Red});
                break;
            case TJpegColour::Grey:
                // The weights add up to 256 and 128 rounds, so white stays 255.
                s.push_back(uint8_t((c.Red * 77 + c.Green * 150 + c.Blue * 29 + 128) >> 8));
                break;
            case TJpegColour::Cmyk: {
                // Inverted inks: the colour is (c, m, y) * k / 255.
                const unsigned k = std::max({c.Red, c.Green, c.Blue});
                // With red 100 and a maximum of 200 the ink is (25500 + 100) / 200 = 128, and 128
                // * 200 / 255 is about 100 again. Black has k = 0 and would divide by zero, so its
                // inks are 0.
                auto ink = [k](unsigned v) { return uint8_t(k ? (v * 255 + k / 2) / k : 0); };
                s.insert(s.end(), {ink(c.Red), ink(c.Green), ink(c.Blue), uint8_t(k)});
                break;
            }
            }
        }
    return s;
}

// Keep objects with destructors out of this function: an error leaves it by longjmp, which would
// skip them. The samples therefore belong to the caller.
bool CompressJpeg(const uint8_t* Samples, int Components, const TBitmap& B, const TJpegOptions& O,
                  unsigned char** Out, unsigned long* OutSize) {
    jpeg_compress_struct info = {};
    TWriterError err;
    // The handler and the jump target must be in place before jpeg_create_compress, which can
    // already report an error.
    info.err = jpeg_std_error(&err.Pub);
    err.Pub.error_exit = WriterErrorExit;
    if (setjmp(err.Jump)) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    // With *Out null, libjpeg allocates the buffer and enlarges it as needed; the caller has to
    // free it.
    jpeg_mem_dest(&info, Out, OutSize);
    info.image_width = JDIMENSION(B.Width);
    info.image_height = JDIMENSION(B.Height);
    info.input_components = Components;
    info.in_color_space = Components == 1   ? JCS_GRAYSCALE
                          : Components == 4 ? JCS_CMYK
                                            : JCS_EXT_BGR;
    // Derives the file's colour space from in_color_space, so that must be set before, and it
    // resets the settings, so quality, progression and arithmetic coding must come after.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, O.Quality, TRUE);
    if (O.Progressive) jpeg_simple_progression(&info);
    info.arith_code = O.Arithmetic ? TRUE : FALSE;
    jpeg_start_compress(&info, TRUE);
    const size_t rowSize = size_t(B.Width) * size_t(Components);
    // jpeg_write_scanlines advances next_scanline, which both ends the loop and selects the row.
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(Samples + info.next_scanline * rowSize);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

} // namespace

TBytes WriteJpeg(const TBitmap& B, const TJpegOptions& O) {
    int components = 0;
    const std::vector<uint8_t> samples = JpegSamples(B, O.Colour, components);
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    const bool ok = CompressJpeg(samples.data(), components, B, O, &out, &outSize);
    TBytes d;
    // Copied before the release below, which uses std::free because libjpeg allocates with malloc.
    if (ok) d.assign(out, out + outSize);
    std::free(out);
    if (!ok) throw std::runtime_error("libjpeg could not write the picture");
    return d;
}

// ---------------------------------------------------------------------------------------
// Seeds

std::vector<TNamedBytes> PictureSeeds(const std::string& Format) {
    std::vector<TNamedBytes> seeds;
    if (Format == "bmp") {
        // Odd widths leave the last byte of a row partly used: 13 pixels at 1 bit take 2 bytes, 7
        // at 4 bits take 4.
        seeds.push_back({"pal1.bmp", WriteBmp(MakePatternBitmap(13, 3, 1))});
        seeds.push_back({"pal4.bmp", WriteBmp(MakePatternBitmap(7, 5, 4))});
        seeds.push_back({"pal8.bmp", WriteBmp(MakePatternBitmap(6, 4, 8), {.TopDown = true})});
        seeds.push_back(
            {"core8.bmp", WriteBmp(MakePatternBitmap(5, 3, 8), {.Header = TBmpHeader::Core})});
        seeds.push_back({"rle8.bmp", WriteBmp(MakePatternBitmap(9, 4, 8), {.Rle = true})});
        seeds.push_back({"rle4.bmp", WriteBmp(MakePatternBitmap(9, 4, 4), {.Rle = true})});
        TBytes huge = WriteBmp(MakePatternBitmap(9, 4, 8), {.Rle = true});
        // Width and height lie at 18 and 22, after the 14-byte file header and the 4-byte header
        // size.
        PutU32(huge, 18, MaxPictureSide); // a few codes that declare the largest picture
        PutU32(huge, 22, MaxPictureSide);
        seeds.push_back({"rle8-huge.bmp", huge});
        seeds.push_back({"rgb555.bmp", WriteBmp(MakePatternBitmap(5, 3, 16))});
        // Plain 16-bit files are read as 555, so the 565 picture needs its masks in the file.
        seeds.push_back(
            {"rgb565.bmp", WriteBmp(MakePatternBitmap(5, 3, 16, true), {.Bitfields = true})});
        seeds.push_back({"rgb24.bmp", WriteBmp(MakePatternBitmap(5, 3, 24))});
        seeds.push_back({"argb32v5.bmp", WriteBmp(MakePatternBitmap(4, 3, 32),
                                                  {.Header = TBmpHeader::V5, .Bitfields = true})});
    } else if (Format == "tga") {
        // Taken from 32 bits so that the 16 and 32-bit files carry varying alpha.
        const TBitmap b = MakePatternBitmap(7, 5, 32);
        for (int depth : {16, 24, 32}) {
            const std::string d = std::to_string(depth);
            seeds.push_back({"raw" + d + ".tga", WriteTga(b, {.BitsPerPixel = depth})});
            seeds.push_back(
                {"rle" + d + ".tga", WriteTga(b, {.BitsPerPixel = depth, .Rle = true})});
        }
        TBitmap flat = MakePatternBitmap(6, 4, 24);
        // One byte value over two strides makes two rows of equal pixels, which gives the encoder
        // runs next to patterned rows.
        std::fill(flat.Pixels.begin(), flat.Pixels.begin() + std::ptrdiff_t(flat.Stride * 2), 0x40);
        seeds.push_back(
            {"runs.tga",
             WriteTga(flat, {.BitsPerPixel = 24, .Rle = true, .TopFirst = true, .Id = "seed"})});
    } else if (Format == "jpeg") {
        // Neither 17 nor 9 is a multiple of 8, so the blocks at the right and bottom edges are
        // only partly covered.
        const TBitmap b = MakePatternBitmap(17, 9, 24);
        seeds.push_back({"rgb.jpg", WriteJpeg(b)});
        seeds.push_back({"progressive.jpg", WriteJpeg(b, {.Progressive = true})});
        seeds.push_back({"grey.jpg", WriteJpeg(b, {.Colour = TJpegColour::Grey})});
        seeds.push_back({"cmyk.jpg", WriteJpeg(b, {.Colour = TJpegColour::Cmyk})});
    }
    return seeds;
}

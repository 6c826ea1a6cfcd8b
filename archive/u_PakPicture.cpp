#include "archive/u_PakPicture.h"

#include <algorithm>
#include <bit>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>

#include <jpeglib.h>

// ---------------------------------------------------------------------------------------
// TBitmap

static bool ValidDepth(int Bpp) {
    return Bpp == 1 || Bpp == 4 || Bpp == 8 || Bpp == 16 || Bpp == 24 || Bpp == 32;
}

// Allocate without zeroing the rows, for decoders that write every byte themselves.
static void AllocateRows(TBitmap& B, int Width, int Height, int Bpp) {
    if (Width < 0 || Height < 0 || Width > MaxPictureSide || Height > MaxPictureSide)
        throw EFormatError("Picture size out of range");
    if (!ValidDepth(Bpp)) throw EFormatError("Unsupported pixel depth");
    B.Width = Width;
    B.Height = Height;
    B.BitsPerPixel = Bpp;
    B.Stride = TBitmap::RowStride(Width, Bpp);
    B.Pixels.clear();
    B.Pixels.resize(B.Stride * size_t(Height));
}

void TBitmap::Allocate(int AWidth, int AHeight, int ABitsPerPixel) {
    AllocateRows(*this, AWidth, AHeight, ABitsPerPixel);
    std::fill(Pixels.begin(), Pixels.end(), uint8_t(0));
}

// The channel of a pixel value under a mask, scaled to 8 bits (narrow channels repeat
// their bits, so a full field gives 255).
static uint8_t MaskedChannel(uint32_t Value, uint32_t Mask) {
    if (!Mask) return 0;
    int shift = std::countr_zero(Mask);
    uint32_t field = Mask >> shift;
    int bits = std::bit_width(field);
    uint32_t x = (Value & Mask) >> shift;
    if (bits >= 8) return uint8_t(x >> (bits - 8));
    uint32_t wide = 0;
    int have = 0;
    while (have < 8) {
        wide = (wide << bits) | x;
        have += bits;
    }
    return uint8_t(wide >> (have - 8));
}

TBgraQuad TBitmap::PixelColor(int X, int Y) const {
    if (X < 0 || Y < 0 || X >= Width || Y >= Height || !ValidDepth(BitsPerPixel)) return {};
    size_t bitPos = size_t(X) * size_t(BitsPerPixel);
    if ((bitPos + size_t(BitsPerPixel) + 7) / 8 > Stride) return {};
    if (Pixels.size() / Stride < size_t(Y) + 1) return {};
    const uint8_t* p = ScanLine(Y) + bitPos / 8;
    switch (BitsPerPixel) {
    case 1:
    case 4:
    case 8: {
        unsigned index = (*p >> (8 - BitsPerPixel - bitPos % 8)) & ((1u << BitsPerPixel) - 1);
        TBgraQuad q = index < Palette.size() ? Palette[index] : TBgraQuad{};
        q.Alpha = 255;
        return q;
    }
    case 24:
        return {p[0], p[1], p[2], 255};
    default: {
        uint32_t v = p[0] | uint32_t(p[1]) << 8;
        if (BitsPerPixel == 32) v |= uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
        return {MaskedChannel(v, BlueMask), MaskedChannel(v, GreenMask), MaskedChannel(v, RedMask),
                AlphaMask ? MaskedChannel(v, AlphaMask) : uint8_t(255)};
    }
    }
}

// ---------------------------------------------------------------------------------------
// BMP

namespace {

enum : uint32_t { BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3, BI_ALPHABITFIELDS = 6 };

[[noreturn]] void BmpInvalid() {
    throw EFormatError("Bitmap image is not valid");
}

// Masks must fit the pixel, be contiguous runs of bits and not overlap.
bool ValidMasks(const uint32_t (&Masks)[4], int Bpp) {
    uint32_t seen = 0;
    for (uint32_t m : Masks) {
        if (!m) continue;
        if (Bpp == 16 && m > 0xFFFF) return false;
        uint32_t field = m >> std::countr_zero(m);
        if ((field & (field + 1)) != 0) return false;
        if (seen & m) return false;
        seen |= m;
    }
    return true;
}

void PutIndex(uint8_t* Row, int X, bool Four, uint8_t V) {
    if (!Four) {
        Row[X] = V;
    } else {
        uint8_t& b = Row[X / 2];
        b = (X & 1) ? uint8_t((b & 0xF0) | (V & 0x0F)) : uint8_t((b & 0x0F) | (V << 4));
    }
}

// BI_RLE8 / BI_RLE4 into the zeroed rows of Bitmap (stored bottom-up). Decoding ends at the
// end-of-picture code, above the top row, or where the data ends between two codes;
// pixels right of the last column are dropped.
void DecodeBmpRle(TBinReader& R, TBitmap& Bitmap, bool Four) {
    const int w = Bitmap.Width, h = Bitmap.Height;
    int x = 0, y = 0; // y counts rows from the bottom
    while (y < h && R.Remaining() > 0) {
        uint8_t n = R.U8();
        uint8_t c = R.U8();
        uint8_t* row = Bitmap.ScanLine(h - 1 - y);
        if (n) {
            int k = std::min<int>(n, w - x);
            if (!Four)
                std::memset(row + x, c, size_t(k));
            else
                for (int i = 0; i < k; ++i) PutIndex(row, x + i, true, (i & 1) ? c & 15 : c >> 4);
            x = std::min(x + n, w);
        } else if (c == 0) {
            x = 0;
            ++y;
        } else if (c == 1) {
            break;
        } else if (c == 2) {
            int dx = R.U8();
            int dy = R.U8();
            x = std::min(x + dx, w);
            y += dy;
        } else {
            size_t bytes = Four ? (size_t(c) + 1) / 2 : c;
            bytes = (bytes + 1) & ~size_t(1);
            R.Need(bytes);
            const uint8_t* src = R.Here();
            int k = std::min<int>(c, w - x);
            if (!Four)
                std::memcpy(row + x, src, size_t(k));
            else
                for (int i = 0; i < k; ++i)
                    PutIndex(row, x + i, true, (i & 1) ? src[i / 2] & 15 : src[i / 2] >> 4);
            R.Skip(bytes);
            x = std::min(x + c, w);
        }
    }
}

void ReadBmp(TBinReader& R, TBitmap& Bitmap) {
    if (R.U8() != 'B' || R.U8() != 'M') BmpInvalid();
    R.Skip(8); // file size and reserved words: not relied on
    const uint32_t offBits = R.U32();
    const uint32_t headerSize = R.U32();
    int64_t width, height;
    int bpp;
    uint32_t compression = BI_RGB, clrUsed = 0;
    uint32_t masks[4] = {}; // red, green, blue, alpha
    int headerMasks = 0;    // how many masks the header itself holds
    const bool core = headerSize == 12;
    if (core) {
        width = R.U16();
        height = R.U16();
        R.U16(); // planes
        bpp = R.U16();
        if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24) BmpInvalid();
    } else {
        if (headerSize < 40) BmpInvalid();
        R.Need(headerSize - 4);
        width = R.I32();
        height = R.I32();
        R.U16(); // planes
        bpp = R.U16();
        compression = R.U32();
        R.Skip(12); // image size, resolution
        clrUsed = R.U32();
        R.U32(); // important colours
        // The 64-byte header of OS/2 2.x has other fields here, and other compressions.
        if (headerSize == 64 && compression >= BI_BITFIELDS) BmpInvalid();
        if (headerSize >= 52 && headerSize != 64) {
            headerMasks = headerSize >= 56 ? 4 : 3;
            for (int i = 0; i < headerMasks; ++i) masks[i] = R.U32();
        }
        R.Seek(14 + size_t(headerSize));
        if (!ValidDepth(bpp)) BmpInvalid();
    }
    const bool topDown = height < 0;
    if (topDown) height = -height;
    if (width <= 0 || height <= 0 || width > MaxPictureSide || height > MaxPictureSide)
        BmpInvalid();

    switch (compression) {
    case BI_RGB:
        if (bpp == 16) {
            masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F, masks[3] = 0;
        } else if (bpp == 32) {
            masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF, masks[3] = 0;
        } else {
            std::fill(std::begin(masks), std::end(masks), 0);
        }
        break;
    case BI_RLE8:
    case BI_RLE4:
        if (bpp != (compression == BI_RLE8 ? 8 : 4) || topDown) BmpInvalid();
        break;
    case BI_BITFIELDS:
    case BI_ALPHABITFIELDS: {
        if (bpp != 16 && bpp != 32) BmpInvalid();
        int wanted = compression == BI_BITFIELDS ? 3 : 4;
        if (headerMasks == 0) {
            for (int i = 0; i < wanted; ++i) masks[i] = R.U32();
        }
        if (wanted == 3 && headerMasks < 4) masks[3] = 0;
        if (!ValidMasks(masks, bpp)) BmpInvalid();
        break;
    }
    default:
        BmpInvalid();
    }

    std::vector<TBgraQuad> palette;
    if (bpp <= 8) {
        const uint32_t full = 1u << bpp;
        uint32_t count = (core || clrUsed == 0) ? full : std::min(clrUsed, full);
        const size_t entry = core ? 3 : 4;
        R.NeedArray(count, entry);
        palette.resize(full);
        for (uint32_t i = 0; i < count; ++i) {
            const uint8_t* q = R.Here();
            palette[i] = {q[0], q[1], q[2], core ? uint8_t(0) : q[3]};
            R.Skip(entry);
        }
    }
    if (offBits != 0) {
        if (offBits < 14 + size_t(headerSize)) BmpInvalid();
        R.Seek(offBits);
    }

    const int w = int(width), h = int(height);
    const size_t stride = TBitmap::RowStride(w, bpp);
    const size_t rowBytes = (size_t(w) * size_t(bpp) + 7) / 8;
    if (compression == BI_RGB || compression == BI_BITFIELDS || compression == BI_ALPHABITFIELDS)
        R.Need(stride * size_t(h - 1) + rowBytes); // the last row may lack its padding

    const bool rle = compression == BI_RLE8 || compression == BI_RLE4;
    // No larger picture than the codes present can cover, counting the pixels they pass in
    // row order from the bottom left. Codes come in steps of 2 bytes; the one that passes
    // most is a delta (4 bytes: at most 255 rows and 255 columns), then an end of line (2
    // bytes: at most a row) or a run (2 bytes: at most 255 pixels).
    if (rle) {
        const uint64_t codes = R.Remaining();
        const uint64_t covered = codes / 4 * (255 * uint64_t(w) + 255) +
                                 (codes % 4 >= 2 ? std::max<uint64_t>(uint64_t(w), 255) : 0);
        if (uint64_t(w) * uint64_t(h) > covered) BmpInvalid();
    }
    TBitmap b;
    if (rle)
        b.Allocate(w, h, bpp); // codes may leave pixels out
    else
        AllocateRows(b, w, h, bpp);
    b.Palette = std::move(palette);
    if (bpp == 16 || bpp == 32) {
        b.RedMask = masks[0];
        b.GreenMask = masks[1];
        b.BlueMask = masks[2];
        b.AlphaMask = masks[3];
    }
    if (rle) {
        DecodeBmpRle(R, b, compression == BI_RLE4);
    } else {
        const uint8_t* src = R.Here();
        for (int i = 0; i < h; ++i) {
            uint8_t* row = b.ScanLine(topDown ? i : h - 1 - i);
            std::memcpy(row, src + size_t(i) * stride, rowBytes);
            std::memset(row + rowBytes, 0, stride - rowBytes);
        }
    }
    Bitmap = std::move(b);
}

} // namespace

std::unique_ptr<TBitmap> DecodeBmp(const uint8_t* Data, size_t Size) {
    auto bitmap = std::make_unique<TBitmap>();
    if (Size == 0) return bitmap;
    try {
        TBinReader r(Data, Size);
        ReadBmp(r, *bitmap);
    } catch (const EFormatError&) {
        BmpInvalid();
    }
    return bitmap;
}

// ---------------------------------------------------------------------------------------
// TGA

namespace {

inline uint32_t TgaPixel(const uint8_t* P, int BytesPerPixel) {
    switch (BytesPerPixel) {
    case 4:
        return uint32_t(P[0]) | uint32_t(P[1]) << 8 | uint32_t(P[2]) << 16 | uint32_t(P[3]) << 24;
    case 3:
        return uint32_t(P[0]) | uint32_t(P[1]) << 8 | uint32_t(P[2]) << 16 | 0xFF000000u;
    default: {
        uint32_t v = uint32_t(P[0]) | uint32_t(P[1]) << 8;
        return ((v & 31) << 3) | (((v >> 5) & 31) << 11) | (((v >> 10) & 31) << 19) | 0xFF000000u;
    }
    }
}

inline void Store32(uint8_t* Dst, uint32_t Px) {
    Dst[0] = uint8_t(Px);
    Dst[1] = uint8_t(Px >> 8);
    Dst[2] = uint8_t(Px >> 16);
    Dst[3] = uint8_t(Px >> 24);
}

// Count stored pixels from Src (BytesPerPixel each) to 32-bit pixels at Dst.
void ConvertTgaPixels(uint8_t* Dst, const uint8_t* Src, size_t Count, int BytesPerPixel) {
    if (BytesPerPixel == 4) {
        std::memcpy(Dst, Src, Count * 4);
        return;
    }
    for (size_t i = 0; i < Count; ++i, Dst += 4, Src += BytesPerPixel)
        Store32(Dst, TgaPixel(Src, BytesPerPixel));
}

void Fill32(uint8_t* Dst, size_t Count, uint32_t Px) {
    uint8_t q[16];
    for (int i = 0; i < 16; i += 4) Store32(q + i, Px);
    const size_t bytes = Count * 4;
    size_t i = 0;
    for (; i + 16 <= bytes; i += 16) std::memcpy(Dst + i, q, 16);
    for (; i < bytes; i += 4) std::memcpy(Dst + i, q, 4);
}

} // namespace

void DecodeTga(const uint8_t* Data, size_t Size, TBitmap& Bitmap) {
    if (!Data || Size < 18) return;
    const unsigned idLength = Data[0], colourMapType = Data[1], imageType = Data[2];
    const int width = Data[12] | Data[13] << 8;
    const int height = Data[14] | Data[15] << 8;
    const int depth = Data[16];
    const bool topFirst = (Data[17] & 0x20) != 0;
    if (colourMapType != 0 || depth < 16) return;
    // Only these decode any pixel; a picture of nothing but zeros is not made.
    if (imageType != 2 && imageType != 10) return;
    if (depth != 16 && depth != 24 && depth != 32) return;
    if (width == 0 || height == 0 || width > MaxPictureSide || height > MaxPictureSide) return;

    const int bpp = depth / 8;
    const size_t start = 18 + size_t(idLength);
    const size_t avail = Size > start ? Size - start : 0;
    const uint64_t pixels = uint64_t(width) * uint64_t(height);
    // No larger picture than the data present can fill: whole rows for type 2, packets of
    // 128 pixels at most for type 10.
    const uint64_t fillable =
        imageType == 2 ? avail / size_t(bpp) : (avail + size_t(bpp)) / size_t(bpp + 1) * 128;
    if (pixels > fillable) return;

    TBitmap b;
    AllocateRows(b, width, height, 32); // every byte is written below
    b.RedMask = 0x00FF0000;
    b.GreenMask = 0x0000FF00;
    b.BlueMask = 0x000000FF;
    b.AlphaMask = 0xFF000000;
    // Stored row i goes to bitmap row RowOf(i): the first stored row is the bottom one
    // unless the descriptor says the picture starts at the top.
    auto rowOf = [&](int i) { return b.ScanLine(topFirst ? i : height - 1 - i); };

    const uint8_t* p = Data + start;
    const uint8_t* const end = Data + Size;
    if (imageType == 2) {
        const size_t rowIn = size_t(width) * size_t(bpp);
        for (int i = 0; i < height; ++i, p += rowIn)
            ConvertTgaPixels(rowOf(i), p, size_t(width), bpp);
    } else {
        int row = 0, col = 0;
        uint8_t* dst = rowOf(0);
        // Advances past n pixels of the current row; false once the picture is full.
        auto advance = [&](int n) {
            col += n;
            if (col < width) return true;
            col = 0;
            if (++row >= height) return false;
            dst = rowOf(row);
            return true;
        };
        bool more = true;
        while (more && p < end) {
            const uint8_t h = *p++;
            int count = (h & 127) + 1;
            if (h & 128) {
                if (end - p < bpp) break;
                const uint32_t px = TgaPixel(p, bpp);
                p += bpp;
                while (more && count > 0) {
                    int n = std::min(count, width - col);
                    Fill32(dst + size_t(col) * 4, size_t(n), px);
                    count -= n;
                    more = advance(n);
                }
            } else {
                while (more && count > 0) {
                    int n = std::min(count, width - col);
                    const size_t have = size_t(end - p) / size_t(bpp);
                    if (have < size_t(n)) {
                        ConvertTgaPixels(dst + size_t(col) * 4, p, have, bpp);
                        col += int(have);
                        p = end;
                        break;
                    }
                    ConvertTgaPixels(dst + size_t(col) * 4, p, size_t(n), bpp);
                    p += size_t(n) * size_t(bpp);
                    count -= n;
                    more = advance(n);
                }
            }
        }
        if (more) { // the data ended first: the rest of the picture is zero
            std::memset(dst + size_t(col) * 4, 0, size_t(width - col) * 4);
            while (++row < height) std::memset(rowOf(row), 0, b.Stride);
        }
    }
    Bitmap = std::move(b);
}

std::unique_ptr<TBitmap> DecodeTga(const uint8_t* Data, size_t Size) {
    auto bitmap = std::make_unique<TBitmap>();
    DecodeTga(Data, Size, *bitmap);
    return bitmap;
}

// ---------------------------------------------------------------------------------------
// JPEG

namespace {

// libjpeg reports fatal errors through error_exit, which must not return: it jumps back to
// DecompressJpeg, which cleans up and reports the message.
struct TJpegErrorMgr {
    jpeg_error_mgr Pub;
    std::jmp_buf Jump;
    char Message[JMSG_LENGTH_MAX + 32];
};

[[noreturn]] void JpegErrorExit(j_common_ptr Info) {
    auto* err = reinterpret_cast<TJpegErrorMgr*>(Info->err);
    char text[JMSG_LENGTH_MAX] = {};
    (*Info->err->format_message)(Info, text);
    std::snprintf(err->Message, sizeof err->Message, "JPEG error #%d: %s", Info->err->msg_code,
                  text);
    std::longjmp(err->Jump, 1);
}

// Warnings (corrupt data that libjpeg works around) are not printed.
void JpegOutputMessage(j_common_ptr) {}

// Adobe's CMYK (stored inverted, as Photoshop writes it) or plain CMYK to blue, green, red.
void CmykToBgr(uint8_t* Dst, const uint8_t* Src, size_t Count, bool Inverted) {
    for (size_t i = 0; i < Count; ++i, Src += 4, Dst += 3) {
        unsigned c = Src[0], m = Src[1], y = Src[2], k = Src[3];
        if (!Inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
        Dst[0] = uint8_t((y * k + 127) / 255);
        Dst[1] = uint8_t((m * k + 127) / 255);
        Dst[2] = uint8_t((c * k + 127) / 255);
    }
}

// Why a JPEG whose header has been read is not decoded, or null. Besides the size limit, the
// data must be able to fill the picture: every 8 x 8 block of a component takes at least one
// bit of Huffman-coded data (its DC code), so the bytes after the first scan header give an
// upper bound on the blocks, and the component with the fewest blocks bounds the picture.
// Arithmetic coding has no such floor; the class library's libjpeg did not decode it either.
const char* JpegRefusal(const jpeg_decompress_struct& Info) {
    if (Info.image_width > unsigned(MaxPictureSide) || Info.image_height > unsigned(MaxPictureSide))
        return "JPEG picture too large";
    if (Info.arith_code) return "Arithmetic-coded JPEG not supported";
    uint64_t fewest = UINT64_MAX;
    for (int i = 0; i < Info.num_components; ++i) {
        const jpeg_component_info& c = Info.comp_info[i];
        fewest = std::min(fewest, uint64_t(c.width_in_blocks) * uint64_t(c.height_in_blocks));
    }
    if (fewest > uint64_t(Info.src->bytes_in_buffer) * 8) return "JPEG data too short for its size";
    return nullptr;
}

// No C++ object with a destructor lives in this frame between setjmp and the last libjpeg
// call, so the jump back from JpegErrorExit skips nothing that needs cleaning up. Returns
// false with Err.Message filled when libjpeg gave up.
bool DecompressJpeg(const uint8_t* Data, size_t Size, TBitmap& Bitmap, TJpegErrorMgr& Err) {
    jpeg_decompress_struct info = {}; // zero, so a failing create leaves nothing to free
    info.err = jpeg_std_error(&Err.Pub);
    Err.Pub.error_exit = JpegErrorExit;
    Err.Pub.output_message = JpegOutputMessage;
    if (setjmp(Err.Jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, Data, static_cast<unsigned long>(Size));
    jpeg_read_header(&info, TRUE);
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGR;
    if (const char* refusal = JpegRefusal(info)) {
        std::snprintf(Err.Message, sizeof Err.Message, "%s (%u x %u)", refusal, info.image_width,
                      info.image_height);
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_start_decompress(&info);
    try {
        AllocateRows(Bitmap, int(info.output_width), int(info.output_height), 24);
    } catch (...) {
        jpeg_destroy_decompress(&info);
        throw;
    }
    JSAMPARRAY cmykRow = nullptr;
    if (cmyk)
        cmykRow = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                            info.output_width * 4, 1);
    const size_t rowBytes = size_t(info.output_width) * 3;
    while (info.output_scanline < info.output_height) {
        uint8_t* row = Bitmap.ScanLine(int(info.output_scanline));
        std::memset(row + rowBytes, 0, Bitmap.Stride - rowBytes);
        if (cmyk) {
            jpeg_read_scanlines(&info, cmykRow, 1);
            CmykToBgr(row, cmykRow[0], info.output_width, info.saw_Adobe_marker);
        } else {
            JSAMPROW rows[1] = {row};
            jpeg_read_scanlines(&info, rows, 1);
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

} // namespace

std::unique_ptr<TBitmap> DecodeJpeg(const uint8_t* Data, size_t Size) {
    auto bitmap = std::make_unique<TBitmap>();
    TJpegErrorMgr err{};
    if (!DecompressJpeg(Data, Size, *bitmap, err)) throw EFormatError(err.Message);
    return bitmap;
}

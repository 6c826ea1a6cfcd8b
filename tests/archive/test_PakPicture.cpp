/*
 * Checks the BMP, TGA and JPEG decoders in three ways: pictures written by the fixtures and
 * decoded again, files put together byte by byte with known pixels, and damaged files that must be
 * turned away. The formats refuse differently: DecodeTga gives an empty bitmap or leaves the given
 * one alone, while DecodeBmp and DecodeJpeg throw EFormatError. The refusal tests also watch the
 * largest allocation, so that a header's claimed size can't reserve memory before it is checked
 * against the data. The tables are built when the program starts, in the order they stand, so the
 * helpers and pixel constants they use come first.
 */
#include "archive/u_PakPicture.h"
#include "tests/support/AllocationWatch.h"
#include "tests/support/PictureFixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// One MiB is far more than the small refused files need and far less than the pictures some of
// them claim: 16384 x 16384 at 8 bits would take 256 MiB.
constexpr size_t SmallAllocation = 1 << 20;

// Any name other than "bmp" and "tga" ends in the JPEG decoder, so a mistyped Format in the table
// shows up as a JPEG error.
std::unique_ptr<TBitmap> Decode(const std::string& Format, const TBytes& D) {
    if (Format == "bmp") return DecodeBmp(D.data(), D.size());
    if (Format == "tga") return DecodeTga(D.data(), D.size());
    return DecodeJpeg(D.data(), D.size());
}

// Takes the channels in memory order, blue first. Values are cut to eight bits, and a pixel is
// opaque unless an alpha is given.
TBgraQuad Bgra(int B, int G, int R, int A = 255) {
    return {uint8_t(B), uint8_t(G), uint8_t(R), uint8_t(A)};
}

std::string ToString(const TBgraQuad& Q) {
    return "(" + std::to_string(Q.Blue) + "," + std::to_string(Q.Green) + "," +
           std::to_string(Q.Red) + "," + std::to_string(Q.Alpha) + ")";
}

// A smooth picture, which JPEG keeps close to the original.
TBitmap SmoothBitmap(int W, int H) {
    TBitmap b;
    b.Allocate(W, H, 24);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            uint8_t* p = b.ScanLine(y) + 3 * x;
            // Blue rises from 40 towards 200 across the picture, green from 30 towards 210
            // downwards, and red falls from 200 towards 50. No channel leaves 0 to 255, so there
            // is no jump from wrapping that JPEG would blur. At width 40 the last column has blue
            // 40 + 39 * 160 / 40 = 196.
            p[0] = uint8_t(40 + x * 160 / W);
            p[1] = uint8_t(30 + y * 180 / H);
            p[2] = uint8_t(200 - (x + y) * 150 / (W + H));
        }
    return b;
}

// Gives the bitmap runs of equal pixels, one of them across the end of the first row and
// into the second (rows 0 and 1 are the two bottom rows of a bottom-up file, the two top
// rows of a top-down one; both pairs are made).
void AddRuns(TBitmap& B) {
    // Whole bytes per pixel, so 0 for 1 and 4 bits. An 8-bit picture gives 1 and takes the pixel
    // path below.
    const size_t bytes = size_t(B.BitsPerPixel) / 8;
    if (bytes == 0) { // indexed: whole rows of one index make BMP runs
        // For 9 pixels at 4 bits this is 4 bytes, and 0x33 holds index 3 in both halves: eight
        // equal pixels, while the ninth keeps its pattern.
        const size_t whole = size_t(B.Width) * size_t(B.BitsPerPixel) / 8;
        std::fill(B.Pixels.begin(), B.Pixels.begin() + std::ptrdiff_t(whole), 0x33);
        return;
    }
    auto copyPixel = [&](int X, int Y) {
        std::memcpy(B.ScanLine(Y) + size_t(X) * bytes, B.ScanLine(0), bytes);
    };
    // Three pixels at the end of one row and four at the start of the next become copies of the
    // pixel at 0,0, seven in a row. The picture therefore needs a width of at least 4 and a height
    // of at least 2.
    for (int pair : {0, B.Height - 2}) {
        for (int x = B.Width - 3; x < B.Width; ++x) copyPixel(x, pair);
        for (int x = 0; x < 4; ++x) copyPixel(x, pair + 1);
    }
}

// ---------------------------------------------------------------------------------------
// One table over formats and depths: write a picture, decode it, compare every pixel.

struct TPictureCase {
    // Also the test's name in GoogleTest, so it must be unique within the table and made of
    // letters, digits and underscores. The cases use designated initialisers, which have to follow
    // the order of these fields.
    const char* Name = "";
    std::string Format = {};
    int Bpp = 0; // of the source bitmap
    int Width = 13;
    int Height = 5;
    bool Rgb565 = false;
    bool Runs = false;
    TBmpOptions Bmp = {};
    TTgaOptions Tga = {};
    TJpegOptions Jpeg = {};
    int Tolerance = 0; // JPEG: largest difference of a channel
};

// GoogleTest prints a parameter through this operator; without it a failure would show the raw
// bytes of the structure.
std::ostream& operator<<(std::ostream& Os, const TPictureCase& C) {
    return Os << C.Name;
}

class PictureRoundTrip : public ::testing::TestWithParam<TPictureCase> {};

TEST_P(PictureRoundTrip, DecodesEveryPixel) {
    const TPictureCase& c = GetParam();
    // JPEG loses detail, so it gets the smooth picture. The other formats are exact and get a
    // pattern.
    TBitmap src = c.Format == "jpeg" ? SmoothBitmap(c.Width, c.Height)
                                     : MakePatternBitmap(c.Width, c.Height, c.Bpp, c.Rgb565);
    if (c.Runs) AddRuns(src);
    const TBytes file = c.Format == "bmp"   ? WriteBmp(src, c.Bmp)
                        : c.Format == "tga" ? WriteTga(src, c.Tga)
                                            : WriteJpeg(src, c.Jpeg);
    const auto out = Decode(c.Format, file);
    ASSERT_EQ(out->Width, c.Width);
    ASSERT_EQ(out->Height, c.Height);
    ASSERT_EQ(out->Stride, TBitmap::RowStride(c.Width, out->BitsPerPixel));
    ASSERT_EQ(out->Pixels.size(), out->Stride * size_t(c.Height));
    // The bytes of a row that hold pixels, rounded up: 13 pixels at 1 bit take (13 + 7) / 8 = 2.
    // What follows up to Stride is padding and must be zero, which lets whole Pixels buffers be
    // compared.
    const size_t rowBytes = (size_t(c.Width) * size_t(out->BitsPerPixel) + 7) / 8;
    for (int y = 0; y < c.Height; ++y)
        for (size_t i = rowBytes; i < out->Stride; ++i)
            ASSERT_EQ(out->ScanLine(y)[i], 0) << "padding of row " << y;

    if (c.Format == "bmp") {
        // The file's own format: stored bytes, palette and masks as they were.
        EXPECT_EQ(out->BitsPerPixel, c.Bpp);
        // Run-length files are compared here too, so the decoder has to unpack them to the same
        // bytes, and a top-down file has to end in the same row order as a bottom-up one.
        EXPECT_EQ(out->Pixels, src.Pixels);
        EXPECT_EQ(out->Palette, src.Palette);
        // The alpha mask survives when the file has bit fields, and a core header has no room for
        // any.
        const bool alphaKept = c.Bmp.Bitfields && c.Bmp.Header != TBmpHeader::Core;
        EXPECT_EQ(out->RedMask, src.RedMask);
        EXPECT_EQ(out->GreenMask, src.GreenMask);
        EXPECT_EQ(out->BlueMask, src.BlueMask);
        EXPECT_EQ(out->AlphaMask, alphaKept ? src.AlphaMask : 0u);
        // BMP is finished here: equal bytes, palette and masks already mean equal colours.
        return;
    }
    // TGA comes out as 32 bits with an alpha mask whatever depth the file had, JPEG as 24 bits.
    if (c.Format == "tga") {
        EXPECT_EQ(out->BitsPerPixel, 32);
        EXPECT_EQ(out->AlphaMask, 0xFF000000u);
    } else {
        EXPECT_EQ(out->BitsPerPixel, 24);
    }
    int mismatches = 0;
    for (int y = 0; y < c.Height; ++y)
        for (int x = 0; x < c.Width; ++x) {
            TBgraQuad want = src.PixelColor(x, y);
            // A 16-bit TGA keeps the five high bits of a channel, so 77 (0x4D) comes back as 72
            // (0x48). Bgra also sets the alpha to 255, as the 24-bit branch does, since neither
            // depth carries it over.
            if (c.Format == "tga" && c.Tga.BitsPerPixel == 16)
                want = Bgra(want.Blue & 0xF8, want.Green & 0xF8, want.Red & 0xF8);
            else if (c.Format == "tga" && c.Tga.BitsPerPixel == 24)
                want.Alpha = 255;
            if (c.Format == "jpeg" && c.Jpeg.Colour == TJpegColour::Grey) {
                // The weights 77, 150 and 29 add up to 256, so the shift by 8 divides by their
                // sum, and 128 rounds to the nearest. Pure green gives (255 * 150 + 128) >> 8 =
                // 149.
                const int l = (want.Red * 77 + want.Green * 150 + want.Blue * 29 + 128) >> 8;
                want = Bgra(l, l, l);
            }
            const TBgraQuad got = out->PixelColor(x, y);
            // With a Tolerance of 0, as in the TGA cases, this is plain equality.
            const bool same = std::abs(got.Blue - want.Blue) <= c.Tolerance &&
                              std::abs(got.Green - want.Green) <= c.Tolerance &&
                              std::abs(got.Red - want.Red) <= c.Tolerance &&
                              std::abs(got.Alpha - want.Alpha) <= c.Tolerance;
            // The counter goes up for each wrong pixel, but just the first five are printed, so
            // that a broken decoder doesn't flood the log.
            if (!same && ++mismatches <= 5)
                ADD_FAILURE() << "pixel " << x << "," << y << ": " << ToString(got) << ", expected "
                              << ToString(want);
        }
    EXPECT_EQ(mismatches, 0);
}

// The sizes are picked for their edges: 13 pixels at 1 bit and 7 at 4 bits end inside a byte, 5 at
// 8 bits needs padding, and the progressive JPEG of 33 x 17 reaches one pixel past 32 x 16. Runs
// goes with the run-length cases, so that the writer has something to pack. JPEG rows need a
// Tolerance, because coding changes the values.
const TPictureCase PictureCases[] = {
    {.Name = "Bmp1", .Format = "bmp", .Bpp = 1, .Width = 13, .Height = 3},
    {.Name = "Bmp1Core",
     .Format = "bmp",
     .Bpp = 1,
     .Width = 9,
     .Height = 2,
     .Bmp = {.Header = TBmpHeader::Core}},
    {.Name = "Bmp4", .Format = "bmp", .Bpp = 4, .Width = 7, .Height = 5},
    {.Name = "Bmp4TopDown",
     .Format = "bmp",
     .Bpp = 4,
     .Width = 7,
     .Height = 5,
     .Bmp = {.TopDown = true}},
    {.Name = "Bmp8", .Format = "bmp", .Bpp = 8, .Width = 6, .Height = 4},
    {.Name = "Bmp8TopDown",
     .Format = "bmp",
     .Bpp = 8,
     .Width = 5,
     .Height = 4,
     .Bmp = {.TopDown = true}},
    {.Name = "Bmp8Core",
     .Format = "bmp",
     .Bpp = 8,
     .Width = 5,
     .Height = 3,
     .Bmp = {.Header = TBmpHeader::Core}},
    {.Name = "Bmp8Rle",
     .Format = "bmp",
     .Bpp = 8,
     .Width = 9,
     .Height = 4,
     .Runs = true,
     .Bmp = {.Rle = true}},
    {.Name = "Bmp4Rle",
     .Format = "bmp",
     .Bpp = 4,
     .Width = 9,
     .Height = 4,
     .Runs = true,
     .Bmp = {.Rle = true}},
    {.Name = "Bmp16Rgb555", .Format = "bmp", .Bpp = 16, .Width = 5, .Height = 3},
    {.Name = "Bmp16Rgb565",
     .Format = "bmp",
     .Bpp = 16,
     .Width = 5,
     .Height = 3,
     .Rgb565 = true,
     .Bmp = {.Bitfields = true}},
    {.Name = "Bmp16Rgb565V4",
     .Format = "bmp",
     .Bpp = 16,
     .Width = 3,
     .Height = 3,
     .Rgb565 = true,
     .Bmp = {.Header = TBmpHeader::V4, .Bitfields = true}},
    {.Name = "Bmp24", .Format = "bmp", .Bpp = 24, .Width = 3, .Height = 2},
    {.Name = "Bmp24TopDown",
     .Format = "bmp",
     .Bpp = 24,
     .Width = 5,
     .Height = 3,
     .Bmp = {.TopDown = true}},
    {.Name = "Bmp24Core",
     .Format = "bmp",
     .Bpp = 24,
     .Width = 5,
     .Height = 3,
     .Bmp = {.Header = TBmpHeader::Core}},
    {.Name = "Bmp24V5",
     .Format = "bmp",
     .Bpp = 24,
     .Width = 5,
     .Height = 3,
     .Bmp = {.Header = TBmpHeader::V5}},
    {.Name = "Bmp32Rgb", .Format = "bmp", .Bpp = 32, .Width = 4, .Height = 3},
    {.Name = "Bmp32AlphaBitfields",
     .Format = "bmp",
     .Bpp = 32,
     .Width = 4,
     .Height = 3,
     .Bmp = {.Bitfields = true}},
    {.Name = "Bmp32V5Alpha",
     .Format = "bmp",
     .Bpp = 32,
     .Width = 4,
     .Height = 3,
     .Bmp = {.Header = TBmpHeader::V5, .Bitfields = true}},
    {.Name = "Tga16", .Format = "tga", .Bpp = 32, .Tga = {.BitsPerPixel = 16}},
    {.Name = "Tga24", .Format = "tga", .Bpp = 32, .Tga = {.BitsPerPixel = 24}},
    {.Name = "Tga32", .Format = "tga", .Bpp = 32},
    {.Name = "Tga16Rle",
     .Format = "tga",
     .Bpp = 32,
     .Runs = true,
     .Tga = {.BitsPerPixel = 16, .Rle = true}},
    {.Name = "Tga24Rle",
     .Format = "tga",
     .Bpp = 32,
     .Runs = true,
     .Tga = {.BitsPerPixel = 24, .Rle = true}},
    {.Name = "Tga32Rle", .Format = "tga", .Bpp = 32, .Runs = true, .Tga = {.Rle = true}},
    {.Name = "Tga32RleRowByRow",
     .Format = "tga",
     .Bpp = 32,
     .Runs = true,
     .Tga = {.Rle = true, .RleAcrossRows = false}},
    {.Name = "Tga24RleTopFirst",
     .Format = "tga",
     .Bpp = 24,
     .Runs = true,
     .Tga = {.BitsPerPixel = 24, .Rle = true, .TopFirst = true}},
    {.Name = "TgaFromIndexed", .Format = "tga", .Bpp = 8, .Tga = {.BitsPerPixel = 24}},
    {.Name = "JpegRgb",
     .Format = "jpeg",
     .Bpp = 24,
     .Width = 40,
     .Height = 24,
     .Jpeg = {.Quality = 95},
     .Tolerance = 12},
    {.Name = "JpegProgressive",
     .Format = "jpeg",
     .Bpp = 24,
     .Width = 33,
     .Height = 17,
     .Jpeg = {.Quality = 95, .Progressive = true},
     .Tolerance = 12},
    {.Name = "JpegGrey",
     .Format = "jpeg",
     .Bpp = 24,
     .Width = 24,
     .Height = 16,
     .Jpeg = {.Quality = 95, .Colour = TJpegColour::Grey},
     .Tolerance = 6},
    {.Name = "JpegCmyk",
     .Format = "jpeg",
     .Bpp = 24,
     .Width = 24,
     .Height = 16,
     .Jpeg = {.Quality = 95, .Colour = TJpegColour::Cmyk},
     .Tolerance = 12},
};

INSTANTIATE_TEST_SUITE_P(Formats, PictureRoundTrip, ::testing::ValuesIn(PictureCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// ---------------------------------------------------------------------------------------
// TGA from bytes written out by hand.

const TBgraQuad A = Bgra(1, 2, 3), B = Bgra(4, 5, 6), C = Bgra(7, 8, 9), D = Bgra(10, 11, 12);
// A pixel the decoder never wrote. Its alpha is 0 as well, which sets it apart from a decoded
// black pixel with alpha 255.
const TBgraQuad Zero = Bgra(0, 0, 0, 0);

// Builds the 18-byte header; numbers are little-endian. The cases use type 2 for plain pixels and
// 10 for run-length ones. Descriptor 0x20 means that the top row is stored first. Byte 1, the
// colour map flag, stays 0 and is set by the refusal cases that need it. An IdLength only declares
// the field, and the caller has to add its bytes.
TBytes TgaHeader(int Type, int W, int H, int Depth, int Descriptor = 0, int IdLength = 0) {
    TBytes d(18, 0);
    d[0] = uint8_t(IdLength);
    d[2] = uint8_t(Type);
    PutU16(d, 12, uint16_t(W));
    PutU16(d, 14, uint16_t(H));
    d[16] = uint8_t(Depth);
    d[17] = uint8_t(Descriptor);
    return d;
}

// Takes the left side by value, so a chain of header, packet bytes and pixels grows one buffer
// from left to right.
TBytes operator+(TBytes L, const TBytes& R) {
    L.insert(L.end(), R.begin(), R.end());
    return L;
}

// Three bytes without alpha, so it fits depth 24 alone; cases of other depths spell their bytes
// out.
TBytes Px(const TBgraQuad& Q) {
    return {Q.Blue, Q.Green, Q.Red};
}

struct TTgaCase {
    const char* Name;
    TBytes File;
    std::vector<std::vector<TBgraQuad>> Rows; // top row first
};

std::ostream& operator<<(std::ostream& Os, const TTgaCase& C) {
    return Os << C.Name;
}

class TgaBytes : public ::testing::TestWithParam<TTgaCase> {};

TEST_P(TgaBytes, GivesThesePixels) {
    const TTgaCase& c = GetParam();
    const auto out = DecodeTga(c.File.data(), c.File.size());
    ASSERT_EQ(out->Height, int(c.Rows.size()));
    // Reads the first row, so a case needs at least one, and its rows must be equally long. Both
    // sizes are asserted before the loops index Rows with them.
    ASSERT_EQ(out->Width, int(c.Rows[0].size()));
    for (int y = 0; y < out->Height; ++y)
        for (int x = 0; x < out->Width; ++x)
            EXPECT_EQ(out->PixelColor(x, y), c.Rows[size_t(y)][size_t(x)])
                << "pixel " << x << "," << y << " is " << ToString(out->PixelColor(x, y));
}

// In a packet's first byte the high bit means a run and the low seven bits hold the count less
// one. For "RunCrossesRowEnd", 0x83 is a run of 4: three A fill the bottom row and the fourth
// starts the top row, where 0x01 adds the two pixels B and C. Pixels past the end are dropped. A
// file that breaks off keeps the whole pixels it had, so the half-read fourth pixel of
// "TruncatedInsideRawPacket" stays Zero. Five-bit channels are shifted up: 31 gives 248.
const TTgaCase TgaCases[] = {
    {"FirstStoredRowIsBottom",
     TgaHeader(2, 2, 2, 24) + TBytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
     {{C, D}, {A, B}}},
    {"SixteenBits",
     TgaHeader(2, 1, 2, 16) + TBytes{0xFF, 0x7F, 0x1F, 0x00},
     {{Bgra(248, 0, 0)}, {Bgra(248, 248, 248)}}},
    {"ThirtyTwoBitsKeepAlpha", TgaHeader(2, 1, 1, 32) + TBytes{1, 2, 3, 4}, {{Bgra(1, 2, 3, 4)}}},
    {"IdFieldSkipped", TgaHeader(2, 1, 1, 24, 0, 5) + TBytes{9, 9, 9, 9, 9} + Px(A), {{A}}},
    {"TopFirstDescriptor",
     TgaHeader(2, 2, 2, 24, 0x20) + Px(A) + Px(B) + Px(C) + Px(D),
     {{A, B}, {C, D}}},
    {"RunOfSix", TgaHeader(10, 6, 1, 24) + TBytes{0x85} + Px(A), {{A, A, A, A, A, A}}},
    {"RunCrossesRowEnd",
     TgaHeader(10, 3, 2, 24) + TBytes{0x83} + Px(A) + TBytes{0x01} + Px(B) + Px(C),
     {{A, B, C}, {A, A, A}}},
    {"RawCrossesRowEnd",
     TgaHeader(10, 2, 2, 24) + TBytes{0x02} + Px(A) + Px(B) + Px(C) + TBytes{0x80} + Px(D),
     {{C, D}, {A, B}}},
    {"PacketsCrossIntoTopRow",
     TgaHeader(10, 2, 3, 24) + TBytes{0x80} + Px(A) + TBytes{0x81} + Px(B) + TBytes{0x02} + Px(C) +
         Px(D) + Px(A),
     {{D, A}, {B, C}, {A, B}}},
    {"RunPastEndDropped",
     TgaHeader(10, 2, 1, 24) + TBytes{0x85} + Px(A) + TBytes{0x80} + Px(B),
     {{A, A}}},
    {"RawPastEndDropped", TgaHeader(10, 2, 1, 24) + TBytes{0x02} + Px(A) + Px(B) + Px(C), {{A, B}}},
    {"TruncatedInsideRawPacket",
     TgaHeader(10, 2, 2, 24) + TBytes{0x03} + Px(A) + Px(B) + Px(C) + TBytes{10},
     {{C, Zero}, {A, B}}},
    {"TruncatedRunValue", TgaHeader(10, 2, 1, 32) + TBytes{0x81, 1, 2}, {{Zero, Zero}}},
    {"RleSixteenBits",
     TgaHeader(10, 3, 1, 16) + TBytes{0x81, 0x1F, 0x00, 0x00, 0xE0, 0x03},
     {{Bgra(248, 0, 0), Bgra(248, 0, 0), Bgra(0, 248, 0)}}},
};

INSTANTIATE_TEST_SUITE_P(Tga, TgaBytes, ::testing::ValuesIn(TgaCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// Has no expected result, because within a suite every refused file must end the same way. The
// three formats share it.
struct TRejectCase {
    const char* Name;
    TBytes File;
};

std::ostream& operator<<(std::ostream& Os, const TRejectCase& C) {
    return Os << C.Name;
}

class TgaRejected : public ::testing::TestWithParam<TRejectCase> {};

// A header that is not taken gives an empty bitmap, never an exception, leaves a given
// bitmap as it was, and allocates no picture.
TEST_P(TgaRejected, LeavesBitmapUnchanged) {
    const TBytes& f = GetParam().File;
    // A bitmap of another size and depth than the files claim, so that even a partly applied
    // header would show.
    TBitmap given = MakePatternBitmap(3, 2, 8);
    const TBitmap before = given;
    // Starts after the test's own bitmaps are made, so that their memory isn't counted.
    TAllocationWatch watch;
    // Both forms are tried: this one fills a bitmap of the caller, the next returns a new one.
    DecodeTga(f.data(), f.size(), given);
    const auto fresh = DecodeTga(f.data(), f.size());
    EXPECT_LT(watch.Largest(), SmallAllocation);
    EXPECT_EQ(given.Pixels, before.Pixels);
    EXPECT_EQ(given.Width, 3);
    EXPECT_EQ(given.BitsPerPixel, 8);
    EXPECT_TRUE(fresh->Empty());
    EXPECT_EQ(fresh->Width, 0);
    EXPECT_EQ(fresh->Height, 0);
}

// "WiderThanLimit" brings all its pixel bytes, so the width alone can be the reason.
// "HugeRawFewBytes" claims 16384 x 16384 x 4 bytes, 1 GiB, and has 100. "TruncatedRawPicture" has
// 11 of its 12 bytes and is refused, whereas a run-length picture that breaks off is still decoded
// in part; with no packet at all it is refused too.
const TRejectCase TgaRejects[] = {
    {"Empty", {}},
    {"ShortHeader", TBytes(17, 0)},
    {"ColourMapped",
     [] {
         TBytes d = TgaHeader(1, 2, 1, 24) + Px(A) + Px(B);
         d[1] = 1;
         return d;
     }()},
    {"ColourMapOnTrueColour",
     [] {
         // The type says true colour, but the colour map flag is set: refused as well, although
         // the pixels themselves would be readable.
         TBytes d = TgaHeader(2, 2, 1, 24) + Px(A) + Px(B);
         d[1] = 1;
         return d;
     }()},
    {"EightBits", TgaHeader(2, 2, 1, 8) + TBytes{1, 2}},
    {"GreyType", TgaHeader(3, 2, 1, 16) + TBytes{1, 2, 3, 4}},
    {"OddDepth", TgaHeader(2, 1, 1, 20) + TBytes{1, 2, 3}},
    {"ZeroWidth", TgaHeader(2, 0, 5, 24) + Px(A)},
    {"ZeroHeight", TgaHeader(10, 5, 0, 24) + TBytes{0x80} + Px(A)},
    {"WiderThanLimit",
     TgaHeader(2, MaxPictureSide + 1, 1, 16) + TBytes((MaxPictureSide + 1) * 2, 7)},
    {"HugeRawFewBytes", TgaHeader(2, MaxPictureSide, MaxPictureSide, 32) + TBytes(100, 1)},
    {"HugeRleFewBytes",
     TgaHeader(10, MaxPictureSide, MaxPictureSide, 32) + TBytes{0xFF, 1, 2, 3, 4}},
    {"RleWithoutData", TgaHeader(10, 2, 2, 24)},
    {"TruncatedRawPicture", TgaHeader(2, 2, 2, 24) + Px(A) + Px(B) + Px(C) + TBytes{1, 2}},
};

INSTANTIATE_TEST_SUITE_P(Tga, TgaRejected, ::testing::ValuesIn(TgaRejects),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// ---------------------------------------------------------------------------------------
// BMP from bytes written out by hand: 8-bit palettes whose entry i has blue i, so a
// pixel's blue is its index.

TBytes BmpFile(int W, int H, int Bpp, uint32_t Compression, const TBytes& PixelData) {
    // An indexed picture gets its full palette, 256 entries at 8 bits; deeper ones get none.
    const int colours = Bpp <= 8 ? 1 << Bpp : 0;
    TBytes d(14 + 40, 0);
    d[0] = 'B';
    d[1] = 'M';
    // The pixels start after headers and palette, at 54 + 4 * 256 = 1078 for 8 bits.
    PutU32(d, 10, uint32_t(14 + 40 + 4 * colours));
    PutU32(d, 14, 40);
    PutU32(d, 18, uint32_t(W));
    // A positive height means that the bottom row is stored first, so PixelData starts with the
    // last row of the expected table.
    PutU32(d, 22, uint32_t(H));
    PutU16(d, 26, 1);
    PutU16(d, 28, uint16_t(Bpp));
    PutU32(d, 30, Compression);
    for (int i = 0; i < colours; ++i) d.insert(d.end(), {uint8_t(i), 100, 200, 0});
    // The total size can be written only now, when the palette is part of d.
    PutU32(d, 2, uint32_t(d.size() + PixelData.size()));
    return d + PixelData;
}

struct TBmpCase {
    const char* Name;
    TBytes File;
    std::vector<std::vector<int>> Rows; // palette indices, top row first
};

std::ostream& operator<<(std::ostream& Os, const TBmpCase& C) {
    return Os << C.Name;
}

class BmpBytes : public ::testing::TestWithParam<TBmpCase> {};

TEST_P(BmpBytes, GivesTheseIndices) {
    const TBmpCase& c = GetParam();
    const auto out = DecodeBmp(c.File.data(), c.File.size());
    ASSERT_EQ(out->Height, int(c.Rows.size()));
    ASSERT_EQ(out->Width, int(c.Rows[0].size()));
    for (int y = 0; y < out->Height; ++y)
        for (int x = 0; x < out->Width; ++x) {
            const TBgraQuad q = out->PixelColor(x, y);
            EXPECT_EQ(q.Blue, c.Rows[size_t(y)][size_t(x)]) << "pixel " << x << "," << y;
            // Red is 200 in every palette entry, so this fails for a pixel that didn't get its
            // colour from the palette.
            EXPECT_EQ(q.Red, 200);
        }
}

// In "Rle8RunsAndEndOfLine" 3,7 writes three sevens, 0,0 goes to the next row up, 2,9 writes two
// nines and 0,1 ends; pixels no code touched have index 0. In "Rle8Delta" 0,2,1,1 moves one right
// and one up, and of the five sixes that follow three fit. An absolute run of three bytes has a
// fourth to pad it. Runs stop at the right edge, and a delta above the top draws nothing. In a
// 4-bit run the two halves of 0x12 alternate: 1, 2, 1, 2, 1.
const TBmpCase BmpCases[] = {
    // 1 bit: the leftmost pixel is the high bit; the first stored row is the bottom one.
    {"OneBitBottomUp", BmpFile(3, 2, 1, 0, {0x40, 0, 0, 0, 0xA0, 0, 0, 0}), {{1, 0, 1}, {0, 1, 0}}},
    {"FourBitHighNibbleFirst", BmpFile(3, 1, 4, 0, {0x12, 0x30, 0, 0}), {{1, 2, 3}}},
    {"LastRowWithoutPadding", BmpFile(2, 2, 8, 0, {1, 2, 0, 0, 3, 4}), {{3, 4}, {1, 2}}},
    {"Rle8RunsAndEndOfLine",
     BmpFile(4, 2, 8, 1, {3, 7, 0, 0, 2, 9, 0, 1}),
     {{9, 9, 0, 0}, {7, 7, 7, 0}}},
    {"Rle8AbsoluteOddPadded",
     BmpFile(4, 2, 8, 1, {0, 3, 1, 2, 3, 0, 1, 4, 0, 1}),
     {{0, 0, 0, 0}, {1, 2, 3, 4}}},
    {"Rle8Delta", BmpFile(4, 2, 8, 1, {0, 2, 1, 1, 5, 6, 0, 1}), {{0, 6, 6, 6}, {0, 0, 0, 0}}},
    {"Rle8RunClippedAtRightEdge",
     BmpFile(4, 2, 8, 1, {6, 8, 0, 0, 1, 2}),
     {{2, 0, 0, 0}, {8, 8, 8, 8}}},
    {"Rle8DeltaAboveTop", BmpFile(2, 2, 8, 1, {0, 2, 0, 5, 1, 1}), {{0, 0}, {0, 0}}},
    {"Rle4Run", BmpFile(5, 1, 4, 2, {5, 0x12, 0, 1}), {{1, 2, 1, 2, 1}}},
    {"Rle4Absolute", BmpFile(5, 1, 4, 2, {0, 3, 0x12, 0x30, 0, 1}), {{1, 2, 3, 0, 0}}},
};

INSTANTIATE_TEST_SUITE_P(Bmp, BmpBytes, ::testing::ValuesIn(BmpCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST(BmpDecode, SixteenBitMasksGiveColours) {
    // 5-5-5: 0x7C00 is full red. 5-6-5 by bit fields: 0x07E0 is full green.
    const TBytes d = BmpFile(1, 1, 16, 0, {0x00, 0x7C, 0, 0});
    // Channels are scaled to the full range here: 31 of 31 gives 255, where the 16-bit TGA cases
    // expect 248.
    auto out = DecodeBmp(d.data(), d.size());
    EXPECT_EQ(out->PixelColor(0, 0), Bgra(0, 0, 255));

    TBitmap b = MakePatternBitmap(1, 1, 16, true);
    // Puts 0x07E0 in place of the pattern's pixel; the two zeros pad the row to four bytes.
    b.Pixels = {0xE0, 0x07, 0, 0};
    const TBytes f = WriteBmp(b, {.Bitfields = true});
    out = DecodeBmp(f.data(), f.size());
    EXPECT_EQ(out->RedMask, 0xF800u);
    EXPECT_EQ(out->PixelColor(0, 0), Bgra(0, 255, 0));
}

// A run-length picture may be as large as its codes can pass over: a delta of 255 rows
// then a run reach the top of a picture 255 rows high (one row more is refused).
TEST(BmpDecode, RlePictureAsLargeAsItsCodesReach) {
    // The codes 0,2,0,254 move up 254 rows from the bottom one, which is row 0 of the picture, and
    // 3,7 writes its first three pixels. The pixel at 2,0 is therefore 7, while 3,0 and the bottom
    // row stay 0.
    const TBytes d = BmpFile(MaxPictureSide, 255, 8, 1, {0, 2, 0, 254, 3, 7});
    const auto out = DecodeBmp(d.data(), d.size());
    ASSERT_EQ(out->Width, MaxPictureSide);
    ASSERT_EQ(out->Height, 255);
    EXPECT_EQ(out->PixelColor(2, 0).Blue, 7);
    EXPECT_EQ(out->PixelColor(3, 0).Blue, 0);
    EXPECT_EQ(out->PixelColor(0, 254).Blue, 0);
}

// No data at all is not an error for BMP, unlike a file that ends after its file header, which is
// refused.
TEST(BmpDecode, EmptyDataGivesEmptyBitmap) {
    const auto out = DecodeBmp(nullptr, 0);
    EXPECT_TRUE(out->Empty());
    EXPECT_TRUE(out->Pixels.empty());
}

TEST(BmpDecode, PaletteShorterThanDepthIsFilledWithBlack) {
    TBitmap b = MakePatternBitmap(4, 1, 8);
    // The file declares three colours while its pixels have 8 bits. The decoder must fill the
    // palette up to 256 entries, so that no index can point past it, and leave the pixels as they
    // are.
    b.Palette.resize(3);
    const TBytes f = WriteBmp(b);
    const auto out = DecodeBmp(f.data(), f.size());
    ASSERT_EQ(out->Palette.size(), 256u);
    EXPECT_EQ(out->Palette[2], b.Palette[2]);
    EXPECT_EQ(out->Palette[3], TBgraQuad{});
    EXPECT_EQ(out->Pixels, b.Pixels);
}

// Damaged variants of a valid 8-bit 4 x 3 BMP (40-byte header: width at 18, height at 22,
// depth at 28, compression at 30, colours used at 46; pixel offset at 10).
TBytes ValidBmp8() {
    return WriteBmp(MakePatternBitmap(4, 3, 8));
}

// Works on its own copy, so each case starts from a whole file. Change gets the bytes by reference
// and may patch or shorten them.
template <class F> TBytes Patched(TBytes D, F Change) {
    Change(D);
    return D;
}

class BmpRejected : public ::testing::TestWithParam<TRejectCase> {};

TEST_P(BmpRejected, RaisesNotValid) {
    const TBytes& f = GetParam().File;
    TAllocationWatch watch;
    try {
        DecodeBmp(f.data(), f.size());
        ADD_FAILURE() << "no exception";
    } catch (const EFormatError& e) {
        // The same text is expected for every kind of damage. An exception of another type isn't
        // caught here and fails the test.
        EXPECT_STREQ(e.what(), "Bitmap image is not valid");
    }
    // Read after the refusal, so it covers everything that DecodeBmp allocated before it gave up.
    EXPECT_LT(watch.Largest(), SmallAllocation);
}

// Sizes must be checked before any arithmetic is done with them: a height of 0x80000000 has no
// positive counterpart in 32 bits. Four pixels at 8 bits fill a row exactly, so the byte missing
// in "PixelsCut" is a pixel; missing padding after the last row is accepted by the cases above.
// Offset 54 holds the red mask: 0xFFFF overlaps the other two, and 0x1F0000 lies above the 16 bits
// of a pixel.
const TRejectCase BmpRejects[] = {
    {"NotBm", Patched(ValidBmp8(), [](TBytes& d) { d[0] = 'X'; })},
    {"OnlyFileHeader", Patched(ValidBmp8(), [](TBytes& d) { d.resize(14); })},
    {"ZeroWidth", Patched(ValidBmp8(), [](TBytes& d) { PutU32(d, 18, 0); })},
    {"ZeroHeight", Patched(ValidBmp8(), [](TBytes& d) { PutU32(d, 22, 0); })},
    {"NegativeWidth", Patched(ValidBmp8(), [](TBytes& d) { PutU32(d, 18, uint32_t(-4)); })},
    {"WiderThanLimit", Patched(ValidBmp8(), [](TBytes& d) { PutU32(d, 18, MaxPictureSide + 1); })},
    {"HugeWidthAndHeight", Patched(ValidBmp8(),
                                   [](TBytes& d) {
                                       // Multiplied in 32 bits, these two numbers would wrap
                                       // around to 1 and look like a tiny picture.
                                       PutU32(d, 18, 0x7FFFFFFF);
                                       PutU32(d, 22, 0x7FFFFFFF);
                                   })},
    {"MostNegativeHeight", Patched(ValidBmp8(), [](TBytes& d) { PutU32(d, 22, 0x80000000); })},
    {"LargestPictureWithoutPixels", Patched(ValidBmp8(),
                                            [](TBytes& d) {
                                                PutU32(d, 18, MaxPictureSide);
                                                PutU32(d, 22, MaxPictureSide);
                                            })},
    {"HeaderSize20", Patched(ValidBmp8(), [](TBytes& d) { PutU32(d, 14, 20); })},
    {"HeaderPastEnd", Patched(ValidBmp8(), [](TBytes& d) { PutU32(d, 14, 1 << 20); })},
    {"SevenBits", Patched(ValidBmp8(), [](TBytes& d) { PutU16(d, 28, 7); })},
    {"Rle4OnEightBits", Patched(ValidBmp8(), [](TBytes& d) { PutU32(d, 30, 2); })},
    {"JpegInside", Patched(ValidBmp8(), [](TBytes& d) { PutU32(d, 30, 4); })},
    {"PaletteCountPastEnd",
     [] {
         // The file has 16 palette entries, 64 bytes, and 12 bytes of pixels. A count of 256 asks
         // for 1,024 bytes, more than are left.
         TBitmap b = MakePatternBitmap(4, 3, 8);
         b.Palette.resize(16);
         return Patched(WriteBmp(b), [](TBytes& d) { PutU32(d, 46, 256); });
     }()},
    {"PaletteCut", Patched(ValidBmp8(), [](TBytes& d) { d.resize(14 + 40 + 10); })},
    {"PixelOffsetPastEnd",
     Patched(ValidBmp8(), [](TBytes& d) { PutU32(d, 10, uint32_t(d.size() + 1)); })},
    {"PixelOffsetInsideHeader", Patched(ValidBmp8(), [](TBytes& d) { PutU32(d, 10, 20); })},
    {"PixelsCut", Patched(ValidBmp8(), [](TBytes& d) { d.pop_back(); })},
    {"TopDownRle", Patched(WriteBmp(MakePatternBitmap(4, 3, 8), {.Rle = true}),
                           [](TBytes& d) { PutU32(d, 22, uint32_t(-3)); })},
    // 1,080 bytes that declare 16384 x 16384: their one code covers a row at most.
    {"Rle8LargestPictureOneCode", BmpFile(MaxPictureSide, MaxPictureSide, 8, 1, {0, 1})},
    {"Rle4LargestPictureOneCode", BmpFile(MaxPictureSide, MaxPictureSide, 4, 2, {0, 1})},
    {"Rle8OneRowMoreThanADeltaReaches", BmpFile(MaxPictureSide, 256, 8, 1, {0, 2, 0, 255})},
    {"Rle8NoCodes", BmpFile(1, 1, 8, 1, {})},
    {"RleCutInsideAbsoluteRun", BmpFile(4, 1, 8, 1, {0, 4, 1, 2})},
    {"RleCutInsideCode", BmpFile(4, 1, 8, 1, {3, 1, 0})},
    {"OverlappingMasks", Patched(WriteBmp(MakePatternBitmap(2, 2, 16, true), {.Bitfields = true}),
                                 [](TBytes& d) { PutU32(d, 54, 0xFFFF); })},
    {"MaskWiderThanPixel", Patched(WriteBmp(MakePatternBitmap(2, 2, 16, true), {.Bitfields = true}),
                                   [](TBytes& d) { PutU32(d, 54, 0x1F0000); })},
    {"BitfieldsOnEightBits", Patched(ValidBmp8(), [](TBytes& d) { PutU32(d, 30, 3); })},
    {"CoreSixteenBits", Patched(WriteBmp(MakePatternBitmap(2, 2, 24), {.Header = TBmpHeader::Core}),
                                [](TBytes& d) { PutU16(d, 24, 16); })},
};

INSTANTIATE_TEST_SUITE_P(Bmp, BmpRejected, ::testing::ValuesIn(BmpRejects),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// ---------------------------------------------------------------------------------------
// JPEG

// The offset of the frame header's height (after FF Cx, length, precision).
size_t FrameSizeOffset(const TBytes& D) {
    // Looks for the first FF C0 (baseline) or FF C2 (progressive). Two marker bytes, two of length
    // and one of precision come before the height, hence i + 5. The width follows at + 2 and the
    // precision lies at - 1. Without a frame header the result is 0, so callers must pass a file
    // that has one.
    for (size_t i = 0; i + 1 < D.size(); ++i)
        if (D[i] == 0xFF && (D[i + 1] == 0xC0 || D[i + 1] == 0xC2)) return i + 5;
    return 0;
}

TBytes ValidJpeg() {
    return WriteJpeg(SmoothBitmap(32, 16));
}

// JPEG stores numbers with the high byte first, unlike the little-endian PutU16 used for BMP and
// TGA. A wrong offset makes at() throw instead of writing outside the buffer.
void PutBigU16(TBytes& D, size_t Offset, unsigned V) {
    D.at(Offset) = uint8_t(V >> 8);
    D.at(Offset + 1) = uint8_t(V);
}

class JpegRejected : public ::testing::TestWithParam<TRejectCase> {};

TEST_P(JpegRejected, RaisesFormatError) {
    const TBytes& f = GetParam().File;
    TAllocationWatch watch;
    // Checks the type alone, since the text depends on where decoding stopped.
    EXPECT_THROW(DecodeJpeg(f.data(), f.size()), EFormatError);
    EXPECT_LT(watch.Largest(), SmallAllocation);
}

// The patched files are whole except for the one field that is changed, so that field is what gets
// them refused. "LargestPictureWithFewBytes" stays within the size limit and has to be caught by
// comparing the claimed size with the length of the file.
const TRejectCase JpegRejects[] = {
    {"Empty", {}},
    {"NotAJpeg", TBytes(100, 0x55)},
    {"StartMarkerOnly", {0xFF, 0xD8}},
    {"CutInsideHeader", Patched(ValidJpeg(), [](TBytes& d) { d.resize(40); })},
    {"ZeroWidth", Patched(ValidJpeg(), [](TBytes& d) { PutBigU16(d, FrameSizeOffset(d) + 2, 0); })},
    {"WiderThanLimit",
     Patched(ValidJpeg(),
             [](TBytes& d) { PutBigU16(d, FrameSizeOffset(d) + 2, MaxPictureSide + 1); })},
    {"HugeWidthAndHeight", Patched(ValidJpeg(),
                                   [](TBytes& d) {
                                       // 65000 still fits the 16-bit field but lies far above
                                       // MaxPictureSide, in both directions.
                                       PutBigU16(d, FrameSizeOffset(d), 65000);
                                       PutBigU16(d, FrameSizeOffset(d) + 2, 65000);
                                   })},
    // A valid 32 x 16 file of about 1 KB that claims the largest size.
    {"LargestPictureWithFewBytes", Patched(ValidJpeg(),
                                           [](TBytes& d) {
                                               PutBigU16(d, FrameSizeOffset(d), MaxPictureSide);
                                               PutBigU16(d, FrameSizeOffset(d) + 2, MaxPictureSide);
                                           })},
    {"ArithmeticCoding", WriteJpeg(SmoothBitmap(32, 16), {.Arithmetic = true})},
    {"TwelveBitSamples", Patched(ValidJpeg(), [](TBytes& d) { d[FrameSizeOffset(d) - 1] = 12; })},
};

INSTANTIATE_TEST_SUITE_P(Jpeg, JpegRejected, ::testing::ValuesIn(JpegRejects),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST(JpegDecode, ErrorCarriesLibjpegMessage) {
    // These bytes lack the start marker FF D8, so libjpeg itself objects, and its words must come
    // through in the exception.
    const TBytes f(64, 0x55);
    try {
        DecodeJpeg(f.data(), f.size());
        FAIL() << "no exception";
    } catch (const EFormatError& e) {
        EXPECT_NE(std::string(e.what()).find("Not a JPEG file"), std::string::npos) << e.what();
    }
}

// The floor of one bit a block must not turn away the most compressible files there are:
// one flat colour, progressive (optimised tables), grey or with subsampled colour.
TEST(JpegDecode, FlatPicturesAreNotTooShort) {
    TBitmap flat;
    // At this size a grey picture has 128 x 96 = 12,288 blocks, so a floor of one bit each asks
    // for 1,536 bytes. The flat files have to stay above that.
    flat.Allocate(1024, 768, 24);
    std::fill(flat.Pixels.begin(), flat.Pixels.end(), uint8_t(90));
    for (TJpegColour colour : {TJpegColour::Grey, TJpegColour::Rgb}) {
        const TBytes f = WriteJpeg(flat, {.Quality = 50, .Colour = colour, .Progressive = true});
        const auto out = DecodeJpeg(f.data(), f.size());
        EXPECT_EQ(out->Width, 1024);
        // Green stands for the whole colour, because the channels are equal in both versions. A
        // difference of 2 allows for rounding at quality 50.
        EXPECT_NEAR(out->PixelColor(500, 400).Green, 90, 2) << f.size() << " bytes";
    }
}

// Damaged entropy data is libjpeg's to mend: the picture keeps its size, and nothing
// else happens than a bitmap or an EFormatError.
TEST(JpegDecode, DamagedDataEndsCleanly) {
    const TBytes good = WriteJpeg(SmoothBitmap(64, 48), {.Quality = 80});
    size_t scan = 0; // the start of the entropy-coded data
    while (scan + 1 < good.size() && !(good[scan] == 0xFF && good[scan + 1] == 0xDA)) ++scan;
    // Keeps the headers and the first half of the coded data, enough to know the size but not to
    // fill the picture.
    const size_t half = scan + (good.size() - scan) / 2;
    const TBytes cut(good.begin(), good.begin() + std::ptrdiff_t(half));
    const auto partial = DecodeJpeg(cut.data(), cut.size());
    EXPECT_EQ(partial->Width, 64);
    EXPECT_EQ(partial->Height, 48);

    for (size_t step = 7; step < 40; step += 11) {
        TBytes bad = good;
        // Starting 20 bytes after the marker leaves the scan header whole, and the last two bytes,
        // the end marker, stay as well. The steps 7, 18 and 29 damage the data more and less
        // densely.
        for (size_t i = scan + 20; i + 2 < bad.size(); i += step) bad[i] ^= 0x5A;
        try {
            const auto out = DecodeJpeg(bad.data(), bad.size());
            // If a bitmap comes back, its buffer must match its size. The empty handler below
            // accepts the other permitted ending, an EFormatError, while any other exception fails
            // the test.
            EXPECT_EQ(out->Pixels.size(), out->Stride * size_t(out->Height));
        } catch (const EFormatError&) {
        }
    }
}

} // namespace

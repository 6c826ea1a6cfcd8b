// The negative rule, the screen form of each pixel format, and transparency of black.
#include "shell/u_MainPages.h"
#include "shell/u_Picture.h"

#include <QPainter>
#include <gtest/gtest.h>

namespace {
// Builds a picture with deliberate spare bytes after each row. The byte values step by 37, which
// is odd, so they repeat only after 256 bytes and a byte changed by mistake or taken from a
// neighbouring place shows up in a comparison.
TBitmap pattern(int w, int h, int bpp, int padding) {
    TBitmap p;
    p.Width = w;
    p.Height = h;
    p.BitsPerPixel = bpp;
    // For 3 pixels at 24 bits and a padding of 3, the stride is 9 + 3 = 12, so row 1 starts at
    // byte 12.
    p.Stride = PictureRowBytes(w, bpp) + size_t(padding);
    p.Pixels.resize(p.Stride * size_t(h));
    for (size_t i = 0; i < p.Pixels.size(); ++i) p.Pixels[i] = uint8_t(i * 37 + 11);
    // One entry for every possible index: 2 at 1 bit, 16 at 4 bits, 256 at 8 bits. Deeper formats
    // keep an empty palette.
    if (bpp <= 8) p.Palette.assign(size_t(1) << bpp, TBgraQuad{0x30, 0x20, 0x10, 0});
    return p;
}
} // namespace

// RowBytes is written out by hand so that PictureRowBytes is checked against it too. Bits round up
// to whole bytes: 5 pixels of 4 bits are 20 bits, hence 3 bytes.
struct TNegativeCase {
    int Bpp, Width, RowBytes;
};

class Negative : public testing::TestWithParam<TNegativeCase> {};

TEST_P(Negative, InvertsExactlyTheRowsPixelBytes) {
    const auto c = GetParam();
    const int padding = 3;
    const TBitmap before = pattern(c.Width, 2, c.Bpp, padding);
    ASSERT_EQ(PictureRowBytes(c.Width, c.Bpp), size_t(c.RowBytes));
    TBitmap p = before;
    ApplyNegative(p);
    // At 1 bit and 9 pixels the stride is 2 + 3 = 5: bytes 0 and 1 of each row must be flipped,
    // unused low bits included, and bytes 2 to 4 must stay.
    for (int y = 0; y < 2; ++y)
        for (size_t x = 0; x < p.Stride; ++x) {
            const size_t i = size_t(y) * p.Stride + x;
            if (x < size_t(c.RowBytes))
                EXPECT_EQ(p.Pixels[i], uint8_t(~before.Pixels[i])) << "row " << y << " byte " << x;
            else
                EXPECT_EQ(p.Pixels[i], before.Pixels[i]) << "padding changed, row " << y;
        }
    ASSERT_EQ(p.Palette.size(), before.Palette.size());
    // Every entry starts with red 0x10, so an inverted palette would show 0xEF here.
    for (size_t i = 0; i < p.Palette.size(); ++i) // indices are inverted, not colours
        EXPECT_EQ(p.Palette[i].Red, before.Palette[i].Red);
    ApplyNegative(p);
    EXPECT_EQ(p.Pixels, before.Pixels); // twice gives the picture back
}

INSTANTIATE_TEST_SUITE_P(Formats, Negative,
                         testing::Values(TNegativeCase{32, 3, 12}, TNegativeCase{24, 3, 9},
                                         TNegativeCase{16, 3, 6}, TNegativeCase{8, 5, 5},
                                         TNegativeCase{4, 5, 3}, TNegativeCase{1, 5, 1},
                                         TNegativeCase{1, 9, 2}));

TEST(Picture, ShortDataIsAnErrorNotARead) {
    TBitmap p = pattern(4, 4, 24, 0);
    // Four rows of 12 bytes need 48; with 47 only the last row is short, by one byte.
    p.Pixels.resize(p.Pixels.size() - 1);
    EXPECT_THROW(ApplyNegative(p), std::runtime_error);
    EXPECT_THROW(PictureToImage(p), std::runtime_error);
    p = pattern(4, 4, 24, 0);
    // 4 * 11 = 44 bytes fit in the 48 present, so a check of the total size alone would not catch
    // this; the stride has to be compared with the row's 12 bytes.
    p.Stride = 11; // less than a row
    EXPECT_THROW(PictureToImage(p), std::runtime_error);
}

// One pixel of each format shows its colour; alpha is ignored.
TEST(Picture, EachFormatShowsItsColour) {
    const TBgraQuad red{0x10, 0x20, 0xF0, 0};
    // Masks are in the order red, green, blue, alpha, and an empty list means all zero. Rgb is
    // 0xRRGGBB, while Bytes are in memory order, lowest byte first.
    struct TCase {
        const char* Name;
        int Bpp;
        std::vector<uint8_t> Bytes;
        std::vector<TBgraQuad> Palette;
        uint32_t Masks[4];
        uint32_t Rgb;
    };
    // Worked example: bytes 0x1F, 0x7C form 0x7C1F, which as 5-5-5 is red 31, green 0, blue 31; a
    // full 5-bit channel must widen to 0xFF, giving 0xFF00FF. An index beyond the palette, such as
    // 9 with three entries, gives black.
    const std::vector<TCase> cases = {
        {"32 plain, alpha 0", 32, {0x10, 0x20, 0xF0, 0x00}, {}, {}, 0xF02010},
        {"32 masks",
         32,
         {0x10, 0x20, 0xF0, 0x80},
         {},
         {0xFF0000, 0xFF00, 0xFF, 0xFF000000},
         0xF02010},
        {"32 other order",
         32,
         {0xAA, 0xF0, 0x20, 0x10},
         {},
         {0xFF00, 0xFF0000, 0xFF000000, 0xFF},
         0xF02010},
        {"24", 24, {0x10, 0x20, 0xF0}, {}, {}, 0xF02010},
        {"16 no masks is 5-5-5", 16, {0x1F, 0x7C}, {}, {}, 0xFF00FF},
        {"16 5-6-5", 16, {0xE0, 0x07}, {}, {0xF800, 0x07E0, 0x001F, 0}, 0x00FF00},
        {"16 5-5-5 green", 16, {0xE0, 0x03}, {}, {0x7C00, 0x03E0, 0x001F, 0}, 0x00FF00},
        {"8", 8, {0x02}, {{}, {}, red}, {}, 0xF02010},
        {"8 past the palette", 8, {0x09}, {{}, {}, red}, {}, 0x000000},
        {"4 high nibble first", 4, {0x20}, {{}, {}, red}, {}, 0xF02010},
        {"1 high bit first", 1, {0x80}, {{}, red}, {}, 0xF02010},
    };
    for (const auto& c : cases) {
        TBitmap p;
        p.Width = 1;
        p.Height = 1;
        p.BitsPerPixel = c.Bpp;
        p.Stride = c.Bytes.size();
        p.Pixels.assign(c.Bytes.begin(), c.Bytes.end());
        p.Palette = c.Palette;
        p.RedMask = c.Masks[0];
        p.GreenMask = c.Masks[1];
        p.BlueMask = c.Masks[2];
        p.AlphaMask = c.Masks[3];
        const uint32_t got = PictureToImage(p).pixel(0, 0);
        EXPECT_EQ(got & 0xFFFFFF, c.Rgb) << c.Name;
        // The source alpha is 0, 0x80 or 0xAA in the 32-bit cases, yet the result must be fully
        // opaque.
        EXPECT_EQ(got >> 24, 0xFFu) << c.Name;
    }
}

// With transparency on, black pixels are not drawn: what lies under the view shows.
TEST(Picture, TransparentBlackLetsTheBackgroundThrough) {
    TBitmap p;
    p.Width = 2;
    p.Height = 1;
    p.BitsPerPixel = 24;
    p.Stride = 6;
    p.Pixels = {0, 0, 0, 0x00, 0x00, 0xFF}; // black, red
    TImageView view;
    view.resize(2, 1);
    view.SetPicture(p);
    // The picture is set once, before the loop, so switching transparency has to rework the
    // picture the view already holds.
    for (bool transparent : {false, true}) {
        view.SetTransparent(transparent);
        QImage canvas(2, 1, QImage::Format_RGB32);
        canvas.fill(QColor(0, 0, 255));
        // DrawChildren without DrawWindowBackground keeps the widget from filling its own
        // background, which would hide the blue canvas.
        view.render(&canvas, QPoint(), QRegion(), QWidget::DrawChildren);
        EXPECT_EQ(canvas.pixel(0, 0) & 0xFFFFFF, transparent ? 0x0000FFu : 0x000000u);
        EXPECT_EQ(canvas.pixel(1, 0) & 0xFFFFFF, 0xFF0000u);
    }
}

// When memory is short, an image that cannot be made is an error, raised where the
// command runs, never a write through a null image while painting.
TEST(Picture, ImageThatCannotBeMadeIsAnError) {
    // Swaps the image-making hook for its lifetime. Saved is initialised before the constructor
    // body replaces the hook, and the destructor puts it back even if an exception leaves the
    // scope.
    struct TFailingImages {
        decltype(NewPictureImage) Saved = NewPictureImage;
        TFailingImages() {
            NewPictureImage = [](int, int, QImage::Format) { return QImage(); };
        }
        ~TFailingImages() { NewPictureImage = Saved; }
    };
    TBitmap p;
    p.Width = 2;
    p.Height = 1;
    p.BitsPerPixel = 24;
    p.Stride = 8;
    p.Pixels = {0, 0, 0, 0x00, 0x00, 0xFF, 0, 0}; // black, red
    QImage opaque(64, 64, QImage::Format_RGB32);
    opaque.fill(Qt::white);
    TImageView view;
    view.resize(2, 1);
    view.SetPicture(p);
    {
        TFailingImages fail;
        EXPECT_THROW(KeyOutBlack(opaque), std::runtime_error);
        // Qt makes the converted argument without the hook, so the error has to come from
        // KeyOutBlack itself, here for an input that is not 32-bit.
        EXPECT_THROW(KeyOutBlack(opaque.convertToFormat(QImage::Format_RGB888)),
                     std::runtime_error);
        TBitmap indexed = p;
        // The same 8 bytes still hold a valid row, since 2 pixels at 8 bits need only 2, so the
        // size checks do not cause the throw.
        indexed.BitsPerPixel = 8;
        indexed.Palette.assign(256, TBgraQuad{});
        EXPECT_THROW(PictureToImage(indexed), std::runtime_error);
        EXPECT_THROW(view.SetTransparent(true), std::runtime_error);
        // A failed switch must change nothing: the flag stays off and the earlier opaque image is
        // kept for painting.
        EXPECT_FALSE(view.Transparent());
        QImage canvas(2, 1, QImage::Format_RGB32);
        canvas.fill(QColor(0, 0, 255));
        view.render(&canvas, QPoint(), QRegion(), QWidget::DrawChildren);
        EXPECT_EQ(canvas.pixel(0, 0) & 0xFFFFFF, 0x000000u) << "still shown opaque";
    }
    // With the hook restored, the same view must accept the switch that failed before.
    view.SetTransparent(true);
    EXPECT_TRUE(view.Transparent());
    EXPECT_EQ(KeyOutBlack(opaque).pixel(0, 0), 0xFFFFFFFFu);
}

TEST(Picture, ViewCentresThePicture) {
    TBitmap p;
    p.Width = 2;
    p.Height = 2;
    p.BitsPerPixel = 24;
    p.Stride = 6;
    p.Pixels.assign(12, 0xFF); // white
    TImageView view;
    view.resize(7, 6);
    view.SetPicture(p);
    QImage canvas(7, 6, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    view.render(&canvas, QPoint(), QRegion(), QWidget::DrawChildren);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 7; ++x) {
            // The odd spare column goes to the right: 5 spare columns split into 2 on the left and
            // 3 on the right.
            const bool inside = x >= 2 && x < 4 && y >= 2 && y < 4; // (7-2)/2 = 2, (6-2)/2 = 2
            EXPECT_EQ(canvas.pixel(x, y) & 0xFFFFFF, inside ? 0xFFFFFFu : 0u) << x << "," << y;
        }
}

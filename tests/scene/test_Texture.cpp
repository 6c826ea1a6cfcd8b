// Decoded pictures into the form textures are uploaded in, and what that costs.
#include "archive/u_PakTree.h"
#include "scene/u_Texture.h"
#include "tests/scene/GLTest.h"
#include "tests/support/AllocationWatch.h"
#include "tests/support/PictureFixtures.h"
#include "tests/support/TempDir.h"

#include <fstream>

namespace {

// Every pixel format gives the picture's colours, RGB without pure black and RGBA with it.
TEST(TexturePixels, EveryFormatGivesThePictureColours) {
    // The formats up to 8 bits take their colours from a palette and the others from the pixel
    // bytes, so black is removed or planted in a different way for each kind.
    for (int bpp : {1, 4, 8, 16, 24, 32})
        for (bool black : {false, true}) {
            SCOPED_TRACE(testing::Message() << bpp << " bits, black " << black);
            TBitmap b = MakePatternBitmap(5, 3, bpp);
            if (bpp <= 8) {
                for (auto& q : b.Palette)
                    if (!(q.Red | q.Green | q.Blue)) q.Blue = 1; // near black stays opaque
                if (black) b.Palette[0] = {};
            } else if (black) {
                std::fill(b.Pixels.begin(), b.Pixels.begin() + bpp / 8, uint8_t(0)); // (0, 0)
            }
            TTexPixels p;
            BitmapToPixels(b, p);
            // Worked out from the colours that are really there and not from the loop's flag,
            // because it depends on the pattern whether a black palette entry is used by a pixel.
            bool anyBlack = false;
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 5; ++x) {
                    const TBgraQuad q = b.PixelColor(x, y);
                    anyBlack |= !(q.Red | q.Green | q.Blue);
                }
            ASSERT_EQ(p.Width, 5);
            ASSERT_EQ(p.Height, 3);
            EXPECT_EQ(p.HasBlack, anyBlack);
            const size_t channels = anyBlack ? 4 : 3;
            // 15 pixels without padding between the rows: 45 bytes as RGB or 60 as RGBA.
            ASSERT_EQ(p.Bytes.size(), 15 * channels);
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 5; ++x) {
                    const TBgraQuad q = b.PixelColor(x, y);
                    const uint8_t* t = p.Bytes.data() + (size_t(y) * 5 + size_t(x)) * channels;
                    EXPECT_EQ(t[0], q.Red) << x << "," << y;
                    EXPECT_EQ(t[1], q.Green) << x << "," << y;
                    EXPECT_EQ(t[2], q.Blue) << x << "," << y;
                    if (anyBlack) {
                        // Pure black is the transparent colour, and any other colour is fully
                        // opaque.
                        EXPECT_EQ(t[3], (q.Red | q.Green | q.Blue) ? 255 : 0);
                    }
                }
        }
}

// A small run-length BMP of 1024 x 1024 as a texture: its decoded bitmap and one buffer of
// the picture's size, not three.
TEST(TexturePixels, RlePictureCostsItsBitmapAndOneBuffer) {
    REQUIRE_GL();
    const int side = 1024;
    TBitmap b;
    b.Allocate(side, side, 8);
    b.Palette.assign(256, TBgraQuad{10, 20, 30, 0});
    b.Palette[0] = {}; // pure black
    std::fill(b.Pixels.begin(), b.Pixels.end(), uint8_t(1));
    // A single black pixel is enough to make the whole texture RGBA, the larger of the two forms.
    b.Pixels[0] = 0;
    const TBytes file = WriteBmp(b, {.Rle = true});
    // The one-coloured rows pack well, so the file stays small against the 1 MiB bitmap and hardly
    // counts in the total below.
    ASSERT_LT(file.size(), 32u * 1024);
    TTempDir dir;
    std::ofstream(dir.Path() / "pic.bmp", std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    // ArxDir is global. It points to the temporary folder while the node is decoded, so that
    // pic.bmp is found there, and is put back afterwards.
    const std::string savedDir = ArxDir;
    ArxDir = dir.Dir();
    TArxTree tree;
    TTreeNode* node = tree.Add(nullptr, "pic.bmp", std::make_unique<TArxNode>());

    const size_t n = size_t(side) * side;
    uint32_t texture = 0;
    size_t total = 0, largest = 0;
    {
        // Covers decoding and upload together. The figures are taken before the checks, whose own
        // messages may allocate.
        TAllocationWatch watch;
        TTexPixels p;
        DecodeTextureNode(node, p);
        EXPECT_TRUE(p.HasBlack);
        texture = CreateGLTexture(p);
        total = watch.Total();
        largest = watch.Largest();
    }
    ArxDir = savedDir;
    EXPECT_NE(texture, 0u);
    glDeleteTextures(1, &texture);
    EXPECT_EQ(largest, 4 * n) << "the RGBA buffer";
    // One byte per pixel for the bitmap and four for the buffer make 5 n, with a quarter of n to
    // spare. A further RGB copy would add 3 n and go over.
    EXPECT_LT(total, 5 * n + n / 4) << "the 8-bit bitmap and the RGBA buffer, little else";
}

} // namespace

/*
 * Writes one 9 by 5 pattern as BMP, TGA and JPEG, stores the encoded bytes in an archive, and
 * decodes them again through tree nodes. The archive must be written and loaded before Node can
 * look up an entry. Pixels are compared for the BMP entries alone; TGA and JPEG are checked by
 * depth and one dimension.
 */
#include "archive/u_PakPicture.h"
#include "tests/archive/PakTestEnv.h"
#include "tests/support/PictureFixtures.h"

namespace {

class PictureNodeTest : public TPakTestEnv {};

// Picture entries read through the archive (stored or imploded, or a loose copy) decode
// to the same pixels as the bytes themselves.
TEST_F(PictureNodeTest, EntriesDecodeThroughTheReader) {
    TBitmap pattern = MakePatternBitmap(9, 5, 24);
    auto bytes = [](const TBytes& b) { return std::string(b.begin(), b.end()); };
    std::string bmp = bytes(WriteBmp(pattern)), tga = bytes(WriteTga(MakePatternBitmap(9, 5, 32)));
    std::string jpg = bytes(WriteJpeg(pattern));
    // The archived d.bmp is the text "stale", which is no bitmap, so its 9 by 5 result can come
    // only from the loose file.
    std::string pak = WritePak("p.pak", {{"PIC\\a.bmp", Imploded(bmp), 1, int32_t(bmp.size())},
                                         {"PIC\\b.tga", tga},
                                         {"PIC\\c.jpg", jpg},
                                         {"PIC\\d.bmp", "stale"}});
    Temp.Write("game/pic/D.BMP", bmp); // the loose copy wins
    Load(pak);
    for (const char* path : {"PIC\\a.bmp", "PIC\\d.bmp"}) {
        auto b = LoadBmpNode(Node(path));
        ASSERT_TRUE(b) << path;
        EXPECT_EQ(b->Width, 9);
        EXPECT_EQ(b->Height, 5);
        EXPECT_EQ(b->PixelColor(3, 2), pattern.PixelColor(3, 2)) << path;
    }
    auto t = LoadTgaNode(Node("PIC\\b.tga"));
    EXPECT_EQ(t->BitsPerPixel, 32);
    EXPECT_EQ(t->Width, 9);
    auto j = LoadJpegNode(Node("PIC\\c.jpg"));
    EXPECT_EQ(j->BitsPerPixel, 24);
    EXPECT_EQ(j->Height, 5);
    EXPECT_THROW(LoadJpegNode(Node("PIC")), std::exception) << "a folder has no picture";
}

} // namespace

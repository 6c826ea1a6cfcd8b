// The LLF reader on arbitrary bytes (byte 0 even: imploded as a whole; odd: as exploded),
// then its colours on a small level of a quad and a triangle.
#include "fuzz/LevelFuzz.h"

#include "tests/support/LevelFixture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    if (Size < 1) return 0;
    static const std::string fts = [] {
        TLevelFixture f;
        f.Cells.resize(1);
        f.Cells[0].Polys = {LevelQuad({0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}, 0, 0),
                            LevelTriangle({0, -1, 0}, {1, -1, 0}, {0, -1, 1}, 0, 0)};
        return BuildFtsBody(f);
    }();
    FuzzLevelReader(
        Data, Size, [](TMemoryStream& S, TArx_Level& L) { ReadLlf(S, L); },
        [](const uint8_t* Body, size_t Rest, TArx_Level& L) { ReadLlfBody(Body, Rest, L); },
        [](TArx_Level& L) {
            ReadFtsBody(reinterpret_cast<const uint8_t*>(fts.data()), fts.size(), L);
            BuildAndWalk(L);
        });
    return 0;
}

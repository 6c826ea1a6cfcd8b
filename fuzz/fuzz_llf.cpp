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
    TArx_Level level;
    try {
        if (Data[0] % 2 == 0) {
            TMemoryStream s;
            s.Write(Data + 1, Size - 1);
            s.SetPosition(0);
            ReadLlf(s, level);
        } else {
            ReadLlfBody(Data + 1, Size - 1, level);
        }
        ReadFtsBody(reinterpret_cast<const uint8_t*>(fts.data()), fts.size(), level);
        BuildAndWalk(level);
    } catch (const EFormatError&) {
    } catch (const EStreamError&) {
    }
    return 0;
}

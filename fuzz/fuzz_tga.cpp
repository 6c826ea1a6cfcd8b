// Fuzz target: DecodeTga on arbitrary bytes. Seeds: tools/picture_seeds writes them.
#include "archive/u_PakPicture.h"

#include <cstdint>
#include <cstdlib>
#include <utility>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    try {
        auto bitmap = DecodeTga(Data, Size);
        // Touch the corners and the middle, so a size that disagrees with the rows shows.
        if (!bitmap->Empty()) {
            if (bitmap->Pixels.size() != bitmap->Stride * size_t(bitmap->Height)) std::abort();
            const int w = bitmap->Width, h = bitmap->Height;
            volatile uint8_t sink = 0;
            const std::pair<int, int> points[] = {{0, 0}, {w - 1, h - 1}, {w / 2, h / 2}};
            for (auto [x, y] : points) sink = sink + bitmap->PixelColor(x, y).Red;
        }
    } catch (const EFormatError&) {
    }
    return 0;
}

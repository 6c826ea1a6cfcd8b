// Fuzz target: DecodeTga on arbitrary bytes. Seeds: make_fuzz_seeds writes them.
#include "fuzz/PictureCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    try {
        CheckBitmap(*DecodeTga(Data, Size));
    } catch (const EFormatError&) {
    }
    return 0;
}

// The FTS reader on arbitrary bytes (byte 0 even: the whole file with its header, unique
// headers and imploded body; odd: the body as exploded), then rooms, compile and visibility.
#include "fuzz/LevelFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    FuzzLevelReader(
        Data, Size, [](TMemoryStream& S, TArx_Level& L) { ReadFts(S, L); },
        [](const uint8_t* Body, size_t Rest, TArx_Level& L) { ReadFtsBody(Body, Rest, L); },
        BuildAndWalk);
    return 0;
}

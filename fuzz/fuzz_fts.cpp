// The FTS reader on arbitrary bytes (byte 0 even: the whole file with its header, unique
// headers and imploded body; odd: the body as exploded), then rooms, compile and visibility.
#include "fuzz/LevelFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    if (Size < 1) return 0;
    TArx_Level level;
    try {
        if (Data[0] % 2 == 0) {
            TMemoryStream s;
            s.Write(Data + 1, Size - 1);
            s.SetPosition(0);
            ReadFts(s, level);
        } else {
            ReadFtsBody(Data + 1, Size - 1, level);
        }
        BuildAndWalk(level);
    } catch (const EFormatError&) {
    } catch (const EStreamError&) {
    }
    return 0;
}

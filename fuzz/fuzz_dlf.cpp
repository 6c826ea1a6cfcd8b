// The DLF reader on arbitrary bytes: byte 0 even, the whole file (header, imploded body);
// odd, five counts (20 bytes) for the header and then the body as exploded.
#include "fuzz/LevelFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    if (Size < 1) return 0;
    TArx_Level level;
    try {
        if (Data[0] % 2 == 0) {
            TMemoryStream s;
            s.Write(Data + 1, Size - 1);
            s.SetPosition(0);
            ReadDlf(s, level);
        } else {
            if (Size < 21) return 0;
            static const size_t at[5] = {304, 308, 312, 1356, 1372};
            for (int i = 0; i < 5; ++i)
                std::memcpy(level.FDlfHeader.Bytes + at[i], Data + 1 + 4 * i, 4);
            ReadDlfBody(Data + 21, Size - 21, level);
        }
        // Object names and positions as the loader takes them.
        for (const TArx_DLF_Object& o : level.FDlfObjects)
            (void)LevelObjectNames(FieldName(o.Name, sizeof o.Name), o.Identifier);
    } catch (const EFormatError&) {
    } catch (const EStreamError&) {
    }
    return 0;
}

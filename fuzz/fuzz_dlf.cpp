// The DLF reader on arbitrary bytes: byte 0 even, the whole file (header, imploded body);
// odd, five counts (20 bytes) for the header and then the body as exploded.
#include "fuzz/LevelFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    FuzzLevelReader(
        Data, Size, [](TMemoryStream& S, TArx_Level& L) { ReadDlf(S, L); },
        [](const uint8_t* Body, size_t Rest, TArx_Level& L) {
            if (Rest < 20) return;
            static const size_t at[5] = {304, 308, 312, 1356, 1372};
            for (int i = 0; i < 5; ++i) std::memcpy(L.FDlfHeader.Bytes + at[i], Body + 4 * i, 4);
            ReadDlfBody(Body + 20, Rest - 20, L);
        },
        [](TArx_Level& L) {
            // Object names and positions as the loader takes them.
            for (const TArx_DLF_Object& o : L.FDlfObjects)
                (void)LevelObjectNames(FieldName(o.Name, sizeof o.Name), o.Identifier);
            // The first view aims at the objects (a level without rooms keeps the first aim).
            AimAndPlace(L);
        });
    return 0;
}

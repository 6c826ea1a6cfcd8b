// The link previews' readers on arbitrary bytes: the bytes as a UTF-16 localisation file
// (decoded, every section's text looked up, wrapped and given its bold lines), as an
// ambiance file, and as a picture for the skin fill and the hint's back buffer.
#include "archive/u_PakPicture.h"
#include "script/u_ScriptPreview.h"

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    std::vector<std::string> lines;
    DecodeLocalisation(Data, Size, lines);
    if (lines.size() > Size / 2 + 1) std::abort();
    for (const std::string& l : lines) {
        if (l.empty() || l[0] != '[') continue;
        const std::string key = l.substr(0, l.find(']') + 1);
        const std::optional<std::string> text = LocalisationText(lines, key);
        if (!text) std::abort(); // its own header is found
        const std::vector<std::string> wrapped = WrapHintText(*text);
        for (const std::string& w : wrapped)
            if (w.find('\r') != std::string::npos) std::abort();
        if (HintBoldLines(wrapped, int(Size % 4)).size() != wrapped.size()) std::abort();
    }
    const std::string sound = AmbianceSoundPath(Data, Size);
    if (sound.size() + 12 > Size && !sound.empty()) std::abort();
    try {
        const std::unique_ptr<TBitmap> pic = DecodeBmp(Data, Size);
        if (pic && !pic->Empty() && size_t(pic->Width) * size_t(pic->Height) <= 1u << 20) {
            const TBitmap skin = ComposeHintPicture(*pic, true, 0xFFFFE1);
            const TBitmap plain = ComposeHintPicture(*pic, false, 0xFFFFE1);
            if (skin.Width != pic->Width + 4 || plain.Height != pic->Height + 4) std::abort();
        }
    } catch (const std::exception&) {
    }
    return 0;
}

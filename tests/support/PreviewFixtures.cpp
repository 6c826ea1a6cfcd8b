/*
 * Builds in memory the small files that a sample figure's links lead to: texts, speech, an
 * ambiance, an icon and a script. SamplePreviewEntries gathers them as pairs of path and bytes,
 * using BuildUtf16Ini and BuildAmbiance from here and the WAV and BMP writers of the other
 * fixtures. Nothing is written to disk, and no state is kept between calls.
 */
#include "tests/support/PreviewFixtures.h"

#include "tests/support/PictureFixtures.h"
#include "tests/support/WavFixture.h"

#include <cstdint>

namespace {
// Appends the low byte first. Values must be below 0x10000, as higher bits are lost in the cast;
// BuildUtf16Ini splits larger code points beforehand.
void put16(std::string& s, uint32_t u) {
    s += char(u & 0xFF);
    s += char(u >> 8);
}

// A small icon: a coloured square inside a black ground, with a black hole in its middle.
TBitmap iconPicture(int Side) {
    TBitmap b;
    b.Allocate(Side, Side, 24);
    for (int y = 0; y < Side; ++y)
        for (int x = 0; x < Side; ++x) {
            uint8_t* p = b.ScanLine(y) + 3 * x;
            const bool inside =
                x >= Side / 4 && x < Side * 3 / 4 && y >= Side / 4 && y < Side * 3 / 4;
            const bool hole =
                x >= Side * 7 / 16 && x < Side * 9 / 16 && y >= Side * 7 / 16 && y < Side * 9 / 16;
            // With Side 48 the square covers 12 to 35 and the hole 21 to 26 on both axes. Other
            // pixels are not written, so the ground is whatever Allocate leaves there.
            if (inside && !hole) p[0] = uint8_t(40 + 3 * x), p[1] = uint8_t(120 + y), p[2] = 200;
        }
    return b;
}

std::string str(const TBytes& b) {
    return std::string(b.begin(), b.end());
}
} // namespace

std::string BuildUtf16Ini(std::string_view Utf8Text, bool Bom, bool OddByte) {
    std::string out;
    if (Bom) put16(out, 0xFEFF);
    for (size_t i = 0; i < Utf8Text.size();) {
        const uint8_t c = uint8_t(Utf8Text[i]);
        uint32_t u = c;
        int more = 0;
        if (c >= 0xF0)
            u = c & 0x07, more = 3;
        else if (c >= 0xE0)
            u = c & 0x0F, more = 2;
        else if (c >= 0xC0)
            u = c & 0x1F, more = 1;
        ++i;
        // Each continuation byte adds six bits: C3 A9 starts as 3 and becomes 0xE9. A sequence cut
        // short by the end of the text yields the bits read so far.
        for (int k = 0; k < more && i < Utf8Text.size(); ++k, ++i)
            u = (u << 6) | (uint8_t(Utf8Text[i]) & 0x3F);
        // Code points beyond 16 bits become a surrogate pair: 0x1F600 leaves 0xF600, written as
        // D83D and DE00.
        if (u >= 0x10000) {
            u -= 0x10000;
            put16(out, 0xD800 + (u >> 10));
            put16(out, 0xDC00 + (u & 0x3FF));
        } else {
            put16(out, u);
        }
    }
    if (OddByte) out += 'x';
    return out;
}

std::string BuildAmbiance(const std::string& SoundPath) {
    std::string s = "GAMB";
    // The explicit length keeps the zero bytes, at which a string built from the bare literal
    // would end.
    s += std::string("\x02\x00\x00\x00", 4); // version
    s += std::string("\x01\x00\x00\x00", 4); // one track
    s += SoundPath;
    s += std::string(1, '\0');
    s += std::string(32, '\0'); // the track's other fields
    return s;
}

std::vector<TPakFixtureEntry> SamplePreviewEntries() {
    const std::string text =
        "// Sample localised texts\r\n"
        "[system_menus]\r\n"
        "string=\"Menus\"\r\n"
        "\r\n"
        "[figure_flee]\r\n"
        "string=\"Not today! I am off.\"\r\n"
        "\r\n"
        "[figure_welcome]\r\n"
        "string=\"Welcome, stranger.*Mind the door, it sticks.\"\r\n"
        "string2=\"Caf\xC3\xA9 and bread are at the inn \xE2\x80\x93 tell them I sent you, "
        "and they will give you a room for the night.\"\r\n"
        "\r\n"
        "[figure_menu]\r\n"
        "string=\"What do you want?\"\r\n";
    const std::string items = "GRAPH\\obj3d\\interactive\\Items\\items\\sample_crate\\";
    // The WAV that the ambiance names is not among these entries; WriteSampleGame adds it to the
    // same archive.
    return {
        {"LOCALISATION\\utext_english.ini", BuildUtf16Ini(text)},
        {"SPEECH\\english\\figure_welcome.wav", BuildWav(ToneSamples(523.0, 300))},
        {"SPEECH\\english\\figure_welcome2.wav", BuildWav(ToneSamples(659.0, 300))},
        {"SPEECH\\english\\figure_flee.wav", BuildWav(ToneSamples(392.0, 250))},
        {"SFX\\sample_beep.wav", BuildWav(ToneSamples(988.0, 200))},
        {"SFX\\AMBIANCE\\amb_low_hum.amb", BuildAmbiance("SFX\\AMBIANCE\\amb_low_hum.wav")},
        {items + "sample_crate[Icon].bmp", str(WriteBmp(iconPicture(48)))},
        {items + "sample_crate.asl", "ON INIT {\r\n  SET_NAME \"crate\"\r\n  ACCEPT\r\n}\r\n"},
    };
}

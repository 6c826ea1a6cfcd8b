/*
 * Generates byte buffers of exactly the requested size, from pure noise to text and record-like
 * binary data, to give compressors different kinds of redundancy. Each generator seeds its own
 * TRng, appends whole pieces until the size is reached and then cuts the excess, so the last word
 * or record may be incomplete. Mixed builds on Text, Vertices and Random, handing each a seed
 * drawn from its own generator. The output depends on the order of the draws: adding, removing or
 * moving one changes the bytes that follow.
 */
#include "tests/support/SampleData.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace SampleData {
namespace {

class TRng {
public:
    // The addend gives seed 0 a state other than zero, which the shifts and XORs in Next could
    // never leave.
    explicit TRng(uint32_t seed) : FState(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
    uint32_t Next() {
        FState ^= FState << 13;
        FState ^= FState >> 7;
        FState ^= FState << 17;
        return uint32_t(FState >> 32);
    }
    // Scales a 32-bit draw to 0..n-1 by taking the high half of a 64-bit product, without a
    // division. With n = 100, a draw of 0x80000000 gives 50; n = 0 gives 0.
    uint32_t Below(uint32_t n) { return uint32_t((uint64_t(Next()) * n) >> 32); }

private:
    uint64_t FState;
};

// Order matters: Text favours the front of the table, so moving or adding words changes both their
// frequency and the output for a given seed.
const char* const Words[] = {
    "the",    "of",     "and",   "a",        "to",      "in",     "is",        "you",   "that",
    "it",     "he",     "was",   "for",      "on",      "are",    "as",        "with",  "his",
    "they",   "at",     "be",    "this",     "have",    "from",   "or",        "one",   "had",
    "by",     "word",   "but",   "not",      "what",    "all",    "were",      "we",    "when",
    "your",   "can",    "said",  "there",    "use",     "an",     "each",      "which", "she",
    "do",     "how",    "their", "if",       "will",    "up",     "other",     "about", "out",
    "many",   "then",   "them",  "these",    "so",      "some",   "her",       "would", "make",
    "goblin", "arx",    "king",  "lord",     "temple",  "akbaa",  "snake",     "woman", "ylside",
    "castle", "spider", "rune",  "potion",   "sword",   "shield", "dragon",    "level", "torch",
    "door",   "key",    "gold",  "bread",    "amulet",  "scroll", "guardian",  "mine",  "cave",
    "ON",     "INIT",   "SET",   "ACCEPT",   "REFUSE",  "GOTO",   "GOSUB",     "IF",    "ELSE",
    "RETURN", "SPEAK",  "TIMER", "BEHAVIOR", "SETNAME", "PLAY",   "INVENTORY", "ADD",   "DESTROY",
};
constexpr size_t WordCount = sizeof(Words) / sizeof(Words[0]);

} // namespace

std::vector<uint8_t> Random(size_t size, uint32_t seed) {
    TRng rng(seed);
    std::vector<uint8_t> out(size);
    for (auto& b : out) b = uint8_t(rng.Next() >> 24);
    return out;
}

std::vector<uint8_t> Text(size_t size, uint32_t seed) {
    TRng rng(seed);
    std::string s;
    s.reserve(size + 64);
    bool capital = true;
    while (s.size() < size) {
        // Skewed choice: common words far more often than rare ones.
        uint32_t r = rng.Below(WordCount);
        // The second draw is limited by the first, so early words win: of 108 words, the first
        // comes up about once in 20 picks and the last once in 11,664.
        uint32_t w = rng.Below(r + 1);
        std::string word = Words[w];
        if (capital && word[0] >= 'a' && word[0] <= 'z') word[0] = char(word[0] - 32);
        capital = false;
        s += word;
        // Of 100 picks, on average 8 end a sentence, 4 add a comma, 2 end a line, 2 add a number
        // below 1000 and 84 add just a space.
        uint32_t p = rng.Below(100);
        if (p < 8) {
            s += ". ";
            capital = true;
        } else if (p < 12) {
            s += ", ";
        } else if (p < 14) {
            s += ".\r\n";
            capital = true;
        } else if (p < 16) {
            s += ' ' + std::to_string(rng.Below(1000)) + ' ';
        } else {
            s += ' ';
        }
    }
    s.resize(size);
    return std::vector<uint8_t>(s.begin(), s.end());
}

std::vector<uint8_t> Vertices(size_t size, uint32_t seed) {
    TRng rng(seed);
    std::vector<uint8_t> out;
    out.reserve(size + 64);
    uint32_t n = 0;
    float phase = float(rng.Below(1000)) / 100.0f;
    while (out.size() < size) {
        // The points walk a 64 by 64 grid around a cylinder: n = 65 is column 1 of row 1, so u and
        // v are both 1/63. After 4096 records the surface starts again, while the indices below
        // run on.
        float u = float(n % 64) / 63.0f, v = float(n / 64 % 64) / 63.0f;
        float rec[8] = {
            std::cos(u * 6.28318f + phase) * 40.0f, // position
            v * 120.0f - 60.0f,
            std::sin(u * 6.28318f + phase) * 40.0f,
            std::cos(u * 6.28318f), // normal
            0.0f,
            std::sin(u * 6.28318f),
            u, // texture coordinates
            v,
        };
        uint8_t bytes[sizeof(rec) + 8];
        std::memcpy(bytes, rec, sizeof(rec));
        // The record itself, its neighbour in the row and the one a row further on, wrapping at
        // 65536; then a flag set in about one record of four. This makes 40 bytes per record.
        uint16_t extra[4] = {uint16_t(n), uint16_t(n + 1), uint16_t(n + 64),
                             uint16_t(rng.Below(4) == 0 ? 0x0100 : 0)};
        std::memcpy(bytes + sizeof(rec), extra, sizeof(extra));
        out.insert(out.end(), bytes, bytes + sizeof(bytes));
        ++n;
    }
    out.resize(size);
    return out;
}

std::vector<uint8_t> Mixed(size_t size, uint32_t seed) {
    TRng rng(seed);
    std::vector<uint8_t> out;
    out.reserve(size + 70000);
    uint32_t part = 0;
    while (out.size() < size) {
        // Each stretch is 1000 to 60,999 bytes before the cases below shorten it. The first is
        // text, so a request of up to 1000 bytes yields nothing but text.
        size_t n = 1000 + rng.Below(60000);
        std::vector<uint8_t> stretch;
        switch (part++ % 5) {
        case 0:
            stretch = Text(n, rng.Next());
            break;
        case 1:
            stretch = Vertices(n, rng.Next());
            break;
        case 2:
            // A quarter of the length, which keeps the incompressible share small.
            stretch = Random(n / 4, rng.Next());
            break;
        case 3:
            stretch.assign(n, uint8_t(rng.Next()));
            break;
        default:
            stretch.assign(n / 2, 0);
            break;
        }
        out.insert(out.end(), stretch.begin(), stretch.end());
    }
    out.resize(size);
    return out;
}

namespace {

const char* const LevelNames[] = {
    "DANAE_FILE",
    "C:\\ARX\\Graph\\Levels\\Level11\\level11.dlf",
    "GRAPH\\OBJ3D\\INTERACTIVE\\ITEMS\\PROVISIONS\\BREAD\\BREAD.TEO",
    "GRAPH\\OBJ3D\\INTERACTIVE\\NPC\\GOBLIN_BASE\\GOBLIN_BASE.TEO",
    "GRAPH\\OBJ3D\\INTERACTIVE\\FIX_INTER\\CHEST_METAL\\CHEST_METAL.TEO",
    "GRAPH\\OBJ3D\\TEXTURES\\[STONE]_HUMAN_GROUND1.BMP",
    "GRAPH\\OBJ3D\\TEXTURES\\[WOOD]_HUMAN_BEAM.JPG",
    "LEVEL11_SCRIPT",
};
constexpr size_t LevelNameCount = sizeof(LevelNames) / sizeof(LevelNames[0]);

void PutBytes(std::vector<uint8_t>& out, size_t at, const void* data, size_t n) {
    // Growing fills any gap with zeros. Level's header writes stay inside its 8520 bytes, so there
    // they only overwrite; the names get their terminator from the zeros already present.
    if (out.size() < at + n) out.resize(at + n, 0);
    std::memcpy(out.data() + at, data, n);
}

// One kind of record: a fixed layout of 4-byte slots, repeated for a whole section.
struct TSlot {
    enum { Zero, Coord, Const, Index, Small, Name } Kind;
    float Value;    // Const: the value; Coord: the grid step
    unsigned Width; // Name: the field's width in bytes (a multiple of 4)
};

} // namespace

std::vector<uint8_t> Level(size_t size, uint32_t seed) {
    TRng rng(seed);
    // A size below 8520 skips the record loop, and the final resize returns just the start of this
    // header.
    std::vector<uint8_t> out(8520, 0);
    // Header: a version, a signature, the level's path, a few positions and counts.
    const float version = 1.44f;
    PutBytes(out, 0, &version, 4);
    PutBytes(out, 4, LevelNames[0], std::strlen(LevelNames[0]));
    PutBytes(out, 260, LevelNames[1], std::strlen(LevelNames[1]));
    const uint32_t stamp = rng.Next();
    PutBytes(out, 516, &stamp, 4);
    for (unsigned i = 0; i < 6; ++i) {
        const float f = float(rng.Below(200) * 50);
        PutBytes(out, 520 + 4 * i, &f, 4);
    }
    for (unsigned i = 0; i < 5; ++i) {
        const uint32_t n = rng.Below(300);
        PutBytes(out, 600 + 4 * i, &n, 4);
    }
    PutBytes(out, 1060, LevelNames[7], std::strlen(LevelNames[7]));
    PutBytes(out, 4400, LevelNames[1], std::strlen(LevelNames[1]));

    while (out.size() < size) {
        // A record kind: 20 to 100 bytes of slots, with a zero run and maybe a name.
        std::vector<TSlot> slots;
        const unsigned bytes = 20 + 4 * rng.Below(21);
        unsigned used = 0;
        const bool named = bytes >= 48 && rng.Below(3) == 0;
        // 99 means no name: slots are at least 4 bytes wide, so a record of at most 100 bytes
        // never has more than 25 of them.
        const unsigned nameAt = named ? rng.Below(3) : 99;
        while (used < bytes) {
            TSlot s{TSlot::Zero, 0, 4};
            const unsigned r = rng.Below(100);
            if (slots.size() == nameAt) {
                s = {TSlot::Name, 0, 32};
            } else if (r < 30) {
                s = {TSlot::Zero, 0, 4 * (1 + rng.Below(6))};
            } else if (r < 60) {
                s = {TSlot::Coord, float(1u << rng.Below(8)), 4};
            } else if (r < 72) {
                static const float consts[] = {1.0f, 0.5f, -1.0f, 100.0f, 0.0f};
                s = {TSlot::Const, consts[rng.Below(5)], 4};
            } else if (r < 84) {
                s = {TSlot::Index, 0, 4};
            } else {
                s = {TSlot::Small, 0, 4};
            }
            // A slot that would overrun the record becomes a zero run filling the rest, so the
            // widths add up to exactly bytes. A name can be lost this way: in a 48-byte record, 24
            // + 32 is too much, and 24 zero bytes take its place.
            if (used + s.Width > bytes) s = {TSlot::Zero, 0, bytes - used};
            slots.push_back(s);
            used += s.Width;
        }
        const unsigned count = 20 + rng.Below(400);
        // Skips the first two names, which serve the header. The section mostly repeats this one
        // name.
        const unsigned name = 2 + rng.Below(LevelNameCount - 2);
        // rec lives as long as the section, so a slot that is skipped keeps its earlier value; it
        // starts as zeros.
        std::vector<uint8_t> rec(bytes), prev;
        for (unsigned n = 0; n < count && out.size() < size; ++n) {
            // About one record in three repeats the one before it.
            if (!prev.empty() && rng.Below(3) == 0) {
                // n still advances here, so after a repeat of record 4 in place of record 5, the
                // next fresh record has index 6.
                out.insert(out.end(), prev.begin(), prev.end());
                continue;
            }
            unsigned at = 0;
            for (const TSlot& s : slots) {
                // Coordinates mostly stay what they were in the record before.
                if (s.Kind == TSlot::Coord && rng.Below(4) != 0) {
                    // The offset must move on even when the value is kept, or the later slots
                    // would land in the wrong place.
                    at += s.Width;
                    continue;
                }
                // Clears what the previous record left, since Small writes one byte of its four
                // and a short name does not fill its field.
                std::memset(rec.data() + at, 0, s.Width);
                switch (s.Kind) {
                case TSlot::Zero:
                    break;
                case TSlot::Coord: {
                    const float f = float(rng.Below(64)) * s.Value;
                    std::memcpy(rec.data() + at, &f, 4);
                    break;
                }
                case TSlot::Const:
                    std::memcpy(rec.data() + at, &s.Value, 4);
                    break;
                case TSlot::Index: {
                    const uint32_t i = n;
                    std::memcpy(rec.data() + at, &i, 4);
                    break;
                }
                case TSlot::Small:
                    rec[at] = uint8_t(rng.Below(4) == 0 ? rng.Below(16) : 0);
                    break;
                case TSlot::Name: {
                    const char* text =
                        LevelNames[rng.Below(4) == 0 ? 2 + rng.Below(LevelNameCount - 2) : name];
                    // Names longer than the field are cut at 32 bytes and have no terminator. This
                    // happens to the paths; LEVEL11_SCRIPT fits and is followed by zeros.
                    std::memcpy(rec.data() + at, text,
                                std::min<size_t>(std::strlen(text), s.Width));
                    break;
                }
                }
                at += s.Width;
            }
            out.insert(out.end(), rec.begin(), rec.end());
            prev = rec;
        }
    }
    out.resize(size);
    return out;
}

} // namespace SampleData

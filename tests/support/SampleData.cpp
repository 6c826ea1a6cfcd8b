#include "tests/support/SampleData.h"

#include <cmath>
#include <cstring>
#include <string>

namespace SampleData {
namespace {

class TRng {
public:
    explicit TRng(uint32_t seed) : FState(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
    uint32_t Next() {
        FState ^= FState << 13;
        FState ^= FState >> 7;
        FState ^= FState << 17;
        return uint32_t(FState >> 32);
    }
    uint32_t Below(uint32_t n) { return uint32_t((uint64_t(Next()) * n) >> 32); }

private:
    uint64_t FState;
};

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
        uint32_t w = rng.Below(r + 1);
        std::string word = Words[w];
        if (capital && word[0] >= 'a' && word[0] <= 'z') word[0] = char(word[0] - 32);
        capital = false;
        s += word;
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

} // namespace SampleData

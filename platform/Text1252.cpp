/*
 * Converts between Windows-1252 bytes and UTF-8 with one table for the range 0x80..0x9F, and
 * compares and upper-cases names by ASCII rules alone. Decoding widens a byte to its code point
 * and appendUtf8 writes that out; encoding rebuilds code points from UTF-8, refuses malformed
 * sequences and has toCp1252 search the table in reverse. Bytes the code page leaves undefined
 * keep their value both ways, so a trip to UTF-8 and back returns the same bytes.
 */
#include "platform/Text1252.h"

#include <cstdint>

namespace {
// Code points of 0x80..0x9F in Windows-1252; 0 where the code page leaves a hole.
const char16_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                            0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                            0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                            0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Writes at most three bytes, so cp must stay below 0x10000; the table's largest entry is 0x2122.
// 0x20AC becomes E2 82 AC.
void appendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

int toCp1252(uint32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return int(cp);
    // Holes are stored as 0 and cannot match here, since cp 0 has already returned. 0x20AC sits at
    // index 0 and gives 0x80.
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == cp) return 0x80 + i;
    if (cp >= 0x80 && cp < 0xA0 && kHigh[cp - 0x80] == 0) return int(cp); // holes round-trip
    return -1;
}
} // namespace

std::string UpperCase(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = UpperChar(c);
    return r;
}

int CompareText(std::string_view a, std::string_view b) {
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        // Compared as unsigned, so bytes from 0x80 up sort after ASCII even where char is signed.
        unsigned char x = (unsigned char)UpperChar(a[i]), y = (unsigned char)UpperChar(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    // With an equal common part the shorter text sorts first.
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool SameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() && CompareText(a, b) == 0;
}

std::string Cp1252ToUtf8(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (unsigned char c : s) {
        uint32_t cp = c;
        if (c >= 0x80 && c < 0xA0 && kHigh[c - 0x80]) cp = kHigh[c - 0x80];
        appendUtf8(out, cp);
    }
    return out;
}

bool Utf8ToCp1252(std::string_view s, std::string& out) {
    out.clear();
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = (unsigned char)s[i];
        uint32_t cp;
        int extra;
        if (c < 0x80) { cp = c; extra = 0; }
        else if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; extra = 1; }
        else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; extra = 2; }
        else if ((c & 0xF8) == 0xF0) { cp = c & 0x07; extra = 3; }
        else return false;
        // The last continuation byte is at i + extra and must exist: E2 82 at the end of the text
        // is refused.
        if (i + size_t(extra) >= s.size() && extra > 0) return false;
        for (int k = 1; k <= extra; ++k) {
            unsigned char d = (unsigned char)s[i + k];
            if ((d & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        // Refuses overlong forms: C1 81 decodes to 0x41, which belongs in one byte.
        if ((extra == 1 && cp < 0x80) || (extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000))
            return false;
        i += size_t(extra) + 1;
        int b = toCp1252(cp);
        out += b < 0 ? '?' : char(b);
    }
    return true;
}

std::string DiskNameToCp1252(std::string_view s) {
    std::string out;
    if (Utf8ToCp1252(s, out)) return out;
    return std::string(s);
}

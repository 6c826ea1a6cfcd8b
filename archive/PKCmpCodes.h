#pragma once
// Fixed code tables of the imploded format, shared by implode and explode.
//
// The stream is read least significant bit first. Every token starts with one flag bit:
// 0 is a literal byte, 1 a match. Literals are 8 raw bits in binary mode and a fixed prefix
// code in ASCII mode. A match is a length code (plus extra bits), then a distance code that
// gives the upper 6 bits of distance - 1, then its low bits raw: 2 of them for a match of
// length 2, otherwise as many as the dictionary size code in the header (4, 5 or 6).
// Length 519 marks the end of the data.
//
// The prefix codes are canonical codes over the bit lengths below (shorter codes first,
// symbols in order within one length), with every bit inverted and the first bit of a code
// sent first. Codes below are kept as the value the code has in the stream's bit order, so
// that a code is written and peeked as a plain little-endian bit field.
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace PKCmp::Codes {

constexpr unsigned MinMatch = 2;
constexpr unsigned MaxMatch = 518;
constexpr unsigned EndLength = 519;
constexpr unsigned MaxDict = 4096;
constexpr unsigned MaxDistForLen2 = 256;

// Length codes 0-15: base length and extra bits.
inline constexpr uint8_t LenBits[16] = {3, 2, 3, 3, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 7, 7};
inline constexpr uint8_t LenExtra[16] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};
inline constexpr uint16_t LenBase[16] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 16, 24, 40, 72, 136, 264};

// Distance codes 0-63 (the upper bits of distance - 1).
inline constexpr uint8_t DistBits[64] = {
    2, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7,
    7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8,
};

// Literal codes of ASCII mode, by byte value.
inline constexpr uint8_t LitBits[256] = {
    11, 12, 12, 12, 12, 12, 12, 12, 12, 8,  7,  12, 12, 7,  12, 12, //
    12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 13, 12, 12, 12, 12, 12, //
    4,  10, 8,  12, 10, 12, 10, 8,  7,  7,  8,  9,  7,  6,  7,  8,  //
    7,  6,  7,  7,  7,  7,  8,  7,  7,  8,  8,  12, 11, 7,  9,  11, //
    12, 6,  7,  6,  6,  5,  7,  8,  8,  6,  11, 9,  6,  7,  6,  6,  //
    7,  11, 6,  6,  6,  7,  9,  8,  9,  9,  11, 8,  11, 9,  12, 8,  //
    12, 5,  6,  6,  6,  5,  6,  6,  6,  5,  11, 7,  5,  6,  5,  5,  //
    6,  10, 5,  5,  5,  5,  8,  7,  8,  8,  10, 11, 11, 12, 12, 12, //
    13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, //
    13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, //
    13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, //
    12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, //
    12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, //
    12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, //
    13, 12, 13, 13, 13, 12, 13, 13, 13, 12, 13, 13, 13, 13, 12, 13, //
    13, 13, 12, 12, 12, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, //
};

constexpr unsigned LenPeekBits = 7;
constexpr unsigned DistPeekBits = 8;
constexpr unsigned LitPeekBits = 13;

// Stream-order codes of a canonical code with inverted bits.
template <size_t N> constexpr std::array<uint16_t, N> MakeCodes(const uint8_t (&bits)[N]) {
    std::array<uint16_t, N> codes{};
    unsigned count[17] = {};
    for (size_t s = 0; s < N; ++s) ++count[bits[s]];
    unsigned next[17] = {};
    unsigned code = 0;
    for (unsigned len = 1; len <= 16; ++len) {
        code = (code + count[len - 1]) << 1;
        next[len] = code;
    }
    for (size_t s = 0; s < N; ++s) {
        unsigned len = bits[s];
        unsigned canon = next[len]++;
        unsigned inv = ~canon & ((1u << len) - 1);
        unsigned v = 0; // bit-reverse: the code's first bit goes to bit 0
        for (unsigned i = 0; i < len; ++i) v |= ((inv >> (len - 1 - i)) & 1u) << i;
        codes[s] = uint16_t(v);
    }
    return codes;
}

inline constexpr auto LenCodes = MakeCodes(LenBits);
inline constexpr auto DistCodes = MakeCodes(DistBits);
inline constexpr auto LitCodes = MakeCodes(LitBits);

// Decoding table over peekBits stream bits: entry = symbol << 4 | code length, 0 = no code.
template <size_t N, unsigned PeekBits>
constexpr std::array<uint16_t, (1u << PeekBits)> MakeDecode(const uint8_t (&bits)[N],
                                                            const std::array<uint16_t, N>& codes) {
    std::array<uint16_t, (1u << PeekBits)> table{};
    for (size_t s = 0; s < N; ++s)
        for (unsigned i = codes[s]; i < (1u << PeekBits); i += 1u << bits[s])
            table[i] = uint16_t(s << 4 | bits[s]);
    return table;
}

inline constexpr auto LenDecode = MakeDecode<16, LenPeekBits>(LenBits, LenCodes);
inline constexpr auto DistDecode = MakeDecode<64, DistPeekBits>(DistBits, DistCodes);
inline constexpr auto LitDecode = MakeDecode<256, LitPeekBits>(LitBits, LitCodes);

// Length code of a match length 2..519.
constexpr unsigned LengthCode(unsigned len) {
    unsigned c = 15;
    while (LenBase[c] > len) --c;
    return c;
}

// Little-endian loads and stores of unaligned words: the bit stream is little-endian.
inline uint64_t LoadLE64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
    return v;
}
inline uint32_t LoadLE32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
    return v;
}
inline void StoreLE32(uint8_t* p, uint32_t v) {
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
    std::memcpy(p, &v, 4);
}

} // namespace PKCmp::Codes

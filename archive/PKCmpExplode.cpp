// Explode: decoding of the imploded format with a 64-bit bit buffer and table lookups.
#include "archive/PKCmp.h"
#include "archive/PKCmpCodes.h"
#include "archive/PKCmpCore.h"

#include <cstring>

namespace PKCmp::Core {
namespace {

using namespace PKCmp::Codes;

// Longest token: flag, length code and extra bits, distance code and low bits.
constexpr int MaxTokenBits = 1 + 7 + 8 + 8 + 6;

class TBitReader {
public:
    explicit TBitReader(TSource src) : FSrc(src) {}

    // Tops the buffer up to at least 57 bits, or to what the input still holds.
    void Refill() {
        if (FEnd - FPos >= 8) {
            FBits |= LoadLE64(FPos) << FCount;
            FPos += (63 - FCount) >> 3;
            FCount |= 56;
        } else {
            SlowRefill();
        }
    }

    uint64_t Bits() const { return FBits; }
    int Count() const { return FCount; }
    void Drop(int n) {
        FBits >>= n;
        FCount -= n;
    }

private:
    void SlowRefill() {
        while (FCount <= 56) {
            if (FPos == FEnd) {
                if (FDone || !FSrc.Next) return;
                const uint8_t* data = nullptr;
                size_t n = FSrc.Next(FSrc.Ctx, &data);
                if (n == 0 || !data) {
                    FDone = true;
                    return;
                }
                FPos = data;
                FEnd = data + n;
                if (n >= 8 && FCount < 8) return Refill();
                continue;
            }
            FBits |= uint64_t(*FPos++) << FCount;
            FCount += 8;
        }
    }

    TSource FSrc;
    const uint8_t* FPos = nullptr;
    const uint8_t* FEnd = nullptr;
    uint64_t FBits = 0; // bits past FCount are zero or the next input bytes' own bits
    int FCount = 0;
    bool FDone = false;
};

// Length codes by the next 7 stream bits: base length << 8 | extra bits << 4 | code bits.
constexpr auto LenTable = [] {
    std::array<uint32_t, (1u << LenPeekBits)> t{};
    for (size_t i = 0; i < t.size(); ++i) {
        unsigned code = LenDecode[i] >> 4;
        t[i] = uint32_t(LenBase[code]) << 8 | LenExtra[code] << 4 | (LenDecode[i] & 15);
    }
    return t;
}();

// Copies a match of len bytes from dist bytes back; may write up to 7 bytes past the end.
inline uint8_t* CopyMatch(uint8_t* o, unsigned dist, unsigned len) {
    const uint8_t* s = o - dist;
    uint8_t* end = o + len;
    if (dist >= 8) {
        do {
            std::memcpy(o, s, 8);
            o += 8;
            s += 8;
        } while (o < end);
        return end;
    }
    if (dist == 1) {
        std::memset(o, *s, len);
        return end;
    }
    // A short period: lay down the first period step bytes one by one, then copy in 8-byte
    // steps from a multiple of the period that is at least 8 back.
    unsigned step = dist * ((8 + dist - 1) / dist);
    unsigned head = len < step ? len : step;
    for (unsigned i = 0; i < head; ++i) o[i] = s[i];
    o += head;
    s = o - step;
    while (o < end) {
        std::memcpy(o, s, 8);
        o += 8;
        s += 8;
    }
    return end;
}

template <bool Ascii>
unsigned Decode(TBitReader& in, TSink out, uint8_t* window, size_t windowSize, unsigned dictBits,
                size_t stopAfter) {
    // Output is decoded into window; when it nears the end, the new bytes go to the sink and
    // the last MaxDict bytes move to the front as the dictionary. The same check ends the
    // decoding once stopAfter bytes are out.
    uint8_t* const end = window + windowSize - (MaxMatch + 8);
    size_t base = 0; // output bytes before window[0]
    uint8_t* limit = end;
    auto setLimit = [&](uint8_t* from) {
        const size_t done = base + size_t(from - window);
        const size_t room = size_t(end - from);
        limit = stopAfter - done <= room ? from + (stopAfter - done) - 1 : end;
    };
    uint8_t* o = window;
    uint8_t* flushed = window; // start of output not yet handed to the sink
    uint8_t* valid = window;   // start of the bytes a distance may reach
    unsigned result = CMP_BAD_DATA;

    auto flush = [&] {
        if (o > flushed && out.Put) out.Put(out.Ctx, flushed, size_t(o - flushed));
        size_t keep = size_t(o - valid);
        if (keep > MaxDict) keep = MaxDict;
        base += size_t(o - keep - window);
        std::memmove(window, o - keep, keep);
        valid = window;
        o = window + keep;
        flushed = o;
    };

    const unsigned lowMask = (1u << dictBits) - 1;
    setLimit(o);
    for (;;) {
        if (o > limit) {
            if (base + size_t(o - window) >= stopAfter) {
                result = CMP_NO_ERROR;
                break;
            }
            flush();
            setLimit(o);
        }
        if (in.Count() < MaxTokenBits) in.Refill();
        const uint64_t b = in.Bits();
        const int have = in.Count();
        if (!(b & 1)) {
            unsigned lit;
            int used;
            if constexpr (Ascii) {
                unsigned e = LitDecode[(b >> 1) & ((1u << LitPeekBits) - 1)];
                lit = e >> 4;
                used = 1 + int(e & 15);
            } else {
                lit = unsigned(b >> 1) & 0xFF;
                used = 9;
            }
            if (used > have) break;
            in.Drop(used);
            *o++ = uint8_t(lit);
            continue;
        }
        const unsigned e = LenTable[(b >> 1) & ((1u << LenPeekBits) - 1)];
        int n = 1 + int(e & 15);
        const unsigned extra = (e >> 4) & 15;
        const unsigned len = (e >> 8) + (unsigned(b >> n) & ((1u << extra) - 1));
        n += int(extra);
        if (len == EndLength) {
            if (n <= have) {
                in.Drop(n);
                result = CMP_NO_ERROR;
            }
            break;
        }
        unsigned d = DistDecode[(b >> n) & ((1u << DistPeekBits) - 1)];
        n += int(d & 15);
        unsigned dist;
        if (len == 2) {
            dist = ((d >> 4) << 2) + (unsigned(b >> n) & 3) + 1;
            n += 2;
        } else {
            dist = ((d >> 4) << dictBits) + (unsigned(b >> n) & lowMask) + 1;
            n += int(dictBits);
        }
        if (n > have || dist > size_t(o - valid)) break;
        in.Drop(n);
        o = CopyMatch(o, dist, len);
    }
    if (o > flushed && out.Put) out.Put(out.Ctx, flushed, size_t(o - flushed));
    return result;
}

} // namespace

unsigned Explode(TSource src, TSink out, uint8_t* window, size_t windowSize, size_t stopAfter) {
    if (!window || windowSize < MinExplodeWindow) return CMP_ABORT;
    if (stopAfter == 0) return CMP_NO_ERROR;
    TBitReader in(src);
    in.Refill();
    if (in.Count() < 16) return CMP_BAD_DATA;
    unsigned type = unsigned(in.Bits() & 0xFF);
    unsigned dictBits = unsigned(in.Bits() >> 8) & 0xFF;
    in.Drop(16);
    if (type != CMP_BINARY && type != CMP_ASCII) return CMP_INVALID_MODE;
    if (dictBits < 4 || dictBits > 6) return CMP_INVALID_DICTSIZE;
    return type == CMP_ASCII ? Decode<true>(in, out, window, windowSize, dictBits, stopAfter)
                             : Decode<false>(in, out, window, windowSize, dictBits, stopAfter);
}

} // namespace PKCmp::Core

// Implode: hash-chain match finding and a shortest-path parse over the format's fixed codes.
//
// The codes of the format never change, so the exact bit cost of every literal and every
// (length, distance) pair is known in advance. Each block of input is parsed as a shortest
// path: every position offers a literal and, for each length up to its longest match, the
// nearest match of that length (the nearest is never dearer, distance codes only grow with
// distance). A very long match is taken at once, which keeps runs fast.
#include "archive/PKCmp.h"
#include "archive/PKCmpCodes.h"
#include "archive/PKCmpCore.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace PKCmp::Core {
namespace {

using namespace PKCmp::Codes;

// Hash heads and chain links hold positions modulo 65536: a slot names the latest position
// before p with those low bits, at most 65535 back. Only the last 4096 positions matter, and
// every candidate is checked against the data, so an old or never-written slot costs only a
// wasted comparison. The input window slides by multiples of 65536, which keeps slots valid.
constexpr size_t SlideStep = 65536;
constexpr size_t BufSize = 2 * SlideStep; // input window
constexpr size_t PrevSize = 8192;         // chain links, by position modulo this
constexpr size_t PrevMask = PrevSize - 1;
constexpr unsigned HashBits = 14;   // 4-byte hash chains
constexpr unsigned Hash3Bits = 16;  // latest position of a 3-byte hash
constexpr size_t BlockSize = 4096;  // positions per shortest-path block
constexpr unsigned NiceLength = 16; // a match this long is taken at once
constexpr unsigned MaxChain = 16;   // chain steps per position
constexpr size_t OutSize = 16384;
constexpr uint32_t Infinite = 0xFFFFFFFF;

struct TMatch {
    uint16_t Len;
    uint16_t Dist;
};

class TImploder {
public:
    TImploder(TSource src, TSink out, unsigned type, unsigned dictSize)
        : FSrc(src), FSink(out), FAscii(type == CMP_ASCII), FDictSize(dictSize),
          FDictBits(dictSize == 1024   ? 4
                    : dictSize == 2048 ? 5
                                       : 6) {}

    bool Allocate() {
        FBuf.reset(new (std::nothrow) uint8_t[BufSize + 8]);
        FHead2.reset(new (std::nothrow) uint16_t[65536]);
        FHead3.reset(new (std::nothrow) uint16_t[size_t(1) << Hash3Bits]);
        FHead4.reset(new (std::nothrow) uint16_t[size_t(1) << HashBits]);
        FPrev.reset(new (std::nothrow) uint16_t[PrevSize]);
        FCost.reset(new (std::nothrow) uint32_t[BlockSize + MaxMatch + 1]);
        FStep.reset(new (std::nothrow) TMatch[BlockSize + MaxMatch + 1]);
        FPath.reset(new (std::nothrow) TMatch[BlockSize + 1]);
        FOut.reset(new (std::nothrow) uint8_t[OutSize + 16]);
        return FBuf && FHead2 && FHead3 && FHead4 && FPrev && FCost && FStep && FPath && FOut;
    }

    void Run() {
        std::fill_n(FHead2.get(), 65536, 0);
        std::fill_n(FHead3.get(), size_t(1) << Hash3Bits, 0);
        std::fill_n(FHead4.get(), size_t(1) << HashBits, 0);
        std::fill_n(FPrev.get(), PrevSize, 0);
        BuildCosts();
        FOut[0] = FAscii ? CMP_ASCII : CMP_BINARY;
        FOut[1] = uint8_t(FDictBits);
        FOutLen = 2;
        for (;;) {
            Fill();
            size_t limit = FEof ? FHave : FHave - MaxMatch;
            while (FPos < limit) EncodeBlock(limit);
            if (FEof) break;
            Slide();
        }
        // End mark: a match of length 519, which has no distance.
        PutBits(FLenTok[EndLength], FLenTokBits[EndLength]);
        while (FAccBits > 0) {
            FOut[FOutLen++] = uint8_t(FAcc);
            FAcc >>= 8;
            FAccBits = FAccBits > 8 ? FAccBits - 8 : 0;
        }
        FlushOut();
    }

private:
    // --- input -------------------------------------------------------------------------

    void Fill() {
        while (FHave < BufSize && !FEof) {
            if (FChunkLen == 0) {
                FChunkLen = FSrc.Next ? FSrc.Next(FSrc.Ctx, &FChunk) : 0;
                if (FChunkLen == 0 || !FChunk) {
                    FChunkLen = 0;
                    FEof = true;
                    break;
                }
            }
            size_t n = BufSize - FHave;
            if (n > FChunkLen) n = FChunkLen;
            std::memcpy(FBuf.get() + FHave, FChunk, n);
            FHave += n;
            FChunk += n;
            FChunkLen -= n;
        }
        std::memset(FBuf.get() + FHave, 0, 8); // keeps 8-byte loads past the end defined
    }

    // Drops input more than a dictionary behind the position, in steps of SlideStep.
    void Slide() {
        size_t drop = FPos > MaxDict ? (FPos - MaxDict) / SlideStep * SlideStep : 0;
        if (drop == 0) return;
        std::memmove(FBuf.get(), FBuf.get() + drop, FHave - drop);
        FHave -= drop;
        FPos -= drop;
    }

    // --- match finding -----------------------------------------------------------------

    // Little-endian, so that the lowest set bit of a difference is in the first byte that
    // differs.
    static uint32_t Load32(const uint8_t* p) { return LoadLE32(p); }
    static uint64_t Load64(const uint8_t* p) { return LoadLE64(p); }
    static unsigned Hash3(const uint8_t* p) {
        return ((Load32(p) & 0xFFFFFF) * 2654435761u) >> (32 - Hash3Bits);
    }
    static unsigned Hash4(const uint8_t* p) { return (Load32(p) * 2246822519u) >> (32 - HashBits); }
    static unsigned Pair(const uint8_t* p) { return unsigned(p[0]) | unsigned(p[1]) << 8; }

    // Nearest 2-byte and 3-byte matches come from tables of the latest position; longer
    // ones from chains of positions with the same 4-byte hash.
    void Insert(size_t p) {
        if (p + 1 >= FHave) return;
        const uint8_t* s = FBuf.get() + p;
        FHead2[Pair(s)] = uint16_t(p);
        if (p + 2 >= FHave) return;
        FHead3[Hash3(s)] = uint16_t(p);
        if (p + 3 >= FHave) return;
        unsigned h = Hash4(s);
        FPrev[p & PrevMask] = FHead4[h];
        FHead4[h] = uint16_t(p);
    }

    // Length of the common prefix of a and b, at most max (b + max is inside the input).
    static unsigned MatchLength(const uint8_t* a, const uint8_t* b, unsigned max) {
        unsigned n = 0;
        while (n + 8 <= max) {
            if (uint64_t diff = Load64(a + n) ^ Load64(b + n))
                return n + unsigned(__builtin_ctzll(diff) >> 3);
            n += 8;
        }
        while (n < max && a[n] == b[n]) ++n;
        return n;
    }

    // As MatchLength, with b's first 8 bytes given: most candidates differ within them, and
    // that case runs without branches.
    static unsigned MatchLength(const uint8_t* a, const uint8_t* b, uint64_t head, unsigned max) {
        const uint64_t diff = Load64(a) ^ head;
        unsigned len = diff ? unsigned(__builtin_ctzll(diff)) >> 3
                            : 8 + (max > 8 ? MatchLength(a + 8, b + 8, max - 8) : 0);
        return len < max ? len : max;
    }

    // Matches at p, nearest first, each longer than the one before. Returns their count.
    unsigned FindMatches(size_t p, TMatch* found) {
        const size_t left = FHave - p;
        if (left < MinMatch) return 0;
        const unsigned max = left < MaxMatch ? unsigned(left) : MaxMatch;
        const uint8_t* cur = FBuf.get() + p;
        const uint64_t head = Load64(cur);                  // the 8 bytes past the input are zero
        const size_t reach = p < FDictSize ? p : FDictSize; // farthest usable distance
        unsigned count = 0;
        unsigned best = 1;
        auto offer = [&](size_t dist) {
            unsigned len = MatchLength(cur - dist, cur, head, max);
            found[count] = {uint16_t(len), uint16_t(dist)};
            const bool longer = len > best;
            count += longer;
            best = longer ? len : best;
        };

        size_t dist = uint16_t(p - FHead2[Pair(cur)]);
        if (dist >= 1 && dist <= MaxDistForLen2 && dist <= reach) offer(dist);
        if (best < 2) best = 2; // longer matches than 2 only from here on
        if (left < 3 || best >= max) return count;
        // When the nearest 2-byte match is longer, it is the nearest 3-byte match too.
        dist = uint16_t(p - FHead3[Hash3(cur)]);
        if (best < 3 && dist >= 1 && dist <= reach) offer(dist);
        if (left < 4 || best >= max || best >= NiceLength) return count;
        dist = uint16_t(p - FHead4[Hash4(cur)]);
        for (unsigned depth = MaxChain; dist >= 1 && dist <= reach && depth; --depth) {
            offer(dist);
            if (best >= max || best >= NiceLength) break;
            const size_t c = p - dist;
            const size_t step = uint16_t(c - FPrev[c & PrevMask]);
            if (step == 0) break;
            dist += step;
        }
        return count;
    }

    // --- parsing -----------------------------------------------------------------------

    void BuildCosts() {
        for (unsigned len = MinMatch; len <= EndLength; ++len) {
            unsigned c = LengthCode(len);
            FLenTok[len] = 1u | unsigned(LenCodes[c]) << 1 | (len - LenBase[c]) << (1 + LenBits[c]);
            FLenTokBits[len] = uint8_t(1 + LenBits[c] + LenExtra[c]);
        }
        for (unsigned i = 0; i < 256; ++i) FLitCost[i] = uint8_t(FAscii ? 1 + LitBits[i] : 9);
        for (unsigned d = 1; d <= MaxDict; ++d) {
            unsigned code = (d - 1) >> FDictBits;
            FDistCost[d] = uint8_t(code < 64 ? DistBits[code] + FDictBits : 255);
        }
        for (unsigned d = 1; d <= MaxDistForLen2; ++d)
            FDist2Cost[d] = uint8_t(DistBits[(d - 1) >> 2] + 2);
    }

    // Parses [FPos, limit) as a shortest path in blocks; stops early after a long match.
    void EncodeBlock(size_t limit) {
        const size_t s = FPos;
        size_t n = limit - s;
        if (n > BlockSize) n = BlockSize;
        uint32_t* cost = FCost.get();
        TMatch* step = FStep.get();
        // Costs are set to Infinite only as far as a step has reached: a block that a long
        // match ends after a few positions does not clear the whole array.
        cost[0] = 0;
        size_t reached = 0;
        auto reach = [&](size_t j) {
            while (reached < j) cost[++reached] = Infinite;
        };
        const uint8_t* buf = FBuf.get();
        TMatch found[MaxChain + 4];
        for (size_t i = 0; i < n; ++i) {
            const size_t p = s + i;
            unsigned count = FindMatches(p, found);
            Insert(p);
            const uint32_t c0 = cost[i];
            reach(i + 1);
            uint32_t lit = c0 + FLitCost[buf[p]];
            if (lit < cost[i + 1]) {
                cost[i + 1] = lit;
                step[i + 1] = {1, 0};
            }
            if (count == 0) continue;
            const TMatch longest = found[count - 1];
            if (longest.Len >= NiceLength) {
                EmitPath(s, i);
                EmitMatch(longest.Len, longest.Dist);
                for (size_t q = p + 1; q < p + longest.Len; ++q) Insert(q);
                FPos = p + longest.Len;
                return;
            }
            reach(i + longest.Len);
            unsigned len = MinMatch;
            for (unsigned k = 0; k < count; ++k) {
                const unsigned dist = found[k].Dist;
                if (len == 2) {
                    if (dist <= MaxDistForLen2) {
                        uint32_t v = c0 + FLenTokBits[2] + FDist2Cost[dist];
                        if (v < cost[i + 2]) {
                            cost[i + 2] = v;
                            step[i + 2] = {2, uint16_t(dist)};
                        }
                    }
                    len = 3;
                }
                const uint32_t base = c0 + FDistCost[dist];
                for (; len <= found[k].Len; ++len) {
                    uint32_t v = base + FLenTokBits[len];
                    if (v < cost[i + len]) {
                        cost[i + len] = v;
                        step[i + len] = {uint16_t(len), uint16_t(dist)};
                    }
                }
            }
        }
        EmitPath(s, n);
        FPos = s + n;
    }

    // Writes the cheapest steps that lead from block start s to s + n.
    void EmitPath(size_t s, size_t n) {
        TMatch* path = FPath.get();
        size_t count = 0;
        for (size_t j = n; j > 0; j -= FStep[j].Len) path[count++] = FStep[j];
        const uint8_t* buf = FBuf.get() + s;
        while (count > 0) {
            const TMatch m = path[--count];
            if (m.Len == 1) {
                EmitLiteral(*buf);
            } else {
                EmitMatch(m.Len, m.Dist);
            }
            buf += m.Len;
        }
    }

    // --- output ------------------------------------------------------------------------

    void PutBits(uint32_t v, unsigned n) {
        FAcc |= uint64_t(v) << FAccBits;
        FAccBits += n;
        if (FAccBits >= 32) {
            StoreLE32(FOut.get() + FOutLen, uint32_t(FAcc));
            FOutLen += 4;
            FAcc >>= 32;
            FAccBits -= 32;
            if (FOutLen >= OutSize) FlushOut();
        }
    }

    void EmitLiteral(uint8_t b) {
        if (FAscii) {
            PutBits(unsigned(LitCodes[b]) << 1, 1 + LitBits[b]);
        } else {
            PutBits(unsigned(b) << 1, 9);
        }
    }

    void EmitMatch(unsigned len, unsigned dist) {
        PutBits(FLenTok[len], FLenTokBits[len]);
        unsigned low = len == 2 ? 2 : FDictBits;
        unsigned code = (dist - 1) >> low;
        PutBits(DistCodes[code] | ((dist - 1) & ((1u << low) - 1)) << DistBits[code],
                DistBits[code] + low);
    }

    void FlushOut() {
        if (FOutLen && FSink.Put) FSink.Put(FSink.Ctx, FOut.get(), FOutLen);
        FOutLen = 0;
    }

    TSource FSrc;
    TSink FSink;
    const bool FAscii;
    const unsigned FDictSize;
    const unsigned FDictBits;

    std::unique_ptr<uint8_t[]> FBuf;
    size_t FHave = 0;
    size_t FPos = 0;
    bool FEof = false;
    const uint8_t* FChunk = nullptr;
    size_t FChunkLen = 0;

    std::unique_ptr<uint16_t[]> FHead2, FHead3, FHead4, FPrev;
    std::unique_ptr<uint32_t[]> FCost;
    std::unique_ptr<TMatch[]> FStep, FPath;

    uint32_t FLenTok[EndLength + 1] = {};
    uint8_t FLenTokBits[EndLength + 1] = {};
    uint8_t FLitCost[256] = {};
    uint8_t FDistCost[MaxDict + 1] = {};
    uint8_t FDist2Cost[MaxDistForLen2 + 1] = {};

    std::unique_ptr<uint8_t[]> FOut;
    size_t FOutLen = 0;
    uint64_t FAcc = 0;
    unsigned FAccBits = 0;
};

} // namespace

unsigned Implode(TSource in, TSink out, unsigned type, unsigned dictSize) {
    if (type != CMP_BINARY && type != CMP_ASCII) return CMP_INVALID_MODE;
    if (dictSize != 1024 && dictSize != 2048 && dictSize != 4096) return CMP_INVALID_DICTSIZE;
    std::unique_ptr<TImploder> imp(new (std::nothrow) TImploder(in, out, type, dictSize));
    if (!imp || !imp->Allocate()) return CMP_ABORT;
    imp->Run();
    return CMP_NO_ERROR;
}

} // namespace PKCmp::Core

// Implode: a binary-tree match finder and a shortest-path parse over the format's fixed
// codes.
//
// The codes of the format never change, so the exact bit cost of every literal and every
// (length, distance) pair is known in advance. Each block of input is parsed as a shortest
// path: every position offers a literal and, for each length up to its longest match, the
// nearest match of that length (the nearest is never dearer, distance codes only grow with
// distance). Matches come from a binary tree of the dictionary's positions, plus the latest
// runs of each byte value for long runs, which the tree keeps only one of. A match of
// NiceLength bytes or more ends the block a few positions later, which keeps runs fast.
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

// The 2-byte and 3-byte tables hold positions modulo 65536: a slot names the latest
// position before p with that pair or hash, at most 65535 back, and every candidate is
// checked against the data, so an old or never-written slot costs only a wasted comparison.
// The tree holds positions counted from the start of the input (see FindMatches). The input
// window slides by multiples of 65536, which keeps all of them valid.
constexpr size_t SlideStep = 65536;
constexpr size_t BufSize = 2 * SlideStep; // input window
constexpr size_t PrevSize = 8192;         // tree nodes, by position modulo this
constexpr size_t PrevMask = PrevSize - 1;
constexpr unsigned HashBits = 12;    // one tree per 4-byte hash
constexpr unsigned Hash3Bits = 16;   // latest position of a 3-byte hash
constexpr size_t BlockSize = 4096;   // positions per shortest-path block
constexpr unsigned NiceLength = 128; // a match this long is taken at once
constexpr unsigned TreeLength = 32;  // bytes that order the tree
constexpr unsigned MaxDepth = 32;    // tree steps per position
constexpr unsigned MinRun = 16;      // runs of one byte this long are remembered
constexpr unsigned RunSlots = 8;     // the latest this many runs of each byte value
constexpr unsigned LazySteps = 4;    // positions searched after the first long match
constexpr size_t BlockSpan = BlockSize + LazySteps + MaxMatch + 2; // positions a block reaches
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
        FHead4.reset(new (std::nothrow) uint32_t[size_t(1) << HashBits]);
        FTree.reset(new (std::nothrow) uint32_t[2 * PrevSize]);
        FCost.reset(new (std::nothrow) uint32_t[BlockSpan]);
        FStep.reset(new (std::nothrow) TMatch[BlockSpan]);
        FPath.reset(new (std::nothrow) TMatch[BlockSpan]);
        FOut.reset(new (std::nothrow) uint8_t[OutSize + 16]);
        return FBuf && FHead2 && FHead3 && FHead4 && FTree && FCost && FStep && FPath && FOut;
    }

    void Run() {
        std::fill_n(FHead2.get(), 65536, 0);
        std::fill_n(FHead3.get(), size_t(1) << Hash3Bits, 0);
        std::fill_n(FHead4.get(), size_t(1) << HashBits, 0);
        std::fill_n(FTree.get(), 2 * PrevSize, 0);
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
        FBase += drop;
        // Keep tree positions far from overflow: count them from a later start. Positions
        // before it are out of reach and become "no position".
        if (FBase >= (uint32_t(1) << 31)) {
            const uint32_t rebase = uint32_t(FBase - FBase % PrevSize);
            auto shift = [rebase](uint32_t& v) { v = v > rebase ? v - rebase : 0; };
            std::for_each(FHead4.get(), FHead4.get() + (size_t(1) << HashBits), shift);
            std::for_each(FTree.get(), FTree.get() + 2 * PrevSize, shift);
            FBase -= rebase;
        }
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

    // Matches at p, nearest first, each longer than the one before; returns their count.
    // Also enters p into the tables and the tree, which every position must pass through
    // once, in order (found may be null then).
    //
    // The nearest 2-byte and 3-byte matches come from tables of the latest position; longer
    // ones from a binary search tree per 4-byte hash of the positions in the dictionary,
    // newest at the root and ordered by the bytes that follow them. A search for p walks down
    // towards p's place, passing the positions closest to p in that order (the longest
    // matches), and re-links the tree so that p becomes its new root. The newest position
    // of every stretch of the order that shares some length with p lies on that path, so
    // the path yields the nearest match of each length, up to MaxDepth steps.
    unsigned FindMatches(size_t p, TMatch* found) {
        TMatch scratch[MaxMatch + 2];
        const bool search = found != nullptr;
        if (!search) found = scratch;
        const size_t left = FHave - p;
        if (left < MinMatch) return 0;
        const unsigned max = left < MaxMatch ? unsigned(left) : MaxMatch;
        const uint8_t* buf = FBuf.get();
        const uint8_t* cur = buf + p;
        const size_t reach = p < FDictSize ? p : FDictSize; // farthest usable distance
        unsigned count = 0;
        unsigned best = 1;
        TMatch runFound[RunSlots];
        unsigned runCount = 0;
        auto offer = [&](size_t dist) {
            const unsigned len = MatchLength(cur - dist, cur, max);
            found[count] = {uint16_t(len), uint16_t(dist)};
            const bool longer = len > best;
            count += longer;
            best = longer ? len : best;
        };

        // Runs: the tree keeps only the latest of the positions that share its first
        // TreeLength bytes, so a long run at p is matched against the runs remembered.
        const size_t abs = FBase + p;
        if (p == 0 || cur[-1] != cur[0]) {
            if (p > 0 && abs - FRunStart >= MinRun) {
                uint8_t& slot = FRunNext[cur[-1]];
                FRuns[cur[-1]][slot] = {FRunStart, abs};
                slot = uint8_t((slot + 1) % RunSlots);
            }
            FRunStart = abs;
        }
        if (search && max > MinRun) {
            const unsigned r = 1 + MatchLength(cur + 1, cur, max - 1);
            if (r >= MinRun) {
                for (const TRun& run : FRuns[cur[0]]) {
                    if (run.End <= run.Start) continue;
                    const size_t length = run.End - run.Start;
                    // The position with exactly r bytes of the run left, else the run's start.
                    const size_t from = length >= r ? run.End - r : run.Start;
                    const size_t d = abs - from;
                    if (d > reach || d < 1) continue;
                    const unsigned len = length >= r
                                             ? r + MatchLength(cur - d + r, cur + r, max - r)
                                             : unsigned(length);
                    runFound[runCount++] = {uint16_t(len), uint16_t(d)};
                }
            }
        }

        const unsigned pair = Pair(cur);
        size_t dist = uint16_t(p - FHead2[pair]);
        FHead2[pair] = uint16_t(p);
        if (search && dist >= 1 && dist <= MaxDistForLen2 && dist <= reach) offer(dist);
        if (best < 2) best = 2; // longer matches than 2 only from here on
        if (left < 3) return count;
        const unsigned h3 = Hash3(cur);
        dist = uint16_t(p - FHead3[h3]);
        FHead3[h3] = uint16_t(p);
        if (search && best < 3 && dist >= 1 && dist <= reach) offer(dist);
        if (left < 4) return count;

        // Tree slots hold positions counted from the start of the input, plus 1, so that 0
        // is no position and the distance to any slot's position is exact: a search stops
        // at the first position out of reach (and cuts it off), before its node slots could
        // have been reused. The tree thus stays ordered, and a search skips the bytes that
        // the positions passed on either side share with p.
        const unsigned h = Hash4(cur);
        const uint32_t at = uint32_t(FBase + p + 1);
        uint32_t next = FHead4[h];
        FHead4[h] = at;
        uint32_t* const tree = FTree.get();
        uint32_t* less = tree + 2 * (at & PrevMask); // where the next smaller position goes
        uint32_t* more = less + 1;                   // and the next larger one
        unsigned lessLen = 0, moreLen = 0;
        // The tree orders positions by their first TreeLength bytes; longer matches are
        // measured on when found.
        const unsigned limit = max < TreeLength ? max : TreeLength;
        for (unsigned depth = MaxDepth;; --depth) {
            const size_t d = at - next; // next == 0 gives a distance out of reach
            if (d > reach || depth == 0) {
                *less = *more = 0;
                break;
            }
            uint32_t* const node = tree + 2 * (next & PrevMask);
            const uint8_t* cand = cur - d;
            unsigned len = std::min(lessLen, moreLen);
            len += MatchLength(cand + len, cur + len, limit - len);
            if (len >= limit) { // p takes the candidate's place
                *less = node[0];
                *more = node[1];
                if (search) {
                    len += MatchLength(cand + len, cur + len, max - len);
                    if (len > best) found[count++] = {uint16_t(len), uint16_t(d)};
                }
                break;
            }
            if (len > best) {
                found[count++] = {uint16_t(len), uint16_t(d)};
                best = len;
            }
            if (cand[len] < cur[len]) {
                *less = next;
                less = node + 1;
                lessLen = len;
                next = *less;
            } else {
                *more = next;
                more = node;
                moreLen = len;
                next = *more;
            }
        }
        // The runs' matches join in by length.
        for (unsigned i = 0; i < runCount; ++i) {
            const TMatch m = runFound[i];
            unsigned k = count;
            while (k > 0 && found[k - 1].Len > m.Len) --k;
            if (k > 0 && found[k - 1].Len == m.Len) {
                found[k - 1].Dist = std::min(found[k - 1].Dist, m.Dist);
                continue;
            }
            if (m.Len < 2 || (m.Len == 2 && m.Dist > MaxDistForLen2)) continue;
            std::memmove(found + k + 1, found + k, (count - k) * sizeof(TMatch));
            found[k] = m;
            ++count;
        }
        // A match found later may be nearer than a shorter one before it: every length
        // takes the nearest distance that covers it.
        for (unsigned k = count - 1; count > 1 && k-- > 0;)
            if (found[k + 1].Dist < found[k].Dist) found[k].Dist = found[k + 1].Dist;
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
        cost[0] = 0;
        FReached = 0;
        const uint8_t* buf = FBuf.get();
        TMatch found[MaxMatch + 2];
        // A match of NiceLength or more ends the block: the positions up to LazySteps after
        // the first one are still searched, and the block ends where one of their long
        // matches ends, along the cheapest path there.
        size_t takeBy = SIZE_MAX;
        size_t ends[LazySteps + 1];
        unsigned endCount = 0;
        size_t searched = 0; // positions searched
        for (size_t i = 0; i < n || (takeBy != SIZE_MAX && s + i < limit); ++i) {
            const size_t p = s + i;
            searched = i + 1;
            unsigned count = FindMatches(p, found);
            const uint32_t c0 = cost[i];
            reach(i + 1);
            uint32_t lit = c0 + FLitCost[buf[p]];
            if (lit < cost[i + 1]) {
                cost[i + 1] = lit;
                step[i + 1] = {1, 0};
            }
            if (count > 0) {
                const TMatch longest = found[count - 1];
                if (longest.Len >= NiceLength) {
                    if (takeBy == SIZE_MAX) takeBy = i + LazySteps;
                    ends[endCount++] = i + longest.Len;
                }
                // Once a long match is in hand, only the positions up to takeBy and the
                // ends of matches can still be on the path.
                Relax(i, c0, found, count, takeBy == SIZE_MAX ? MaxMatch : unsigned(takeBy - i));
            }
            if (i == takeBy) break;
        }
        if (takeBy != SIZE_MAX) {
            // A later end wins when the path there is no dearer.
            size_t takeEnd = ends[0];
            for (unsigned k = 1; k < endCount; ++k)
                if (ends[k] > takeEnd && cost[ends[k]] <= cost[takeEnd]) takeEnd = ends[k];
            EmitPath(s, takeEnd);
            for (size_t q = s + searched; q < s + takeEnd; ++q) FindMatches(q, nullptr);
            FPos = s + takeEnd;
            return;
        }
        EmitPath(s, n);
        FPos = s + n;
    }

    // Offers the matches at block position i, reached at cost c0, to the positions after it:
    // every length up to upto, and the full length of each match.
    void Relax(size_t i, uint32_t c0, const TMatch* found, unsigned count, unsigned upto) {
        uint32_t* cost = FCost.get();
        TMatch* step = FStep.get();
        {
            const TMatch longest = found[count - 1];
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
                const unsigned last = found[k].Len;
                auto relax = [&](unsigned l) {
                    const uint32_t v = base + FLenTokBits[l];
                    if (v < cost[i + l]) {
                        cost[i + l] = v;
                        step[i + l] = {uint16_t(l), uint16_t(dist)};
                    }
                };
                for (const unsigned end = std::min(last, upto); len <= end; ++len) relax(len);
                if (len <= last) {
                    relax(last);
                    len = last + 1;
                }
            }
        }
    }

    // Costs are set to Infinite only as far as a step has reached: a block that a long
    // match ends after a few positions does not clear the whole array.
    void reach(size_t j) {
        uint32_t* cost = FCost.get();
        while (FReached < j) cost[++FReached] = Infinite;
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
    size_t FBase = 0; // input dropped before FBuf[0]
    bool FEof = false;
    const uint8_t* FChunk = nullptr;
    size_t FChunkLen = 0;

    std::unique_ptr<uint16_t[]> FHead2, FHead3;
    std::unique_ptr<uint32_t[]> FHead4, FTree;
    // The latest runs of each byte value, as [start, end) counted from the start of the
    // input, and the start of the run that the position in hand belongs to.
    struct TRun {
        size_t Start = 0, End = 0;
    };
    TRun FRuns[256][RunSlots];
    uint8_t FRunNext[256] = {};
    size_t FRunStart = 0;
    std::unique_ptr<uint32_t[]> FCost;
    size_t FReached = 0; // block positions whose cost is set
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

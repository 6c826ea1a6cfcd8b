#include "archive/PKCmp.h"
#include "archive/PKCmpCodes.h"
#include "archive/PKCmpCore.h"
#include "tests/support/SampleData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

using Bytes = std::vector<uint8_t>;
using namespace PKCmp;

namespace {

Bytes ToBytes(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// Writes bit fields least significant bit first, as the format stores them.
class TBits {
public:
    explicit TBits(Bytes header) : FBytes(std::move(header)) {}
    TBits& Put(unsigned value, unsigned count) {
        for (unsigned i = 0; i < count; ++i, ++FCount) {
            if (FCount % 8 == 0) FBytes.push_back(0);
            FBytes.back() |= uint8_t(((value >> i) & 1) << (FCount % 8));
        }
        return *this;
    }
    TBits& Literal(uint8_t b) { return Put(0, 1).Put(b, 8); }    // binary mode
    TBits& End() { return Put(1, 1).Put(0x00, 7).Put(0xFF, 8); } // length code 15 + 255
    const Bytes& Data() const { return FBytes; }

private:
    Bytes FBytes;
    unsigned FCount = 0;
};

// Callback plumbing: input handed out at most Chunk bytes per read, output collected.
struct TIo {
    TIo() = default;
    explicit TIo(const Bytes* in, size_t chunk = SIZE_MAX) : In(in), Chunk(chunk) {}
    const Bytes* In = nullptr;
    size_t Pos = 0;
    size_t Chunk = SIZE_MAX;
    Bytes Out;
    unsigned Reads = 0;
    unsigned ZeroReads = 0;
    unsigned CallsAfterEnd = 0;
};

unsigned ReadCb(char* buf, unsigned* size, void* param) {
    auto* io = static_cast<TIo*>(param);
    ++io->Reads;
    if (io->ZeroReads) ++io->CallsAfterEnd;
    size_t n = std::min({size_t(*size), io->Chunk, io->In->size() - io->Pos});
    if (n) std::memcpy(buf, io->In->data() + io->Pos, n);
    io->Pos += n;
    if (n == 0) ++io->ZeroReads;
    return unsigned(n);
}

void WriteCb(char* buf, unsigned* size, void* param) {
    auto* io = static_cast<TIo*>(param);
    io->Out.insert(io->Out.end(), buf, buf + *size);
}

// The library calls as the viewer makes them, with chunk-sized reads.
Bytes ExplodeCalls(const Bytes& in, size_t chunk, unsigned* result = nullptr) {
    TIo io(&in, chunk);
    std::vector<char> work(EXP_BUFFER_SIZE);
    unsigned r = explode(ReadCb, WriteCb, work.data(), &io);
    if (result) *result = r;
    return io.Out;
}

Bytes ImplodeCalls(const Bytes& in, size_t chunk, unsigned type = CMP_BINARY, unsigned dict = 4096,
                   TIo* seen = nullptr) {
    TIo io(&in, chunk);
    std::vector<char> work(CMP_BUFFER_SIZE);
    EXPECT_EQ(implode(ReadCb, WriteCb, work.data(), &io, &type, &dict), CMP_NO_ERROR);
    if (seen) *seen = io;
    return io.Out;
}

Bytes Explode(const Bytes& in, unsigned* result = nullptr) {
    unsigned r;
    Bytes out = ExplodeBytes(in.data(), in.size(), r);
    if (result) *result = r;
    return out;
}

bool IsPrefix(const Bytes& part, const Bytes& whole) {
    return part.size() <= whole.size() && std::equal(part.begin(), part.end(), whole.begin());
}

} // namespace

TEST(PKCmpExplode, KnownStreamGivesKnownText) {
    const Bytes stream{0x00, 0x04, 0x82, 0x24, 0x25, 0x8F, 0x80, 0x7F};
    unsigned result = 99;
    EXPECT_EQ(Explode(stream, &result), ToBytes("AIAIAIAIAIAIA"));
    EXPECT_EQ(result, CMP_NO_ERROR);
    EXPECT_EQ(ExplodeCalls(stream, 1, &result), ToBytes("AIAIAIAIAIAIA"));
    EXPECT_EQ(result, CMP_NO_ERROR);
}

TEST(PKCmpExplode, HandBuiltMatchesAndFaults) {
    // 'A', then length 3 (code 1: 0x03 in 2 bits) at distance 1 (code 0: 0x03 in 2 bits,
    // 4 low bits 0 for dictionary code 4), then the end mark.
    const Bytes good =
        TBits({0, 4}).Literal('A').Put(1, 1).Put(0x03, 2).Put(0x03, 2).Put(0, 4).End().Data();
    unsigned result;
    EXPECT_EQ(Explode(good, &result), ToBytes("AAAA"));
    EXPECT_EQ(result, CMP_NO_ERROR);

    // The same match as the first token reaches before the start: nothing comes out.
    const Bytes before = TBits({0, 4}).Put(1, 1).Put(0x03, 2).Put(0x03, 2).Put(0, 4).End().Data();
    EXPECT_TRUE(Explode(before, &result).empty());
    EXPECT_EQ(result, CMP_BAD_DATA);

    // Length 2 keeps 2 low distance bits whatever the dictionary: distance 4 after "abcd".
    TBits two({0, 6});
    for (char c : std::string("abcd")) two.Literal(uint8_t(c));
    two.Put(1, 1).Put(0x05, 3).Put(0x03, 2).Put(3, 2).End();
    EXPECT_EQ(Explode(two.Data(), &result), ToBytes("abcdab"));
    EXPECT_EQ(result, CMP_NO_ERROR);

    // No end mark: the literals that are complete, then a fault.
    EXPECT_EQ(Explode(TBits({0, 6}).Literal('x').Literal('y').Data(), &result), ToBytes("xy"));
    EXPECT_EQ(result, CMP_BAD_DATA);
}

TEST(PKCmpExplode, BadHeadersGiveNoOutput) {
    const struct {
        Bytes Stream;
        unsigned Result;
    } cases[] = {
        {{}, CMP_BAD_DATA},
        {{0x00}, CMP_BAD_DATA},
        {{0x02, 0x06, 0x01, 0xFF}, CMP_INVALID_MODE},
        {{0x00, 0x03, 0x01, 0xFF}, CMP_INVALID_DICTSIZE},
        {{0x01, 0x07, 0x01, 0xFF}, CMP_INVALID_DICTSIZE},
    };
    for (const auto& c : cases) {
        unsigned result;
        EXPECT_TRUE(Explode(c.Stream, &result).empty());
        EXPECT_EQ(result, c.Result) << c.Stream.size() << " bytes";
        EXPECT_TRUE(ExplodeCalls(c.Stream, 1, &result).empty());
        EXPECT_EQ(result, c.Result);
    }
}

TEST(PKCmpImplode, EmptyInputIsHeaderAndEndMark) {
    EXPECT_EQ(ImplodeBytes(nullptr, 0), (Bytes{0x00, 0x06, 0x01, 0xFF}));
    EXPECT_EQ(ImplodeBytes(nullptr, 0, CMP_ASCII, 1024), (Bytes{0x01, 0x04, 0x01, 0xFF}));
    EXPECT_EQ(ImplodeCalls({}, 1), (Bytes{0x00, 0x06, 0x01, 0xFF}));
    unsigned result;
    EXPECT_TRUE(Explode({0x00, 0x06, 0x01, 0xFF}, &result).empty());
    EXPECT_EQ(result, CMP_NO_ERROR);
}

// --- round trips over inputs x modes x dictionary sizes --------------------------------

namespace {

struct TInput {
    const char* Name;
    Bytes (*Make)();
    double MaxRatio; // largest imploded size / input size expected
};

const TInput Inputs[] = {
    {"empty", [] { return Bytes(); }, 0},
    {"one_byte", [] { return Bytes{0x5A}; }, 0},
    {"run_4k", [] { return Bytes(4096, 0xCC); }, 0.01},
    {"text", [] { return SampleData::Text(200000, 11); }, 0.5},
    {"random", [] { return SampleData::Random(50000, 11); }, 9.0 / 8 + 0.001},
    {"mixed_1m", [] { return SampleData::Mixed(1 << 20, 11); }, 0.5},
    {"level_300k", [] { return SampleData::Level(300000, 11); }, 0.2},
};

using TRoundTrip = std::tuple<size_t, unsigned, unsigned>; // input, type, dictionary

class PKCmpRoundTrip : public ::testing::TestWithParam<TRoundTrip> {};

} // namespace

TEST_P(PKCmpRoundTrip, ExplodesBackToTheInput) {
    const auto [index, type, dict] = GetParam();
    const Bytes in = Inputs[index].Make();
    const Bytes packed = ImplodeBytes(in.data(), in.size(), type, dict);
    ASSERT_GE(packed.size(), 4u);
    EXPECT_EQ(packed[0], type);
    EXPECT_EQ(packed[1], dict == 1024 ? 4 : dict == 2048 ? 5 : 6);
    unsigned result;
    const Bytes out = Explode(packed, &result);
    EXPECT_EQ(result, CMP_NO_ERROR);
    ASSERT_EQ(out.size(), in.size());
    EXPECT_TRUE(out == in);
    // The library calls with the viewer's work buffer give the same bytes.
    EXPECT_TRUE(ExplodeCalls(packed, 65536) == in);
    // Compression that works at all: runs, text and mixed data shrink; random data grows by
    // no more than a flag bit per byte (binary) or the longest literal code (ASCII).
    if (in.size() > 1) {
        double limit = Inputs[index].MaxRatio;
        if (index == 4 && type == CMP_ASCII) limit = 14.0 / 8 + 0.001;
        EXPECT_LE(double(packed.size()), limit * double(in.size()) + 4) << Inputs[index].Name;
    }
}

INSTANTIATE_TEST_SUITE_P(AllInputs, PKCmpRoundTrip,
                         ::testing::Combine(::testing::Range<size_t>(0, std::size(Inputs)),
                                            ::testing::Values(CMP_BINARY, CMP_ASCII),
                                            ::testing::Values(1024u, 2048u, 4096u)),
                         [](const ::testing::TestParamInfo<TRoundTrip>& info) {
                             return std::string(Inputs[std::get<0>(info.param)].Name) +
                                    (std::get<1>(info.param) == CMP_ASCII ? "_ascii_"
                                                                          : "_binary_") +
                                    std::to_string(std::get<2>(info.param));
                         });

TEST(PKCmpImplode, UsesTheWholeDictionaryAndNoMore) {
    // A random block repeated: the repeat is found when its distance fits the dictionary
    // (exactly at its size, too), and is never reached for when it does not.
    for (unsigned dict : {1024u, 2048u, 4096u}) {
        const Bytes block = SampleData::Random(dict, dict);
        Bytes fits;
        for (int i = 0; i < 4; ++i) fits.insert(fits.end(), block.begin(), block.end());
        const Bytes packed = ImplodeBytes(fits.data(), fits.size(), CMP_BINARY, dict);
        EXPECT_LT(packed.size(), dict * 9 / 8 + 128) << dict; // 3 copies: about 24 matches
        EXPECT_TRUE(Explode(packed) == fits);

        Bytes far = SampleData::Random(dict + 1, dict + 7);
        far.insert(far.end(), far.begin(), far.begin() + 600);
        const Bytes farPacked = ImplodeBytes(far.data(), far.size(), CMP_BINARY, dict);
        EXPECT_TRUE(Explode(farPacked) == far) << dict;
    }
}

// --- size: the parse against known optima and a greedy one -----------------------------

namespace {

unsigned DictBits(unsigned dict) {
    return dict == 1024 ? 4 : dict == 2048 ? 5 : 6;
}

// Bits of the stream that a greedy parse gives: at each position the longest match in the
// dictionary (the nearest of that length) when it costs less than its bytes as literals,
// else one literal. A full search, so only for small inputs.
size_t GreedyBits(const Bytes& in, unsigned type, unsigned dict) {
    using namespace PKCmp::Codes;
    auto litBits = [&](uint8_t b) { return type == CMP_BINARY ? 9u : 1u + LitBits[b]; };
    size_t bits = 16; // the end mark
    for (size_t p = 0; p < in.size();) {
        unsigned bestLen = 0;
        size_t bestDist = 0;
        const size_t reach = std::min<size_t>(p, dict);
        const size_t max = std::min<size_t>(MaxMatch, in.size() - p);
        for (size_t d = 1; d <= reach; ++d) {
            unsigned len = 0;
            while (len < max && in[p - d + len] == in[p + len]) ++len;
            if (len == 2 && d > MaxDistForLen2) continue;
            if (len > bestLen) {
                bestLen = len;
                bestDist = d;
                if (len == max) break;
            }
        }
        size_t matchBits = SIZE_MAX;
        if (bestLen >= 2) {
            const unsigned c = LengthCode(bestLen);
            const unsigned low = bestLen == 2 ? 2 : DictBits(dict);
            matchBits = 1 + LenBits[c] + LenExtra[c] + DistBits[(bestDist - 1) >> low] + low;
        }
        size_t litSum = 0;
        for (unsigned i = 0; i < std::max(bestLen, 1u); ++i) litSum += litBits(in[p + i]);
        if (matchBits < litSum) {
            bits += matchBits;
            p += bestLen;
        } else {
            bits += litBits(in[p]);
            p += 1;
        }
    }
    return bits;
}

size_t StreamBits(const Bytes& packed) {
    return (packed.size() - 2) * 8;
}

} // namespace

TEST(PKCmpImplodeSize, ZeroRunsUseMaximalMatches) {
    // One literal, then k matches of 518 at distance 1 (length code 15 + 8 extra bits, then
    // distance code 0 and the dictionary's low bits), then the end mark: no parse is shorter.
    for (unsigned type : {CMP_BINARY, CMP_ASCII})
        for (unsigned dict : {1024u, 2048u, 4096u})
            for (unsigned k : {1u, 4u, 20u}) {
                const Bytes in(1 + 518 * size_t(k), 0);
                const size_t lit = type == CMP_BINARY ? 9 : 12; // byte 0 has an 11-bit code
                const size_t bits = lit + k * (16 + 2 + DictBits(dict)) + 16;
                const Bytes packed = ImplodeBytes(in.data(), in.size(), type, dict);
                EXPECT_EQ(packed.size(), 2 + (bits + 7) / 8) << type << " " << dict << " " << k;
                EXPECT_TRUE(Explode(packed) == in);
            }
}

TEST(PKCmpImplodeSize, RepeatedRecordIsOneMatch) {
    // Records of zero runs and 3 random bytes: every record starts like every other, so
    // the zeros' 4-byte hash is shared by thousands of positions. A record repeated from
    // about 2,500 bytes back costs one match (at most 31 bits), not a token per piece.
    const Bytes noise = SampleData::Random(4000, 77);
    Bytes prefix;
    for (size_t r = 0; r < 27; ++r)
        for (size_t piece = 0; piece < 4; ++piece) {
            prefix.insert(prefix.end(), 20, 0);
            prefix.insert(prefix.end(), noise.begin() + long(12 * r + 3 * piece),
                          noise.begin() + long(12 * r + 3 * piece + 3));
        }
    Bytes whole = prefix;
    whole.insert(whole.end(), prefix.begin() + 92, prefix.begin() + 184); // record 1 again
    for (unsigned type : {CMP_BINARY, CMP_ASCII}) {
        const Bytes a = ImplodeBytes(prefix.data(), prefix.size(), type, 4096);
        const Bytes b = ImplodeBytes(whole.data(), whole.size(), type, 4096);
        EXPECT_LE(b.size(), a.size() + 4) << type;
        EXPECT_TRUE(Explode(b) == whole);
    }
}

TEST(PKCmpImplodeSize, NeverLongerThanAGreedyParse) {
    // Level-like data (zero runs, repeated records and names), small enough for a full
    // greedy search: the shortest-path parse must not lose to it anywhere.
    for (uint32_t seed : {1u, 2u, 3u}) {
        const Bytes in = SampleData::Level(9000 + 1500 * seed, seed);
        for (unsigned type : {CMP_BINARY, CMP_ASCII})
            for (unsigned dict : {1024u, 4096u}) {
                const Bytes packed = ImplodeBytes(in.data(), in.size(), type, dict);
                EXPECT_LE(StreamBits(packed), GreedyBits(in, type, dict) + 7)
                    << "seed " << seed << " type " << type << " dict " << dict;
                EXPECT_TRUE(Explode(packed) == in);
            }
    }
}

// --- damaged streams ------------------------------------------------------------------

TEST(PKCmpExplode, TruncatedStreamsGiveAPrefixOfTheData) {
    for (unsigned type : {CMP_BINARY, CMP_ASCII}) {
        Bytes in = SampleData::Text(3000, 5);
        const Bytes v = SampleData::Vertices(3000, 5);
        in.insert(in.end(), v.begin(), v.end());
        const Bytes packed = ImplodeBytes(in.data(), in.size(), type, 2048);
        size_t last = 0;
        for (size_t n = 0; n < packed.size(); ++n) {
            const Bytes cut(packed.begin(), packed.begin() + long(n));
            unsigned result;
            const Bytes out = Explode(cut, &result);
            ASSERT_NE(result, CMP_NO_ERROR) << n;
            ASSERT_TRUE(IsPrefix(out, in)) << n;
            ASSERT_GE(out.size(), last) << n;
            last = out.size();
        }
        EXPECT_GT(last, in.size() - 600); // the last bytes before the end mark all come out
    }
}

TEST(PKCmpExplode, FlippedBitsEndCleanly) {
    // Every single-bit change of a small stream, plus runs of random garbage after a valid
    // header: the call ends, the output stays within what the bits can encode, and the
    // streaming calls (small work buffer, one byte per read) agree with the buffer form.
    Bytes in = SampleData::Text(900, 9);
    const Bytes v = SampleData::Vertices(900, 9);
    in.insert(in.end(), v.begin(), v.end());
    std::vector<Bytes> streams;
    for (unsigned type : {CMP_BINARY, CMP_ASCII}) {
        const Bytes packed = ImplodeBytes(in.data(), in.size(), type, 1024);
        for (size_t bit = 16; bit < packed.size() * 8; ++bit) {
            Bytes s = packed;
            s[bit / 8] ^= uint8_t(1u << (bit % 8));
            streams.push_back(std::move(s));
        }
    }
    for (uint32_t seed = 1; seed <= 50; ++seed) {
        Bytes s = SampleData::Random(2000, seed);
        s[0] = uint8_t(seed & 1);
        s[1] = uint8_t(4 + seed % 3);
        streams.push_back(std::move(s));
    }
    for (const Bytes& s : streams) {
        unsigned r1, r2;
        const Bytes out = Explode(s, &r1);
        // The cheapest token is a 7-bit match of up to 518 bytes.
        ASSERT_LE(out.size(), (s.size() * 8 / 7 + 1) * 518);
        ASSERT_TRUE(ExplodeCalls(s, 1, &r2) == out);
        ASSERT_EQ(r1, r2);
    }
}

// --- callbacks ------------------------------------------------------------------------

TEST(PKCmpCallbacks, ByteByByteInputGivesTheSameStreams) {
    // Both longer than the implode input window.
    for (const Bytes& in : {SampleData::Mixed(300000, 4), SampleData::Level(140000, 4)})
        for (unsigned type : {CMP_BINARY, CMP_ASCII}) {
            const Bytes packed = ImplodeBytes(in.data(), in.size(), type, 4096);
            TIo seen;
            EXPECT_TRUE(ImplodeCalls(in, 1, type, 4096, &seen) == packed);
            EXPECT_TRUE(ImplodeCalls(in, 777, type, 4096) == packed);
            // All input was pulled, up to the read that returned 0, and no read after it.
            EXPECT_EQ(seen.Pos, in.size());
            EXPECT_EQ(seen.ZeroReads, 1u);
            EXPECT_EQ(seen.CallsAfterEnd, 0u);

            unsigned result;
            EXPECT_TRUE(ExplodeCalls(packed, 1, &result) == in);
            EXPECT_EQ(result, CMP_NO_ERROR);
            EXPECT_TRUE(ExplodeCalls(packed, 5000) == in);
        }
}

TEST(PKCmpCallbacks, BadArgumentsTouchNothing) {
    const Bytes in = ToBytes("some data");
    std::vector<char> work(CMP_BUFFER_SIZE);
    const struct {
        unsigned Type, Dict, Result;
    } cases[] = {
        {2, 4096, CMP_INVALID_MODE},
        {CMP_BINARY, 8192, CMP_INVALID_DICTSIZE},
        {CMP_ASCII, 0, CMP_INVALID_DICTSIZE},
    };
    for (auto c : cases) {
        TIo io(&in);
        EXPECT_EQ(implode(ReadCb, WriteCb, work.data(), &io, &c.Type, &c.Dict), c.Result);
        EXPECT_EQ(io.Reads, 0u);
        EXPECT_TRUE(io.Out.empty());
        EXPECT_THROW(ImplodeBytes(in.data(), in.size(), c.Type, c.Dict), std::invalid_argument);
    }
    TIo io(&in);
    EXPECT_EQ(explode(ReadCb, WriteCb, nullptr, &io), CMP_ABORT);
    EXPECT_EQ(io.Reads, 0u);
}

// --- CRC ------------------------------------------------------------------------------

TEST(PKCmpCrc, RunningRegisterWithoutInversion) {
    const char text[] = "123456789";
    unsigned size = 9;
    unsigned long start = 0xFFFFFFFFul;
    const unsigned long crc = crc32(text, &size, &start);
    EXPECT_EQ(crc, 0x340BC6D9ul);                 // the register itself, not inverted
    EXPECT_EQ(~crc & 0xFFFFFFFFul, 0xCBF43926ul); // the standard CRC-32 check value

    unsigned first = 4, rest = 5;
    unsigned long mid = crc32(text, &first, &start);
    EXPECT_EQ(crc32(text + 4, &rest, &mid), crc);
}

// Decoding that ends early: the output is the data's first bytes, at least as many as asked
// for and at most one match more, whether the window is flushed on the way or not.
TEST(PKCmpExplode, StopAfterGivesAPrefixOfTheData) {
    Bytes in = SampleData::Text(40000, 3);
    const Bytes v = SampleData::Vertices(20000, 3);
    in.insert(in.end(), v.begin(), v.end());
    const Bytes packed = ImplodeBytes(in.data(), in.size(), CMP_BINARY, 4096);
    struct TIn {
        const Bytes* Data;
        bool Given = false;
    };
    for (size_t window : {Core::MinExplodeWindow, in.size() + 8192}) {
        for (size_t stop : {size_t(1), size_t(4095), size_t(20000), in.size() - 1, in.size(),
                            in.size() + 1, SIZE_MAX}) {
            TIn src{&packed};
            Core::TSource s;
            s.Ctx = &src;
            s.Next = [](void* Ctx, const uint8_t** Data) -> size_t {
                TIn& i = *static_cast<TIn*>(Ctx);
                if (i.Given) return 0;
                i.Given = true;
                *Data = i.Data->data();
                return i.Data->size();
            };
            Bytes out;
            Core::TSink k;
            k.Ctx = &out;
            k.Put = [](void* Ctx, const uint8_t* Data, size_t Size) {
                static_cast<Bytes*>(Ctx)->insert(static_cast<Bytes*>(Ctx)->end(), Data,
                                                 Data + Size);
            };
            Bytes work(window);
            const unsigned result = Core::Explode(s, k, work.data(), work.size(), stop);
            EXPECT_EQ(result, CMP_NO_ERROR) << window << " " << stop;
            ASSERT_TRUE(IsPrefix(out, in)) << window << " " << stop;
            EXPECT_GE(out.size(), std::min(stop, in.size())) << window << " " << stop;
            EXPECT_LE(out.size(), stop >= in.size() ? in.size() : stop + Codes::MaxMatch)
                << window << " " << stop;
        }
    }
}

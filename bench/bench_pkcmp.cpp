// Implode and explode speed and output size, ours beside the PKWare DCL routines that
// Debian's StormLib exports (when built with it). Both run through the library's callback
// interface on the same data and the same streams.
//
//   bench_pkcmp                       all benchmarks, after a check that each side decodes
//                                     the other's streams
//   bench_pkcmp --benchmark_filter=Explode
#include "archive/PKCmp.h"
#include "tests/support/SampleData.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#ifdef VORKUL_HAVE_STORM
// StormLib ships the DCL routines under their original names without declaring them.
extern "C" {
// These need C linkage and the global namespace so that the linker finds the library's routines;
// Codecs tells them from ours by writing ::implode and PKCmp::implode.
unsigned int implode(unsigned int (*read)(char*, unsigned int*, void*),
                     void (*write)(char*, unsigned int*, void*), char* workBuf, void* param,
                     unsigned int* type, unsigned int* dictSize);
unsigned int explode(unsigned int (*read)(char*, unsigned int*, void*),
                     void (*write)(char*, unsigned int*, void*), char* workBuf, void* param);
}
#endif

namespace {

using Bytes = std::vector<uint8_t>;

// 8 << 20 is 8,388,608 bytes, the size of the three large data sets.
constexpr size_t DataSize = 8u << 20;

// Memory in, memory out, the way the viewer's stream callbacks work.
struct TIo {
    const uint8_t* In = nullptr;
    size_t InSize = 0;
    size_t InPos = 0;
    Bytes* Out = nullptr;
    size_t OutPos = 0;
};

unsigned ReadMem(char* buf, unsigned* size, void* param) {
    auto* io = static_cast<TIo*>(param);
    // Hands out at most what is left. With 5,000 bytes and requests of 4,096 the results are 4096,
    // 904 and then 0, and 0 tells the codec that the input has ended.
    size_t n = io->InSize - io->InPos;
    if (n > *size) n = *size;
    std::memcpy(buf, io->In + io->InPos, n);
    io->InPos += n;
    return unsigned(n);
}

void WriteMem(char* buf, unsigned* size, void* param) {
    auto* io = static_cast<TIo*>(param);
    // Grows to twice the size needed: with 4,000 bytes written, 2,000 more and a buffer of 5,000,
    // it becomes 12,000. The vector's size then says nothing about the output length. The pointer
    // is fetched after this, since growing moves the data.
    if (io->OutPos + *size > io->Out->size()) io->Out->resize((io->OutPos + *size) * 2);
    std::memcpy(io->Out->data() + io->OutPos, buf, *size);
    io->OutPos += *size;
}

using TImplodeFn = unsigned (*)(PKCmp::TReadFunc, PKCmp::TWriteFunc, char*, void*, unsigned*,
                                unsigned*);
using TExplodeFn = unsigned (*)(PKCmp::TReadFunc, PKCmp::TWriteFunc, char*, void*);

struct TCodec {
    const char* Name;
    TImplodeFn Implode;
    TExplodeFn Explode;
};

// Ours is always index 0 and the peer, when built in, index 1. CrossCheck, LevelSizes and the
// benchmark names rely on that order.
std::vector<TCodec> Codecs() {
    std::vector<TCodec> c{{"ours", &PKCmp::implode, &PKCmp::explode}};
#ifdef VORKUL_HAVE_STORM
    c.push_back({"storm", &::implode, &::explode});
#endif
    return c;
}

// Work buffers for either side, larger than either needs.
std::vector<char> WorkBuf() {
    return std::vector<char>(65536);
}

// Output goes into out, which is grown when needed; returns the number of bytes written.
size_t RunImplode(const TCodec& c, const Bytes& in, Bytes& out, unsigned type, unsigned dict,
                  char* work) {
    TIo io{in.data(), in.size(), 0, &out, 0};
    // The interface wants the mode and dictionary size by address. They are this function's own
    // copies, so the caller's values can't change.
    c.Implode(ReadMem, WriteMem, work, &io, &type, &dict);
    return io.OutPos;
}

// Counterpart of RunImplode. It takes no mode or dictionary size, because the stream itself
// carries both in its first two bytes.
size_t RunExplode(const TCodec& c, const Bytes& in, Bytes& out, char* work) {
    TIo io{in.data(), in.size(), 0, &out, 0};
    c.Explode(ReadMem, WriteMem, work, &io);
    return io.OutPos;
}

Bytes Implode(const TCodec& c, const Bytes& in, unsigned type = PKCmp::CMP_BINARY,
              unsigned dict = 4096) {
    Bytes out(in.size() + 1024);
    auto work = WorkBuf();
    // RunImplode finishes first, growing out if it must, and then the vector is cut to the bytes
    // written. Callers can therefore compare results with == and use size() as the stream length.
    out.resize(RunImplode(c, in, out, type, dict, work.data()));
    return out;
}

Bytes Explode(const TCodec& c, const Bytes& in) {
    // Four times the input is only a first guess; WriteMem enlarges the buffer for data that
    // packed better than that.
    Bytes out(in.size() * 4 + 1024);
    auto work = WorkBuf();
    out.resize(RunExplode(c, in, out, work.data()));
    return out;
}

struct TDataSet {
    const char* Name;
    Bytes Data;
};

const std::vector<TDataSet>& DataSets() {
    // Made once with a fixed seed, so each codec and each run works on the same bytes. The
    // 10,000-byte set shows what a short input costs.
    static const std::vector<TDataSet> sets{{"text", SampleData::Text(DataSize, 7)},
                                            {"vertices", SampleData::Vertices(DataSize, 7)},
                                            {"level", SampleData::Level(DataSize, 7)},
                                            {"level-10k", SampleData::Level(10000, 7)}};
    return sets;
}

// The binary, 4096-byte-dictionary stream of each data set, as each codec makes it.
const Bytes& Stream(size_t set, size_t codec) {
    static std::vector<std::vector<Bytes>> streams;
    // The first call implodes all sets with all codecs; later calls only look up. The table
    // doesn't change after that, so the references returned stay valid.
    if (streams.empty()) {
        for (const auto& d : DataSets()) {
            std::vector<Bytes> row;
            for (const auto& c : Codecs()) row.push_back(Implode(c, d.Data));
            streams.push_back(std::move(row));
        }
    }
    return streams[set][codec];
}

// Producer and decoder are chosen separately, so each decoder can be timed on its own streams and
// on the other's. The stream is fetched before the loop, which keeps imploding out of the figure.
void BM_Explode(benchmark::State& state, size_t set, size_t decoder, size_t producer) {
    const TCodec c = Codecs()[decoder];
    const Bytes& stream = Stream(set, producer);
    const size_t expected = DataSets()[set].Data.size();
    // Room for the whole result from the start, so WriteMem has no reason to resize during the
    // timed loop.
    Bytes out(expected + 1024);
    auto work = WorkBuf();
    size_t n = 0;
    for (auto _ : state) {
        n = RunExplode(c, stream, out, work.data());
        benchmark::DoNotOptimize(out.data());
    }
    // Checks the last pass, after the clock has stopped. The length is compared first, so memcmp
    // runs only when both sides are equally long.
    if (n != expected || std::memcmp(out.data(), DataSets()[set].Data.data(), n) != 0)
        state.SkipWithError("decoded data differs from the input");
    // The rate is in decoded bytes; the packed length is given separately as stream.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(n));
    state.counters["stream"] = double(stream.size());
}

void BM_Implode(benchmark::State& state, size_t set, size_t codec) {
    const TCodec c = Codecs()[codec];
    const Bytes& in = DataSets()[set].Data;
    Bytes out(in.size() + 1024);
    auto work = WorkBuf();
    size_t n = 0;
    for (auto _ : state) {
        n = RunImplode(c, in, out, PKCmp::CMP_BINARY, 4096, work.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(in.size()));
    state.counters["size"] = double(n);
    // Output over input, so a smaller ratio is better: 2 MB from 8 MB gives 0.25. The speed above
    // is counted in input bytes.
    state.counters["ratio"] = double(n) / double(in.size());
}

// Each side decodes the other's streams, in every mode and dictionary size, before any
// figure is trusted. Returns false on a mismatch.
bool CrossCheck() {
    const auto codecs = Codecs();
    // Without the peer there is nothing to compare, which counts as a pass and lets the program
    // end with 0.
    if (codecs.size() < 2) {
        std::printf("peer: not built in (libstorm missing); ours only\n");
        return true;
    }
    // The last two samples test the edges, no input at all and a single byte. The others are
    // longer than the largest dictionary, so the window has to slide.
    const std::pair<const char*, Bytes> samples[] = {
        {"text", SampleData::Text(300000, 3)},
        {"vertices", SampleData::Vertices(300000, 3)},
        {"random", SampleData::Random(30000, 3)},
        {"mixed", SampleData::Mixed(600000, 3)},
        {"empty", Bytes()},
        {"one byte", Bytes{0x41}},
    };
    bool ok = true;
    for (unsigned type : {PKCmp::CMP_BINARY, PKCmp::CMP_ASCII})
        for (unsigned dict : {1024u, 2048u, 4096u})
            for (const auto& [name, data] : samples)
                for (size_t from = 0; from < codecs.size(); ++from) {
                    // Picks the other of two codecs, 0 for 1 and 1 for 0, so this holds only while
                    // the list has exactly two.
                    const size_t to = 1 - from;
                    Bytes packed = Implode(codecs[from], data, type, dict);
                    if (Explode(codecs[to], packed) != data) {
                        std::printf("MISMATCH: %s %s, type %u, dict %u, %s -> %s\n", name, "sample",
                                    type, dict, codecs[from].Name, codecs[to].Name);
                        // Goes on after a mismatch so that one run lists all failing combinations:
                        // 2 modes, 3 dictionaries, 6 samples and 2 directions are 72 checks.
                        ok = false;
                    }
                }
    std::printf("peer check (each decodes the other's streams, 2 modes x 3 dictionaries x "
                "%zu samples): %s\n",
                std::size(samples), ok ? "ok" : "FAILED");
    std::printf("%-10s %-6s %-5s %10s %10s %10s\n", "sample", "type", "dict", "input", "ours",
                "storm");
    for (unsigned type : {PKCmp::CMP_BINARY, PKCmp::CMP_ASCII})
        for (unsigned dict : {1024u, 2048u, 4096u})
            for (const auto& [name, data] : samples) {
                // Leaves the empty and one-byte samples out of the size table, where their lengths
                // would tell nothing.
                if (data.size() < 1000) continue;
                std::printf("%-10s %-6s %-5u %10zu %10zu %10zu\n", name, type ? "ascii" : "binary",
                            dict, data.size(), Implode(codecs[0], data, type, dict).size(),
                            Implode(codecs[1], data, type, dict).size());
            }
    return ok;
}

// Level-like data of many sizes and seeds, in every mode and dictionary: our stream against
// the peer's, byte for byte. Returns false when ours is ever the larger.
bool LevelSizes() {
    const auto codecs = Codecs();
    if (codecs.size() < 2) return true;
    const size_t sizes[] = {10000, 20000, 50000, 100000, 200000, 500000, 1000000};
    constexpr uint32_t Seeds = 4;
    std::printf("\nlevel data, %u seeds per size: total bytes (largest excess of ours in one "
                "file)\n",
                Seeds);
    std::printf("%-8s %-6s %-5s %9s %9s %9s %8s %6s\n", "size", "type", "dict", "input", "ours",
                "storm", "ours/st", "worst");
    bool ok = true;
    for (unsigned type : {PKCmp::CMP_BINARY, PKCmp::CMP_ASCII})
        for (unsigned dict : {1024u, 2048u, 4096u}) {
            size_t allIn = 0, allOurs = 0, allPeer = 0;
            for (size_t size : sizes) {
                size_t ours = 0, peer = 0;
                // Starts at the lowest value so that the first difference replaces it, even a
                // negative one. Differences of -12 and -3 leave -3: ours was smaller in each file,
                // by at least 3 bytes.
                long worst = LONG_MIN;
                for (uint32_t seed = 1; seed <= Seeds; ++seed) {
                    const Bytes data = SampleData::Level(size, seed);
                    const size_t a = Implode(codecs[0], data, type, dict).size();
                    const size_t b = Implode(codecs[1], data, type, dict).size();
                    ours += a;
                    peer += b;
                    // Both sizes are made signed before subtracting; as size_t, a smaller result
                    // of ours would wrap to a huge number.
                    worst = std::max(worst, long(a) - long(b));
                }
                // Judged per file, not on totals, so one larger stream is enough to fail even when
                // the sum over the seeds is smaller.
                ok = ok && worst <= 0;
                allIn += size * Seeds;
                allOurs += ours;
                allPeer += peer;
                std::printf("%-8zu %-6s %-5u %9zu %9zu %9zu %8.4f %6ld\n", size,
                            type ? "ascii" : "binary", dict, size * Seeds, ours, peer,
                            double(ours) / double(peer), worst);
            }
            // The total over all seven sizes for one mode and dictionary: 1,880,000 bytes for each
            // of 4 seeds, so 7,520,000 of input.
            std::printf("%-8s %-6s %-5u %9zu %9zu %9zu %8.4f\n", "all", type ? "ascii" : "binary",
                        dict, allIn, allOurs, allPeer, double(allOurs) / double(allPeer));
        }
    std::printf("level data: ours %s\n\n",
                ok ? "never larger than the peer" : "LARGER than the peer somewhere");
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Runs before the slow checks, so a mistyped option ends the program at once.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    bool ok = CrossCheck();
    // Only prints its findings; the exit code comes from CrossCheck alone.
    LevelSizes();
    const auto codecs = Codecs();
    for (size_t set = 0; set < DataSets().size(); ++set) {
        for (size_t producer = 0; producer < codecs.size(); ++producer)
            for (size_t decoder = 0; decoder < codecs.size(); ++decoder) {
                std::string name = std::string("Explode/") + DataSets()[set].Name + "/" +
                                   codecs[producer].Name + "-stream/" + codecs[decoder].Name;
                // Registered at run time because the number of codecs depends on the build. The
                // extra arguments go on to BM_Explode in its own order, decoder before producer,
                // while the name puts the producer first.
                benchmark::RegisterBenchmark(name.c_str(), BM_Explode, set, decoder, producer)
                    ->Unit(benchmark::kMillisecond);
            }
        for (size_t codec = 0; codec < codecs.size(); ++codec) {
            std::string name =
                std::string("Implode/") + DataSets()[set].Name + "/" + codecs[codec].Name;
            benchmark::RegisterBenchmark(name.c_str(), BM_Implode, set, codec)
                ->Unit(benchmark::kMillisecond);
        }
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // A failed cross-check doesn't stop the benchmarks, but a script that runs this sees 1.
    return ok ? 0 : 1;
}

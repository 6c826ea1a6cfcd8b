// Explode on arbitrary bytes, and implode -> explode round trips.
//
// Each input is used twice:
//  - as an imploded stream: the buffer form and the library call (small work buffer, reads of
//    a few bytes) must both end cleanly and agree on output and result;
//  - as data: its first byte picks the mode and dictionary size, the rest is imploded and
//    must explode back to itself exactly.
//
// Seed corpus: PKCMP_WRITE_SEEDS=folder ./fuzz_explode writes imploded samples of every mode
// and dictionary size into the folder and exits.
#include "archive/PKCmp.h"
#include "tests/support/SampleData.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

namespace {

struct TIo {
    const uint8_t* In;
    size_t Size;
    size_t Pos;
    size_t Chunk;
    Bytes Out;
};

unsigned ReadCb(char* buf, unsigned* size, void* param) {
    auto* io = static_cast<TIo*>(param);
    size_t n = io->Size - io->Pos;
    if (n > *size) n = *size;
    if (n > io->Chunk) n = io->Chunk;
    if (n) std::memcpy(buf, io->In + io->Pos, n);
    io->Pos += n;
    return unsigned(n);
}

void WriteCb(char* buf, unsigned* size, void* param) {
    auto* io = static_cast<TIo*>(param);
    io->Out.insert(io->Out.end(), buf, buf + *size);
}

void WriteSeeds(const char* dir) {
    std::vector<Bytes> samples{
        Bytes(),
        Bytes{'A'},
        Bytes(700, 0),
        SampleData::Text(2000, 21),
        SampleData::Vertices(2000, 21),
        SampleData::Mixed(3000, 21),
        SampleData::Random(300, 21),
    };
    std::vector<Bytes> seeds{{0x00, 0x04, 0x82, 0x24, 0x25, 0x8F, 0x80, 0x7F}};
    for (unsigned type : {PKCmp::CMP_BINARY, PKCmp::CMP_ASCII})
        for (unsigned dict : {1024u, 2048u, 4096u})
            for (const Bytes& s : samples)
                seeds.push_back(PKCmp::ImplodeBytes(s.data(), s.size(), type, dict));
    for (size_t i = 0; i < seeds.size(); ++i) {
        std::string name = std::string(dir) + "/seed_" + std::to_string(i);
        if (FILE* f = std::fopen(name.c_str(), "wb")) {
            std::fwrite(seeds[i].data(), 1, seeds[i].size(), f);
            std::fclose(f);
        }
    }
    std::printf("wrote %zu seeds to %s\n", seeds.size(), dir);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* dir = std::getenv("PKCMP_WRITE_SEEDS")) {
        WriteSeeds(dir);
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // As a stream.
    unsigned result;
    const Bytes out = PKCmp::ExplodeBytes(data, size, result);
    TIo io{data, size, 0, 1 + size % 13, {}};
    std::vector<char> work(PKCmp::EXP_BUFFER_SIZE);
    const unsigned callResult = PKCmp::explode(ReadCb, WriteCb, work.data(), &io);
    if (callResult != result || io.Out != out) std::abort();

    // As data.
    if (size == 0) return 0;
    const unsigned type = data[0] & 1;
    const unsigned dict = 1024u << ((data[0] >> 1) % 3);
    const Bytes packed = PKCmp::ImplodeBytes(data + 1, size - 1, type, dict);
    const Bytes back = PKCmp::ExplodeBytes(packed.data(), packed.size(), result);
    if (result != PKCmp::CMP_NO_ERROR || back.size() != size - 1 ||
        (size > 1 && std::memcmp(back.data(), data + 1, size - 1) != 0))
        std::abort();
    return 0;
}

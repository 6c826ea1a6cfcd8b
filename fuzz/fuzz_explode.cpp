// Explode on arbitrary bytes, and implode -> explode round trips.
//
// Each input is used twice:
//  - as an imploded stream: the buffer form and the library call (small work buffer, reads of
//    a few bytes) must both end cleanly and agree on output and result;
//  - as data: its first byte picks the mode and dictionary size, the rest is imploded and
//    must explode back to itself exactly.
//
// Seeds: make_fuzz_seeds writes imploded samples of every mode and dictionary size.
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

} // namespace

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

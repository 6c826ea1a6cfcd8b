#pragma once
// The implode and explode engines behind the library's calls. Input arrives in chunks from a
// source, output leaves in chunks through a sink; neither engine throws.
#include <cstddef>
#include <cstdint>

namespace PKCmp::Core {

// Hands out the next chunk of input (*data, return value = its size); 0 at the end. The
// chunk stays valid until the next call.
struct TSource {
    size_t (*Next)(void* ctx, const uint8_t** data) = nullptr;
    void* Ctx = nullptr;
};

// One block of memory as a source: the whole block in one chunk.
struct TMemorySource {
    const uint8_t* Data;
    size_t Size;
    static size_t Next(void* ctx, const uint8_t** data) {
        auto* self = static_cast<TMemorySource*>(ctx);
        *data = self->Data;
        const size_t n = self->Size;
        self->Size = 0;
        return n;
    }
    TSource Source() { return {&Next, this}; }
};

// Receives a chunk of output.
struct TSink {
    void (*Put)(void* ctx, const uint8_t* data, size_t size) = nullptr;
    void* Ctx = nullptr;
};

// Smallest window explode works with: the largest dictionary, the longest match and some
// room to copy in 8-byte steps.
constexpr size_t MinExplodeWindow = 4096 + 1024;

// Decodes one imploded stream. window (windowSize >= MinExplodeWindow bytes) holds the
// dictionary and the output waiting for the sink. Returns CMP_NO_ERROR at the end mark,
// CMP_INVALID_MODE / CMP_INVALID_DICTSIZE for a bad header, CMP_BAD_DATA for a short
// header, a truncated stream or a distance before the start of the output. Output decoded
// up to the fault has been passed to the sink. With stopAfter, decoding ends with
// CMP_NO_ERROR once at least stopAfter bytes are out (at most one match more).
unsigned Explode(TSource in, TSink out, uint8_t* window, size_t windowSize,
                 size_t stopAfter = SIZE_MAX);

// Encodes everything the source holds. type is CMP_BINARY or CMP_ASCII, dictSize 1024,
// 2048 or 4096 (else CMP_INVALID_MODE / CMP_INVALID_DICTSIZE and no output). Returns
// CMP_ABORT when working memory cannot be had (nothing or a partial stream was written).
unsigned Implode(TSource in, TSink out, unsigned type, unsigned dictSize);

} // namespace PKCmp::Core

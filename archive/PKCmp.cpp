// The library's three calls and the byte-buffer forms, over the engines of PKCmpCore.h.
#include "archive/PKCmp.h"
#include "archive/PKCmpCodes.h"
#include "archive/PKCmpCore.h"

#include <array>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>

namespace PKCmp {
namespace {

static_assert(Codes::LenCodes[0] == 0x05 && Codes::LenCodes[1] == 0x03 &&
                  Codes::LenCodes[15] == 0x00,
              "length codes");
static_assert(Codes::DistCodes[0] == 0x03 && Codes::LitCodes[' '] == 0x0F, "prefix codes");

// Input through the caller's read callback, one buffer at a time.
struct TCallbackSource {
    TReadFunc Read;
    void* Param;
    uint8_t Buf[8192];

    static size_t Next(void* ctx, const uint8_t** data) {
        auto* self = static_cast<TCallbackSource*>(ctx);
        unsigned size = sizeof(Buf);
        unsigned got = self->Read(reinterpret_cast<char*>(self->Buf), &size, self->Param);
        if (got > sizeof(Buf))
            got = sizeof(Buf); // a callback that claims more than it had room for
        *data = self->Buf;
        return got;
    }
};

struct TCallbackSink {
    TWriteFunc Write;
    void* Param;

    static void Put(void* ctx, const uint8_t* data, size_t size) {
        auto* self = static_cast<TCallbackSink*>(ctx);
        while (size > 0) {
            const unsigned n = size > 0x40000000 ? 0x40000000u : unsigned(size);
            unsigned arg = n; // the callback may change it; it has had n bytes regardless
            self->Write(reinterpret_cast<char*>(const_cast<uint8_t*>(data)), &arg, self->Param);
            data += n;
            size -= n;
        }
    }
};

void AppendTo(void* ctx, const uint8_t* data, size_t size) {
    static_cast<std::vector<uint8_t>*>(ctx)->insert(static_cast<std::vector<uint8_t>*>(ctx)->end(),
                                                    data, data + size);
}

constexpr std::array<uint32_t, 256> MakeCrcTable() {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[i] = c;
    }
    return t;
}
constexpr auto CrcTable = MakeCrcTable();

} // namespace

unsigned implode(TReadFunc read, TWriteFunc write, char* /*workBuf*/, void* param, unsigned* type,
                 unsigned* dictSize) {
    // The engine keeps its state on the heap; the caller's work buffer is not needed.
    if (!read || !write || !type || !dictSize) return CMP_ABORT;
    auto src = std::make_unique<TCallbackSource>();
    src->Read = read;
    src->Param = param;
    TCallbackSink sink{write, param};
    return Core::Implode({&TCallbackSource::Next, src.get()}, {&TCallbackSink::Put, &sink}, *type,
                         *dictSize);
}

unsigned explode(TReadFunc read, TWriteFunc write, char* workBuf, void* param) {
    // The work buffer holds the dictionary and the output on its way to the write callback.
    if (!read || !write || !workBuf) return CMP_ABORT;
    TCallbackSource src;
    src.Read = read;
    src.Param = param;
    TCallbackSink sink{write, param};
    return Core::Explode({&TCallbackSource::Next, &src}, {&TCallbackSink::Put, &sink},
                         reinterpret_cast<uint8_t*>(workBuf), EXP_BUFFER_SIZE);
}

// As the library does it: *oldCrc is the running register, neither inverted on the way in nor
// on the way out. A standard CRC-32 is therefore ~crc32(data, ~0).
unsigned long crc32(const char* buffer, unsigned* size, unsigned long* oldCrc) {
    uint32_t crc = oldCrc ? uint32_t(*oldCrc) : 0xFFFFFFFFu;
    if (!buffer || !size) return crc;
    const auto* p = reinterpret_cast<const uint8_t*>(buffer);
    for (unsigned i = 0; i < *size; ++i) crc = CrcTable[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}

std::vector<uint8_t> ImplodeBytes(const uint8_t* data, size_t size, unsigned type,
                                  unsigned dictSize) {
    if (type != CMP_BINARY && type != CMP_ASCII)
        throw std::invalid_argument("PKCmp: compression type must be binary or ASCII");
    if (dictSize != 1024 && dictSize != 2048 && dictSize != 4096)
        throw std::invalid_argument("PKCmp: dictionary size must be 1024, 2048 or 4096");
    std::vector<uint8_t> out;
    out.reserve(size / 2 + 64);
    Core::TMemorySource src{data, data ? size : 0};
    if (Core::Implode(src.Source(), {&AppendTo, &out}, type, dictSize) == CMP_ABORT)
        throw std::bad_alloc();
    return out;
}

std::vector<uint8_t> ExplodeBytes(const uint8_t* data, size_t size, unsigned& result) {
    constexpr size_t WindowSize = 4096 + 65536;
    std::vector<uint8_t> out;
    out.reserve(size < (size_t(1) << 30) ? size * 3 : size);
    std::unique_ptr<uint8_t[]> window(new uint8_t[WindowSize]);
    Core::TMemorySource src{data, data ? size : 0};
    result =
        Core::Explode(src.Source(), {&AppendTo, &out}, window.get(), WindowSize);
    return out;
}

std::vector<uint8_t> ExplodeBytes(const uint8_t* data, size_t size) {
    unsigned result;
    return ExplodeBytes(data, size, result);
}

} // namespace PKCmp

#pragma once
// PKWare Data Compression Library format: implode, explode and its CRC-32, with the
// library's call shape (read and write callbacks, caller-owned work buffer).
#include <cstddef>
#include <cstdint>
#include <vector>

class TMemoryStream;

namespace PKCmp {

constexpr unsigned CMP_BINARY = 0;
constexpr unsigned CMP_ASCII = 1;
constexpr unsigned CMP_BUFFER_SIZE = 36312; // work buffer of implode
constexpr unsigned EXP_BUFFER_SIZE = 12596; // work buffer of explode

constexpr unsigned CMP_NO_ERROR = 0;
constexpr unsigned CMP_INVALID_DICTSIZE = 1;
constexpr unsigned CMP_INVALID_MODE = 2;
constexpr unsigned CMP_BAD_DATA = 3;
constexpr unsigned CMP_ABORT = 4;

// Returns the number of bytes placed in buf (at most *size); 0 at the end of input.
using TReadFunc = unsigned (*)(char* buf, unsigned* size, void* param);
// Receives *size bytes of output.
using TWriteFunc = void (*)(char* buf, unsigned* size, void* param);

// Pulls all input through read, pushes the whole imploded stream (end mark included)
// through write. *type is CMP_BINARY or CMP_ASCII, *dictSize 1024, 2048 or 4096 (else
// CMP_INVALID_MODE / CMP_INVALID_DICTSIZE, nothing read or written). workBuf may be null:
// the state lives on the heap (CMP_ABORT when it cannot be had).
unsigned implode(TReadFunc read, TWriteFunc write, char* workBuf, void* param, unsigned* type,
                 unsigned* dictSize);
// Reads type and dictionary size from the data; pushes every decoded byte through write
// until the end mark. Corrupt or truncated input ends the call with the output so far and
// CMP_BAD_DATA (or CMP_INVALID_MODE / CMP_INVALID_DICTSIZE for a bad header); CMP_ABORT
// without a callback or work buffer (EXP_BUFFER_SIZE bytes).
unsigned explode(TReadFunc read, TWriteFunc write, char* workBuf, void* param);
// CRC-32 (the library's, polynomial 0xEDB88320) of *size bytes, continuing *oldCrc. The
// register is not inverted on entry or exit: start with ~0; ~result is the usual CRC-32.
unsigned long crc32(const char* buffer, unsigned* size, unsigned long* oldCrc);

// Convenience forms over byte buffers. ImplodeBytes raises std::invalid_argument for a type
// or dictionary size the format does not have.
std::vector<uint8_t> ImplodeBytes(const uint8_t* data, size_t size, unsigned type = CMP_BINARY,
                                  unsigned dictSize = 4096);
// Never raises on bad data: returns what was decoded before the end mark or the fault.
std::vector<uint8_t> ExplodeBytes(const uint8_t* data, size_t size);
// As above; result receives CMP_NO_ERROR when the end mark was reached, else the fault
// (CMP_BAD_DATA for a short or broken stream, CMP_INVALID_MODE, CMP_INVALID_DICTSIZE).
std::vector<uint8_t> ExplodeBytes(const uint8_t* data, size_t size, unsigned& result);

} // namespace PKCmp

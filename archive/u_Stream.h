#pragma once
// Memory stream and the bounds-checked reader that every file-format reader goes through.
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

// Asks the system to back a block of many megabytes with large pages where it can: the
// first touch of each small page of a fresh block costs more than the write itself.
void AdviseLargeBlock(void* Block, size_t Size) noexcept;
inline constexpr size_t LargeBlockSize = size_t(8) << 20;

// std::allocator, except that a resize without a value leaves the new elements
// uninitialised: readers that write every byte of a buffer do not zero it first. Blocks of
// LargeBlockSize bytes or more are advised for large pages.
template <class T> struct TDefaultInitAllocator : std::allocator<T> {
    template <class U> struct rebind { using other = TDefaultInitAllocator<U>; };
    TDefaultInitAllocator() noexcept = default;
    template <class U> TDefaultInitAllocator(const TDefaultInitAllocator<U>&) noexcept {}
    T* allocate(size_t N) {
        T* p = std::allocator<T>::allocate(N);
        if (N >= LargeBlockSize / sizeof(T)) AdviseLargeBlock(p, N * sizeof(T));
        return p;
    }
    template <class U> void construct(U* P) noexcept(std::is_nothrow_default_constructible_v<U>) {
        ::new (static_cast<void*>(P)) U;
    }
    template <class U, class... A> void construct(U* P, A&&... Args) {
        ::new (static_cast<void*>(P)) U(std::forward<A>(Args)...);
    }
};

using TByteBuffer = std::vector<uint8_t, TDefaultInitAllocator<uint8_t>>;

// Stream failures ("Stream read error" and the like) raise this.
class EStreamError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Data that does not fit its format (a count, offset or size past the bytes present).
class EFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A growable block of bytes with a position, like the class library's memory stream.
class TMemoryStream {
public:
    int64_t Size() const { return int64_t(FData.size()); }
    // New bytes are zero.
    void SetSize(int64_t n) {
        FData.resize(size_t(n < 0 ? 0 : n), 0);
        if (FPosition > Size()) FPosition = Size();
    }
    // New bytes are left as they come: for a caller that writes every one of them.
    void SetSizeForOverwrite(int64_t n) {
        FData.resize(size_t(n < 0 ? 0 : n));
        if (FPosition > Size()) FPosition = Size();
    }
    int64_t Position() const { return FPosition; }
    void SetPosition(int64_t p) { FPosition = p < 0 ? 0 : p; }
    uint8_t* Memory() { return FData.data(); }
    const uint8_t* Memory() const { return FData.data(); }
    TByteBuffer& Bytes() { return FData; }
    const TByteBuffer& Bytes() const { return FData; }
    void Clear() {
        FData.clear();
        FPosition = 0;
    }

    // Reads up to count bytes at the position; returns how many were read.
    size_t Read(void* buf, size_t count) {
        if (FPosition >= Size()) return 0;
        size_t avail = size_t(Size() - FPosition);
        if (count > avail) count = avail;
        if (count) std::memcpy(buf, FData.data() + FPosition, count);
        FPosition += int64_t(count);
        return count;
    }
    // Reads exactly count bytes or raises "Stream read error".
    void ReadBuffer(void* buf, size_t count) {
        if (Read(buf, count) != count) throw EStreamError("Stream read error");
    }
    // Writes at the position, growing the stream as needed.
    void Write(const void* buf, size_t count) {
        if (!count) return;
        size_t end = size_t(FPosition) + count;
        if (end > FData.size()) FData.resize(end);
        std::memcpy(FData.data() + FPosition, buf, count);
        FPosition = int64_t(end);
    }
    void WriteString(const std::string& s) { Write(s.data(), s.size()); }
    // Replaces the content with a copy of another stream's (position 0).
    void LoadFrom(const TMemoryStream& other) {
        FData = other.FData;
        FPosition = 0;
    }

private:
    TByteBuffer FData;
    int64_t FPosition = 0;
};

// Little-endian, bounds-checked reading of a byte range. Every read checks the bytes
// present first; a read past the end raises EFormatError.
class TBinReader {
public:
    TBinReader(const uint8_t* data, size_t size) : FData(data), FSize(size) {}
    explicit TBinReader(const TMemoryStream& s) : FData(s.Memory()), FSize(size_t(s.Size())) {}

    size_t Size() const { return FSize; }
    size_t Pos() const { return FPos; }
    size_t Remaining() const { return FSize - FPos; }
    bool Has(size_t n) const { return n <= FSize - FPos; }
    const uint8_t* Data() const { return FData; }
    const uint8_t* Here() const { return FData + FPos; }

    void Seek(size_t pos) {
        if (pos > FSize) fail();
        FPos = pos;
    }
    void Skip(size_t n) {
        Need(n);
        FPos += n;
    }
    void Need(size_t n) const {
        if (!Has(n)) fail();
    }
    uint8_t U8() {
        Need(1);
        return FData[FPos++];
    }
    uint16_t U16() {
        Need(2);
        uint16_t v = uint16_t(FData[FPos] | (FData[FPos + 1] << 8));
        FPos += 2;
        return v;
    }
    uint32_t U32() {
        Need(4);
        uint32_t v = uint32_t(FData[FPos]) | (uint32_t(FData[FPos + 1]) << 8) |
                     (uint32_t(FData[FPos + 2]) << 16) | (uint32_t(FData[FPos + 3]) << 24);
        FPos += 4;
        return v;
    }
    int32_t I32() { return int32_t(U32()); }
    int16_t I16() { return int16_t(U16()); }
    float F32() {
        uint32_t u = U32();
        float f;
        std::memcpy(&f, &u, 4);
        return f;
    }
    void Bytes(void* dst, size_t n) {
        Need(n);
        if (n) std::memcpy(dst, FData + FPos, n);
        FPos += n;
    }
    // A record of trivially copyable type, byte for byte.
    template <class T> T Record() {
        T r;
        Bytes(&r, sizeof(T));
        return r;
    }
    // Bytes up to a zero byte (consumed, not returned); raises when no zero byte follows.
    std::string CString() {
        const void* z = std::memchr(FData + FPos, 0, FSize - FPos);
        if (!z) fail();
        size_t len = size_t(static_cast<const uint8_t*>(z) - (FData + FPos));
        std::string s(reinterpret_cast<const char*>(FData + FPos), len);
        FPos += len + 1;
        return s;
    }
    // A fixed-size text field: the bytes up to the first zero within n bytes.
    std::string FixedString(size_t n) {
        Need(n);
        const char* p = reinterpret_cast<const char*>(FData + FPos);
        size_t len = 0;
        while (len < n && p[len]) ++len;
        FPos += n;
        return std::string(p, len);
    }
    // Checks that count records of recSize bytes fit in what is left.
    void NeedArray(uint64_t count, uint64_t recSize) const {
        if (recSize && count > uint64_t(FSize - FPos) / recSize) fail();
    }

private:
    [[noreturn]] static void fail() { throw EFormatError("Unexpected end of data"); }
    const uint8_t* FData;
    size_t FSize;
    size_t FPos = 0;
};

#include "tests/support/AllocationWatch.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace {
std::atomic<int> gWatches{0};
std::atomic<size_t> gLargest{0};
std::atomic<size_t> gTotal{0};
// Bytes held by the blocks made while a watch is active (by malloc's own block sizes), and
// the most of them at once. A block carries a mark in front that says whether it counts.
std::atomic<int64_t> gHeld{0};
std::atomic<int64_t> gPeak{0};
} // namespace

TAllocationWatch::TAllocationWatch() {
    gLargest = 0;
    gTotal = 0;
    gHeld = 0;
    gPeak = 0;
    ++gWatches;
}

TAllocationWatch::~TAllocationWatch() {
    --gWatches;
}

size_t TAllocationWatch::Largest() const {
    return gLargest;
}

size_t TAllocationWatch::Total() const {
    return gTotal;
}

size_t TAllocationWatch::Peak() const {
    return size_t(gPeak.load());
}

size_t TAllocationWatch::Held() const {
    return size_t(std::max<int64_t>(gHeld.load(), 0));
}

// Every plain form of new and delete is replaced together, so that no block is ever
// freed by a different allocator from the one that made it.
namespace {
// Every block starts 16 bytes early, with its size and whether a watch counted it.
constexpr size_t Head = 16;
struct TBlockHead {
    size_t Size;
    size_t Counted;
};

void* watchedAlloc(std::size_t Size) noexcept {
    bool counted = false;
    if (gWatches.load(std::memory_order_relaxed) > 0) {
        counted = true;
        gTotal.fetch_add(Size, std::memory_order_relaxed);
        size_t seen = gLargest.load();
        while (Size > seen && !gLargest.compare_exchange_weak(seen, Size)) {
        }
        const int64_t held = gHeld.fetch_add(int64_t(Size)) + int64_t(Size);
        int64_t peak = gPeak.load();
        while (held > peak && !gPeak.compare_exchange_weak(peak, held)) {
        }
    }
    if (Size > SIZE_MAX - Head) return nullptr;
    auto* p = static_cast<unsigned char*>(std::malloc(Size + Head));
    if (!p) return nullptr;
    *reinterpret_cast<TBlockHead*>(p) = {Size, counted};
    return p + Head;
}

void watchedFree(void* P) noexcept {
    if (!P) return;
    auto* p = static_cast<unsigned char*>(P) - Head;
    const TBlockHead& h = *reinterpret_cast<const TBlockHead*>(p);
    if (h.Counted) gHeld.fetch_sub(int64_t(h.Size));
    std::free(p);
}
} // namespace

void* operator new(std::size_t Size) {
    if (void* p = watchedAlloc(Size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t Size) {
    if (void* p = watchedAlloc(Size)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t Size, const std::nothrow_t&) noexcept { return watchedAlloc(Size); }
void* operator new[](std::size_t Size, const std::nothrow_t&) noexcept { return watchedAlloc(Size); }
void operator delete(void* P) noexcept {
    watchedFree(P);
}
void operator delete(void* P, std::size_t) noexcept {
    watchedFree(P);
}
void operator delete[](void* P) noexcept {
    watchedFree(P);
}
void operator delete[](void* P, std::size_t) noexcept {
    watchedFree(P);
}
void operator delete(void* P, const std::nothrow_t&) noexcept {
    watchedFree(P);
}
void operator delete[](void* P, const std::nothrow_t&) noexcept {
    watchedFree(P);
}

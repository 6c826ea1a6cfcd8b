#include "tests/support/AllocationWatch.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<int> gWatches{0};
std::atomic<size_t> gLargest{0};
std::atomic<size_t> gTotal{0};
} // namespace

TAllocationWatch::TAllocationWatch() {
    gLargest = 0;
    gTotal = 0;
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

// Every plain form of new and delete is replaced together, so that no block is ever
// freed by a different allocator from the one that made it.
namespace {
void* watchedAlloc(std::size_t Size) noexcept {
    if (gWatches.load(std::memory_order_relaxed) > 0) {
        gTotal.fetch_add(Size, std::memory_order_relaxed);
        size_t seen = gLargest.load();
        while (Size > seen && !gLargest.compare_exchange_weak(seen, Size)) {
        }
    }
    return std::malloc(Size ? Size : 1);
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
void operator delete(void* P) noexcept { std::free(P); }
void operator delete(void* P, std::size_t) noexcept { std::free(P); }
void operator delete[](void* P) noexcept { std::free(P); }
void operator delete[](void* P, std::size_t) noexcept { std::free(P); }
void operator delete(void* P, const std::nothrow_t&) noexcept { std::free(P); }
void operator delete[](void* P, const std::nothrow_t&) noexcept { std::free(P); }

#include "tests/support/AllocationWatch.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<int> gWatches{0};
std::atomic<size_t> gLargest{0};
} // namespace

TAllocationWatch::TAllocationWatch() {
    gLargest = 0;
    ++gWatches;
}

TAllocationWatch::~TAllocationWatch() {
    --gWatches;
}

size_t TAllocationWatch::Largest() const {
    return gLargest;
}

void* operator new(std::size_t Size) {
    if (gWatches.load(std::memory_order_relaxed) > 0) {
        size_t seen = gLargest.load();
        while (Size > seen && !gLargest.compare_exchange_weak(seen, Size)) {
        }
    }
    if (void* p = std::malloc(Size ? Size : 1)) return p;
    throw std::bad_alloc();
}

void operator delete(void* P) noexcept {
    std::free(P);
}
void operator delete(void* P, std::size_t) noexcept {
    std::free(P);
}

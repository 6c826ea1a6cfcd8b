/*
 * Grows and edits two lists of 32-bit integers, one in insertion order, the other ascending. Both
 * make room before a write through Grown and Regrown, which move the items to a larger buffer. The
 * ascending list finds places with Search, builds each insertion or deletion in its spare buffer
 * and then swaps the two.
 */
#include "archive/u_UtilList.h"

#include <algorithm>
#include <limits>
#include <string>

namespace {
constexpr int32_t kMaxItems = std::numeric_limits<int32_t>::max();

[[noreturn]] void IndexError(int32_t Index) {
    throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
}

bool InRange(int32_t Index, int32_t Count, int32_t Capacity) {
    // FCount is a public field, so the capacity test keeps an index inside the buffer even if the
    // count was set too high.
    return Index >= 0 && Index < Count && Index < Capacity;
}

// The capacity after one growth step; the step counts as at least 1.
int32_t Grown(int32_t Capacity, int32_t Delta, int32_t Count) {
    if (Count >= kMaxItems)
        throw EListError("List capacity out of bounds (" + std::to_string(Count) + ")");
    // Summed in 64 bits, because a capacity near the limit plus the step would overflow before the
    // clamp.
    const int64_t n = int64_t(Capacity) + std::max<int32_t>(Delta, 1);
    return int32_t(std::min<int64_t>(n, kMaxItems));
}

// A new buffer of Capacity items that starts with the Used items of Old.
std::unique_ptr<int32_t[]> Regrown(const int32_t* Old, int32_t Used, int32_t Capacity) {
    std::unique_ptr<int32_t[]> p(new int32_t[size_t(Capacity)]);
    if (Used > 0) std::copy(Old, Old + Used, p.get());
    return p;
}
} // namespace

void TIntegerList::Add(int32_t Value) {
    const int32_t i = FCount;
    if (i >= FCapacity - 1) { // the count after this addition reaches the capacity
        // With FDelta 4 the capacity becomes 4 at the first item and 8 at the fourth.
        const int32_t capacity = Grown(FCapacity, FDelta, i);
        FItems = Regrown(FItems.get(), FCapacity, capacity);
        FCapacity = capacity;
    }
    FCount = i + 1;
    FItems[i] = Value;
}

int32_t TIntegerList::Get(int32_t Index) const {
    if (!InRange(Index, FCount, FCapacity)) IndexError(Index);
    return FItems[Index];
}

void TIntegerList::Put(int32_t Index, int32_t Value) {
    if (!InRange(Index, FCount, FCapacity)) IndexError(Index);
    FItems[Index] = Value;
}

void TIntegerList::Clear() {
    FCount = 0;
}

int32_t TIntegerSortedList::Search(int32_t Value, int32_t& Insert) const {
    int32_t lo = 0, hi = FCount - 1;
    while (hi >= lo) {
        const int32_t mid = lo + (hi - lo) / 2;
        const int32_t item = FItems[mid];
        // Compared directly: a 32-bit difference would overflow for far-apart values.
        if (item < Value) {
            lo = mid + 1;
        } else {
            hi = mid - 1;
            if (item == Value) {
                // Among duplicates this is whichever equal item was probed first, not necessarily
                // the leftmost; inserting there still keeps the order.
                Insert = mid;
                return mid;
            }
        }
    }
    // For 25 in 10, 20, 30 the probes at 1 and 2 leave lo = 2, the place of 30.
    Insert = lo;
    return -1;
}

void TIntegerSortedList::Add(int32_t Value) {
    int32_t p;
    Search(Value, p);
    const int32_t old = FCount;
    if (old >= FCapacity - 1) {
        const int32_t capacity = Grown(FCapacity, FDelta, old);
        // The spare's content is never read, so it can go before the larger buffers are allocated.
        FSpare.reset();
        FItems = Regrown(FItems.get(), FCapacity, capacity);
        FCapacity = capacity;
        FSpare.reset(new int32_t[size_t(capacity)]);
    }
    const int32_t* src = FItems.get();
    int32_t* dst = FSpare.get();
    std::copy(src, src + p, dst);
    dst[p] = Value;
    std::copy(src + p, src + old, dst + p + 1);
    std::swap(FItems, FSpare);
    FCount = old + 1;
}

int32_t TIntegerSortedList::IndexOf(int32_t Value) const {
    int32_t insert;
    return Search(Value, insert);
}

void TIntegerSortedList::Delete(int32_t Index) {
    if (!InRange(Index, FCount, FCapacity)) IndexError(Index);
    const int32_t* src = FItems.get();
    int32_t* dst = FSpare.get();
    std::copy(src, src + Index, dst);
    // Closes the gap by leaving out the item at Index; the capacity does not shrink.
    std::copy(src + Index + 1, src + FCount, dst + Index);
    std::swap(FItems, FSpare);
    FCount = FCount - 1;
}

int32_t TIntegerSortedList::Get(int32_t Index) const {
    if (!InRange(Index, FCount, FCapacity)) IndexError(Index);
    return FItems[Index];
}

void TIntegerSortedList::Clear() {
    FCount = 0;
}

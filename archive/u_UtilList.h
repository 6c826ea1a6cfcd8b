#pragma once
// Growable lists of 32-bit integers (vertex, face and group indices of the 3D scene).
//
// Both lists grow by the step FDelta that their owner sets right after construction to the
// number of items it expects, so that a list grows once or not at all. Owners read FCount as
// the loop bound and may set FDelta; the other fields belong to the list. A step below 1
// counts as 1.
#include <cstdint>
#include <memory>
#include <stdexcept>

// An index outside 0..FCount-1, or a list that cannot grow any further.
class EListError : public std::out_of_range {
public:
    using std::out_of_range::out_of_range;
};

// A growable array of integers.
class TIntegerList {
public:
    TIntegerList() = default;
    virtual ~TIntegerList() = default;
    TIntegerList(const TIntegerList&) = delete;
    TIntegerList& operator=(const TIntegerList&) = delete;

    void Add(int32_t Value);                // appends Value
    int32_t Get(int32_t Index) const;       // EListError when Index is not below FCount
    void Put(int32_t Index, int32_t Value); // EListError when Index is not below FCount
    void Clear();                           // FCount := 0; the buffer stays for reuse

    std::unique_ptr<int32_t[]> FItems; // FCapacity items; none while FCapacity is 0
    int32_t FCount = 0;
    int32_t FCapacity = 0;
    int32_t FDelta = 1024;
};

// An ascending list of integers (equal values side by side) with binary search. Insertions
// and deletions copy into the spare buffer, which then changes roles with FItems.
class TIntegerSortedList {
public:
    TIntegerSortedList() = default;
    virtual ~TIntegerSortedList() = default;
    TIntegerSortedList(const TIntegerSortedList&) = delete;
    TIntegerSortedList& operator=(const TIntegerSortedList&) = delete;

    void Add(int32_t Value);              // inserts Value at its sorted place
    int32_t IndexOf(int32_t Value) const; // index of an item equal to Value, or -1
    void Delete(int32_t Index);           // EListError when Index is not below FCount
    int32_t Get(int32_t Index) const;     // EListError when Index is not below FCount
    void Clear();                         // FCount := 0; both buffers stay for reuse

    std::unique_ptr<int32_t[]> FItems; // FCapacity items, ascending
    std::unique_ptr<int32_t[]> FSpare; // FCapacity items
    int32_t FCount = 0;
    int32_t FCapacity = 0;
    int32_t FDelta = 1024;

private:
    // Index of an equal item, or -1 with Insert set to the first index whose item is greater.
    int32_t Search(int32_t Value, int32_t& Insert) const;
};

/*
 * Exercises the plain and the ascending integer list by way of their methods and their counters
 * FCount, FCapacity and FDelta. Expected contents are written out by hand or, in the last test,
 * kept in a std::vector that receives the same edits. Both Items overloads read a list back
 * through Get up to FCount, so every comparison of contents relies on these two agreeing. Tests
 * that choose a step set FDelta before the first Add, because the expected capacities are counted
 * from an empty list.
 */
#include "archive/u_UtilList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

namespace {
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

std::vector<int32_t> Items(const TIntegerSortedList& L) {
    std::vector<int32_t> v;
    for (int32_t i = 0; i < L.FCount; ++i) v.push_back(L.Get(i));
    return v;
}

std::vector<int32_t> Items(const TIntegerList& L) {
    std::vector<int32_t> v;
    for (int32_t i = 0; i < L.FCount; ++i) v.push_back(L.Get(i));
    return v;
}

// Adds 0, 7, 14, ... so that lost or shifted items show.
template <class List> void AddSeries(List& L, int Count) {
    // The series ascends, so a sorted list must hold it in the same order as a plain one and one
    // expected vector serves both.
    for (int i = 0; i < Count; ++i) L.Add(i * 7);
}
} // namespace

// A list grows by its step when its count reaches its capacity; a step below 1 counts as 1.
TEST(UtilList, GrowthSteps) {
    struct Case {
        int32_t delta; // 0 keeps the default
        int adds;
        int32_t capacity;
    };
    // An add grows the buffer by at most one step. With step 6 the sixth add brings the count to
    // the capacity of 6, so the capacity is already 12 when it returns. With step 1 each add gains
    // one slot: three adds give capacity 3.
    const Case cases[] = {
        {1024, 0, 0}, {1024, 1, 1024}, {1024, 1023, 1024}, {1024, 1024, 2048}, {6, 1, 6},
        {6, 5, 6},    {6, 6, 12},      {6, 11, 12},        {6, 12, 18},        {32, 40, 64},
        {1, 1, 1},    {1, 3, 3},       {0, 3, 3},          {-5, 2, 2},
    };
    for (const Case& c : cases) {
        TIntegerList list;
        TIntegerSortedList sorted;
        EXPECT_EQ(list.FDelta, 1024);
        EXPECT_EQ(sorted.FDelta, 1024);
        // The assignment is unconditional: a delta of 0 replaces the default 1024, and its row
        // expects three adds to give capacity 3, just as step 1 does.
        list.FDelta = c.delta;
        sorted.FDelta = c.delta;
        AddSeries(list, c.adds);
        AddSeries(sorted, c.adds);
        EXPECT_EQ(list.FCapacity, c.capacity) << c.delta << " " << c.adds;
        EXPECT_EQ(sorted.FCapacity, c.capacity) << c.delta << " " << c.adds;
        ASSERT_EQ(list.FCount, c.adds);
        ASSERT_EQ(sorted.FCount, c.adds);
        std::vector<int32_t> want;
        for (int i = 0; i < c.adds; ++i) want.push_back(i * 7);
        EXPECT_EQ(Items(list), want);
        EXPECT_EQ(Items(sorted), want);
    }
}

TEST(UtilList, PutClearAndReuse) {
    TIntegerList list;
    list.FDelta = 6;
    AddSeries(list, 8);
    list.Put(3, -1);
    list.Put(7, 99);
    EXPECT_EQ(Items(list), (std::vector<int32_t>{0, 7, 14, -1, 28, 35, 42, 99}));

    // Clear drops the count but keeps the buffer: the sixth of the eight adds raised the capacity
    // from 6 to 12, and it must still be 12 afterwards.
    list.Clear();
    EXPECT_EQ(list.FCount, 0);
    EXPECT_EQ(list.FCapacity, 12);
    list.Add(5);
    EXPECT_EQ(list.FCapacity, 12);
    EXPECT_EQ(Items(list), (std::vector<int32_t>{5}));

    TIntegerSortedList sorted;
    sorted.FDelta = 3;
    AddSeries(sorted, 4);
    sorted.Clear();
    EXPECT_EQ(sorted.FCount, 0);
    EXPECT_EQ(sorted.FCapacity, 6);
    // Adding 2 before 1 shows that the insertion place is sought among the live items only, not
    // among the 0, 7, 14 and 21 added before Clear.
    sorted.Add(2);
    sorted.Add(1);
    EXPECT_EQ(sorted.FCapacity, 6);
    EXPECT_EQ(Items(sorted), (std::vector<int32_t>{1, 2}));
}

// Reads and writes outside the items are refused, also where the buffer still holds old items.
TEST(UtilList, IndexOutsideTheItemsIsAnError) {
    TIntegerList list;
    EXPECT_THROW(list.Get(0), EListError);
    AddSeries(list, 3);
    list.Clear();
    list.Add(1);
    // Only index 0 is valid now. Index 1 lies within the capacity but past the count, 1024 equals
    // the capacity, and the two extremes would expose index arithmetic that wraps.
    for (int32_t i : {-1, 1, 2, 1024, kMax, kMin}) {
        EXPECT_THROW(list.Get(i), EListError) << i;
        EXPECT_THROW(list.Put(i, 0), EListError) << i;
    }
    EXPECT_EQ(Items(list), (std::vector<int32_t>{1}));

    TIntegerSortedList sorted;
    EXPECT_THROW(sorted.Delete(0), EListError);
    sorted.Add(1);
    sorted.Add(3);
    for (int32_t i : {-1, 2, kMax, kMin}) {
        EXPECT_THROW(sorted.Delete(i), EListError) << i;
        EXPECT_THROW(sorted.Get(i), EListError) << i;
    }
    EXPECT_EQ(Items(sorted), (std::vector<int32_t>{1, 3}));
}

TEST(UtilList, SortedAdd) {
    struct Case {
        std::vector<int32_t> adds, want;
    };
    // Duplicates are kept, not merged. The descending row puts each new value at the front, so
    // every add has to shift all the items before it.
    const Case cases[] = {
        {{5, 1, 3}, {1, 3, 5}},
        {{5, 1, 3, 3}, {1, 3, 3, 5}},
        {{1, 2, 5, 6, 7, 5}, {1, 2, 5, 5, 6, 7}},
        {{4, 4, 4}, {4, 4, 4}},
        {{9, 8, 7, 6, 5, 4, 3, 2, 1, 0}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        // Far-apart values whose 32-bit difference would overflow.
        {{kMax, kMin, 0, -1, kMin, kMax}, {kMin, kMin, -1, 0, kMax, kMax}},
        {{kMin, 1, kMax, -2}, {kMin, -2, 1, kMax}},
    };
    for (const Case& c : cases) {
        TIntegerSortedList sorted;
        sorted.FDelta = 2; // several growths on the way
        for (int32_t v : c.adds) sorted.Add(v);
        EXPECT_EQ(Items(sorted), c.want);
    }
}

TEST(UtilList, SortedIndexOf) {
    TIntegerSortedList sorted;
    EXPECT_EQ(sorted.IndexOf(0), -1);
    for (int32_t v : {kMin, -5, 0, 3, 3, 10, kMax}) sorted.Add(v);
    struct Case {
        int32_t value;
        std::vector<int32_t> indices; // empty: not held
    };
    // Which of two equal items is reported is left open: 3 may come back as index 3 or 4. The
    // absent values lie next to held ones, such as kMax - 1 just below the last item.
    const Case cases[] = {
        {kMin, {0}}, {-5, {1}}, {0, {2}},       {3, {3, 4}},    {10, {5}}, {kMax, {6}},
        {-6, {}},    {1, {}},   {kMax - 1, {}}, {kMin + 1, {}}, {11, {}},
    };
    for (const Case& c : cases) {
        const int32_t i = sorted.IndexOf(c.value);
        if (c.indices.empty())
            EXPECT_EQ(i, -1) << c.value;
        else
            EXPECT_NE(std::find(c.indices.begin(), c.indices.end(), i), c.indices.end())
                << c.value << " found at " << i;
    }
}

TEST(UtilList, SortedDelete) {
    struct Case {
        std::vector<int32_t> items;
        int32_t index;
        std::vector<int32_t> want;
    };
    const Case cases[] = {
        {{1, 3, 5}, 0, {3, 5}},
        {{1, 3, 5}, 1, {1, 5}},
        {{1, 3, 5}, 2, {1, 3}},
        {{7}, 0, {}},
    };
    for (const Case& c : cases) {
        TIntegerSortedList sorted;
        for (int32_t v : c.items) sorted.Add(v);
        const int32_t capacity = sorted.FCapacity;
        sorted.Delete(c.index);
        EXPECT_EQ(sorted.FCount, int32_t(c.want.size()));
        EXPECT_EQ(Items(sorted), c.want);
        EXPECT_EQ(sorted.FCapacity, capacity); // never shrinks
    }
}

// A long mix of insertions and deletions with a small step against a reference.
TEST(UtilList, SortedAgainstReference) {
    TIntegerSortedList sorted;
    sorted.FDelta = 3;
    std::vector<int32_t> ref;
    uint32_t seed = 12345;
    auto next = [&] {
        // The fixed seed makes a failure repeatable, and unsigned arithmetic wraps by definition.
        // The shift drops the low bits, which have short periods in such a generator.
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    for (int step = 0; step < 3000; ++step) {
        // Only 200 values, -100 to 99, are possible, so duplicates and successful deletions are
        // frequent.
        const int32_t v = int32_t(next() % 200) - 100;
        if (next() % 3 == 0) {
            const int32_t i = sorted.IndexOf(v);
            const auto it = std::lower_bound(ref.begin(), ref.end(), v);
            const bool held = it != ref.end() && *it == v;
            ASSERT_EQ(i >= 0, held) << v;
            if (i >= 0) {
                ASSERT_EQ(sorted.Get(i), v);
                sorted.Delete(i);
                // The list may have deleted another of several equal items than the first one
                // erased here; equal integers cannot be told apart, so the contents still match.
                ref.erase(it);
            }
        } else {
            sorted.Add(v);
            ref.insert(std::upper_bound(ref.begin(), ref.end(), v), v);
        }
        ASSERT_EQ(sorted.FCount, int32_t(ref.size()));
        ASSERT_LT(sorted.FCount, sorted.FCapacity + 1);
    }
    EXPECT_EQ(Items(sorted), ref);
}

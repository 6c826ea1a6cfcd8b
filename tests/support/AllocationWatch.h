#pragma once
// The largest single allocation through operator new while a watch is active, the sum of
// them all and the most held at once: shows that a hostile header is turned away before its picture
// or table is allocated, and how many buffers a picture costs on its way. A program that uses it
// gets the replacement operator new of AllocationWatch.cpp (plain malloc).
#include <cstddef>

class TAllocationWatch {
public:
    TAllocationWatch();
    ~TAllocationWatch();
    TAllocationWatch(const TAllocationWatch&) = delete;
    TAllocationWatch& operator=(const TAllocationWatch&) = delete;
    size_t Largest() const;
    size_t Total() const;
    // The most bytes held at once by the blocks made since the watch began (blocks made
    // before it and freed during it do not count against them).
    size_t Peak() const;
    // The bytes still held by the blocks made since the watch began.
    size_t Held() const;
};

#pragma once
// The largest single allocation through operator new while a watch is active, and the sum
// of them all: shows that a hostile header is turned away before its picture or table is
// allocated, and how many buffers a picture costs on its way. A program that
// uses it gets the replacement operator new of AllocationWatch.cpp (plain malloc).
#include <cstddef>

class TAllocationWatch {
public:
    TAllocationWatch();
    ~TAllocationWatch();
    TAllocationWatch(const TAllocationWatch&) = delete;
    TAllocationWatch& operator=(const TAllocationWatch&) = delete;
    size_t Largest() const;
    size_t Total() const;
};

#pragma once
// The largest single allocation through operator new while a watch is active: shows that
// a hostile header is turned away before its picture or table is allocated. A program that
// uses it gets the replacement operator new of AllocationWatch.cpp (plain malloc).
#include <cstddef>

class TAllocationWatch {
public:
    TAllocationWatch();
    ~TAllocationWatch();
    TAllocationWatch(const TAllocationWatch&) = delete;
    TAllocationWatch& operator=(const TAllocationWatch&) = delete;
    size_t Largest() const;
};

#pragma once

// Watches operator new and mmap in this test program, so a test can tell
// that a refused picture took no large memory first, and can make large
// allocations fail.

#include <cstddef>

namespace orlenta::test {

void resetLargestAllocation();
std::size_t largestAllocation();

// While it lives, operator new throws std::bad_alloc and mmap fails for size
// bytes or more.
class RefuseAllocations {
  public:
    explicit RefuseAllocations(std::size_t size);
    ~RefuseAllocations();
    RefuseAllocations(const RefuseAllocations&) = delete;
    RefuseAllocations& operator=(const RefuseAllocations&) = delete;
};

}  // namespace orlenta::test

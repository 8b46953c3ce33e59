#pragma once

// Watches operator new and mmap in this test program, so a test can tell that a
// refused picture took no large memory first.

#include <cstddef>

namespace orlenta::test {

void resetLargestAllocation();
std::size_t largestAllocation();

}  // namespace orlenta::test

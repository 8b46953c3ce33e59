#include "image/RecurringDivisors.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>

namespace orlenta {
namespace {

// The reciprocals must be exact up to the largest 32-bit numbers, far beyond
// what small test images reach; past that, and past the kept divisors, plain
// division takes over.
TEST(RecurringDivisors, DivideExactlyAtTheEdgesOfTheirRange) {
    constexpr std::uint64_t kMax32 = 0xFFFFFFFFu;
    for (const std::uint64_t d :
         {std::uint64_t{1}, std::uint64_t{2}, std::uint64_t{3}, std::uint64_t{7},
          std::uint64_t{641}, std::uint64_t{65537}, std::uint64_t{1} << 31, kMax32 - 1, kMax32}) {
        for (const std::uint64_t k : {std::uint64_t{0}, std::uint64_t{5}, std::uint64_t{4095},
                                      std::uint64_t{4096}, std::uint64_t{100000}}) {
            RecurringDivisors divisors(d + k);
            for (const std::uint64_t a :
                 {std::uint64_t{0}, std::uint64_t{1}, d - 1, d, d + 1, 2 * d - 1, kMax32 / d * d,
                  kMax32 / d * d - 1, kMax32 - 1, kMax32, kMax32 + 1, std::uint64_t{1} << 40}) {
                // Twice: the reciprocal is worked out by the first.
                EXPECT_EQ(divisors.divide(a, k), a / d) << a << " / " << d << ", k " << k;
                EXPECT_EQ(divisors.divide(a, k), a / d) << a << " / " << d << ", k " << k;
            }
        }
    }
}

}  // namespace
}  // namespace orlenta

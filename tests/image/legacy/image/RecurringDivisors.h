#pragma once

// Exact division by the divisors base - k for small k, which recur: each
// becomes a multiplication by its reciprocal, worked out when first needed.
// A multiplication is several times faster than a division, whose result
// the next steps wait for.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

namespace orlenta {

class RecurringDivisors {
  public:
    // Reciprocals for the divisors from 2 to 2^32 - 1 with k < kKept.
    explicit RecurringDivisors(std::uint64_t base)
        : base_(base), reciprocals_(base > 1 && base <= k32 ? std::min(base - 1, kKept) : 0, 0) {}

    // floor(a / (base - k)), base - k > 0.
    std::uint64_t divide(std::uint64_t a, std::uint64_t k) {
        const std::uint64_t d = base_ - k;
        // With r = ceil(2^64 / d), floor(a r / 2^64) = floor(a / d) for all
        // a, d below 2^32: the excess of a r / 2^64 over a / d stays below
        // 1 / d.
        if (k < reciprocals_.size() && a <= k32) {
            std::uint64_t& r = reciprocals_[k];
            if (r == 0) r = std::numeric_limits<std::uint64_t>::max() / d + 1;
            return static_cast<std::uint64_t>((Wide{r} * a) >> 64);
        }
        if (a <= k32 && d <= k32) {
            return static_cast<std::uint32_t>(a) / static_cast<std::uint32_t>(d);
        }
        return a / d;
    }

  private:
    __extension__ using Wide = unsigned __int128;
    static constexpr std::uint64_t k32 = std::numeric_limits<std::uint32_t>::max();
    static constexpr std::uint64_t kKept = 4096;

    std::uint64_t base_;
    std::vector<std::uint64_t> reciprocals_;  // by k; 0 until needed
};

}  // namespace orlenta

#include "image/ExactProduct.h"

#include <bit>

namespace orlenta {

double extendedQuotient(std::int64_t num, std::int64_t den) noexcept {
    if (num <= 0 || den <= 0) return 0.0;
    const auto divisor = static_cast<std::uint64_t>(den);
    // Long division, one bit at a time, until the quotient has 64 significant bits.
    std::uint64_t significand = static_cast<std::uint64_t>(num) / divisor;
    std::uint64_t remainder = static_cast<std::uint64_t>(num) % divisor;
    int fractionBits = 0;
    auto nextBit = [&] {
        remainder <<= 1;  // remainder < divisor < 2^62, no overflow
        const bool bit = remainder >= divisor;
        if (bit) remainder -= divisor;
        return bit;
    };
    while (std::bit_width(significand) < 64) {
        significand = (significand << 1) | (nextBit() ? 1u : 0u);
        ++fractionBits;
    }

    // Round to 64 bits: the next bit decides, the rest breaks ties.
    const bool roundBit = nextBit();
    const bool sticky = remainder != 0;
    if (roundBit && (sticky || (significand & 1u) != 0)) {
        ++significand;
        if (significand == 0) {  // carried out of 64 bits
            significand = std::uint64_t{1} << 63;
            --fractionBits;
        }
    }

    // Round the 64-bit significand to the 53 bits of a double.
    constexpr std::uint64_t kDropped = 11;
    constexpr std::uint64_t kHalf = std::uint64_t{1} << (kDropped - 1);
    const std::uint64_t low = significand & ((std::uint64_t{1} << kDropped) - 1);
    std::uint64_t kept = significand >> kDropped;
    if (low > kHalf || (low == kHalf && (kept & 1u) != 0)) ++kept;  // 2^53 is still exact
    return std::ldexp(static_cast<double>(kept), static_cast<int>(kDropped) - fractionBits);
}

}  // namespace orlenta

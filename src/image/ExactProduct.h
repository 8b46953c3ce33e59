#pragma once

// Whole numbers times a double weight, truncated: the exact product rule.
//
//   Trunc(k * w): the product of the integer k and the double w is formed
//   without rounding (at most 61 significant bits, as 80-bit extended precision
//   holds it) and truncated toward zero. A product that would be whole with the
//   exact fraction can lie just below it and gives one less; plain double
//   multiplication would round it up instead.
//
//   A weight that is a quotient of two integers is divided to a 64-bit
//   significand and then rounded to a double (nearest, ties to even, both
//   times), as an extended-precision quotient stored into a double is.
//
// Both are done in integer arithmetic, so every compiler and machine gives
// the same values.

#include <cmath>
#include <cstdint>

namespace orlenta {

// num / den as described above; 0 <= num < 2^62, 0 < den < 2^62.
double extendedQuotient(std::int64_t num, std::int64_t den) noexcept;

// A double weight split into mantissa and power of two once, so that the
// truncated product costs one multiplication and one shift per pixel.
class ExactFactor {
  public:
    // w finite with |w| < 2^52.
    explicit ExactFactor(double w) noexcept {
        int exponent = 0;
        const double fraction = std::frexp(w, &exponent);  // 0.5 <= |fraction| < 1, or 0
        mantissa_ = static_cast<std::int64_t>(std::ldexp(fraction, 53));
        shift_ = 53 - exponent;
    }

    // Trunc(k * w) for |k| < 2^10.
    std::int64_t truncatedProduct(std::int64_t k) const noexcept {
        if (shift_ >= 63) return 0;  // |k * mantissa| < 2^63, so the product is below 1
        const std::int64_t product = k * mantissa_;
        // Shifting rounds down; the bias turns that into rounding toward zero.
        const std::int64_t bias = (product >> 63) & ((std::int64_t{1} << shift_) - 1);
        return (product + bias) >> shift_;
    }

    // Trunc(k * w) for |k| < 2^31, as the samples of deep frames need: the
    // product is formed in 128 bits.
    std::int64_t truncatedWideProduct(std::int64_t k) const noexcept {
        __extension__ using Wide = __int128;
        // |k * mantissa| < 2^84, so from a shift of 85 on the product is below 1.
        if (shift_ >= 85) return 0;
        const Wide product = Wide{k} * mantissa_;
        const Wide bias = product < 0 ? (Wide{1} << shift_) - 1 : 0;
        return static_cast<std::int64_t>((product + bias) >> shift_);
    }

  private:
    std::int64_t mantissa_ = 0;
    int shift_ = 0;
};

}  // namespace orlenta

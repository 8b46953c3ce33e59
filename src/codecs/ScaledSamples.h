#pragma once

// Values that a frame cannot hold as they are (floating point, integers
// wider than 16 bits, scaled FITS data) become samples of white level 65535
// by one rule in every reader, and the picture's note says so:
//
//   floating point   [0, 1] when every finite value lies in it, else the
//                    range of the finite values, is mapped to 0 .. 65535;
//   other values     their range is mapped to 0 .. 65535.
//
// A sample is round((v - low) / (high - low) * 65535), clamped; NaN gives 0,
// infinities the ends. A range of one value maps it to 0 (to its place for
// floating point within [0, 1]).

#include <cstdint>
#include <string>

namespace orlenta::codec {

struct ValueRange {
    double low = 0;
    double high = 1;
};

// The smallest and largest finite value seen.
class RangeFinder {
  public:
    void add(double v) noexcept {
        if (!(v - v == 0)) return;  // NaN and infinities
        low_ = v < low_ || !any_ ? v : low_;
        high_ = v > high_ || !any_ ? v : high_;
        any_ = true;
    }
    // The range for floating-point values, and for other values.
    ValueRange floatRange() const noexcept;
    ValueRange valueRange() const noexcept;

  private:
    double low_ = 0;
    double high_ = 0;
    bool any_ = false;
};

class SixteenBitScale {
  public:
    explicit SixteenBitScale(ValueRange range) noexcept;
    std::uint16_t operator()(double v) const noexcept {
        if (!(v == v)) return 0;  // NaN
        const double scaled = (v - low_) * factor_;
        if (scaled <= 0) return 0;
        if (scaled >= 65535) return 65535;
        return static_cast<std::uint16_t>(scaled + 0.5);
    }

  private:
    double low_;
    double factor_;
};

// The picture's notes, in the user's words.
std::string floatScaleNote(ValueRange range);
std::string valueScaleNote(ValueRange range);
// Signed samples moved up by offset into the unsigned range.
std::string signedShiftNote(long long offset);
// Unsigned integers of bits bits rounded to 16 bits (white level 65535).
std::string reducedToSixteenBitsNote(int bits);

}  // namespace orlenta::codec

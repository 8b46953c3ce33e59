#pragma once

// Byte-level access to Bgr24 rows for the repair operations. Each pixel is
// blue, green, red; the gray value is the red byte.

#include <cstddef>
#include <cstdint>

#include "image/Bitmap.h"

namespace orlenta::raw {

inline constexpr std::size_t kBlue = 0;
inline constexpr std::size_t kGreen = 1;
inline constexpr std::size_t kRed = 2;

inline const std::uint8_t* at(const std::uint8_t* row, int x) {
    return row + static_cast<std::size_t>(x) * 3;
}
inline std::uint8_t* at(std::uint8_t* row, int x) {
    return row + static_cast<std::size_t>(x) * 3;
}

inline Colour colourOf(const std::uint8_t* p) {
    return rgbColour(p[kRed], p[kGreen], p[kBlue]);
}

inline void store(std::uint8_t* p, Colour c) {
    p[kBlue] = blueOf(c);
    p[kGreen] = greenOf(c);
    p[kRed] = redOf(c);
}

inline void storeGray(std::uint8_t* p, std::uint8_t v) {
    p[kBlue] = p[kGreen] = p[kRed] = v;
}

inline bool isBlack(const std::uint8_t* p) {
    return (p[kBlue] | p[kGreen] | p[kRed]) == 0;
}

}  // namespace orlenta::raw

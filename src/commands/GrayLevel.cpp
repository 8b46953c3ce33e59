/*
 * Rescales a gray level from one white level to another in 64-bit integers, without floating
 * point.
 */
#include "commands/GrayLevel.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <stdexcept>

#include "image/Bitmap.h"

namespace orlenta::commands {

int scaledGray(int v, int from, int to) {
    const auto valid = [](int w) { return w >= 1 && w <= kMaxWhiteLevel; };
    if (!valid(from) || !valid(to)) throw std::invalid_argument("white level out of range");
    if (from == to) return v;
    // |v| * to < 2^47: no overflow on the way.
    const std::int64_t product = std::int64_t{v} * to;
    const std::int64_t magnitude = product < 0 ? -product : product;
    // Adds half the divisor before dividing, with both sides doubled to stay whole: 100 from 255
    // to 127 gives 25655 / 510 = 50. Working on the magnitude makes negative halves round away
    // from zero too.
    const std::int64_t rounded = (2 * magnitude + from) / (2 * std::int64_t{from});
    const std::int64_t scaled = product < 0 ? -rounded : rounded;
    return static_cast<int>(std::clamp<std::int64_t>(scaled,
                                                     std::numeric_limits<std::int32_t>::min(),
                                                     std::numeric_limits<std::int32_t>::max()));
}

}  // namespace orlenta::commands

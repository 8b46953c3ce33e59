#pragma once

// Small images for the repair tests: written inline from gray rows, or drawn at
// random with many of the values the operations treat specially.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "image/Bitmap.h"

namespace orlenta::testing_support {

// One inner vector per row, all of the same length; each value a gray value
// 0..255, or a full colour given through colour().
Bitmap imageOf(const std::vector<std::vector<std::uint32_t>>& rows);
constexpr std::uint32_t colour(Colour c) {
    return c | 0x01000000u;
}

// '#' is a marked (pure red) pixel, any other character an unmarked gray 200.
Bitmap maskOf(const std::vector<std::string>& rows);

// Sizes 1x1 up to 40x30; black and colours one channel off it (0x000001 and
// the like), pure red and colours one channel off it, near black, near white,
// a few flat grays, random grays and colours, mixed in proportions that vary
// from image to image.
Bitmap randomImage(std::mt19937& rng);
Bitmap randomImage(std::mt19937& rng, int width, int height);

template <typename T>
const T& pick(std::mt19937& rng, const std::vector<T>& values) {
    return values[std::uniform_int_distribution<std::size_t>(0, values.size() - 1)(rng)];
}

// Equal size, format and pixels; otherwise names the first differing pixel.
::testing::AssertionResult sameBitmap(const Bitmap& actual, const Bitmap& expected);

}  // namespace orlenta::testing_support

#pragma once

// The depth invariant every operation keeps: a 16-bit frame whose samples are
// 257 times those of an 8-bit frame, run with every gray-level value scaled
// by 257, gives the same count within 0.5 % and at least 99.9 % of its
// pixels within 257 of 257 times the 8-bit result.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <random>

#include "image/Bitmap.h"
#include "image/Operation.h"

namespace orlenta::testing_support {

// The 16-bit frame of white level 65535 whose samples are 257 times the 8-bit ones.
inline Bitmap deepCopyOf(const Bitmap& eightBit) {
    Bitmap deep(eightBit.width(), eightBit.height(), PixelFormat::Gray16);
    for (int y = 0; y < eightBit.height(); ++y) {
        for (int x = 0; x < eightBit.width(); ++x)
            deep.setGray(x, y, 257 * eightBit.gray(x, y));
    }
    return deep;
}

// A gray scene of the kind the operations meet: a gradient with noise, a few
// hot and black pixels, a dark band, and runs of blank rows.
inline Bitmap grayScene(int width, int height, std::uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> noise(-6, 6);
    std::uniform_int_distribution<int> chance(0, 999);
    Bitmap frame(width, height, PixelFormat::Gray8);
    for (int y = 0; y < height; ++y) {
        const bool blankRow = y % 37 == 11 || y % 37 == 12;
        for (int x = 0; x < width; ++x) {
            int v = 40 + 160 * x / std::max(1, width - 1) + noise(rng);
            if (x > width / 3 && x < width / 2 && y > height / 4 && y < height / 3) v = 12;
            const int roll = chance(rng);
            if (roll < 3) v = 255;
            if (roll >= 3 && roll < 6) v = 0;
            if (blankRow) v = 0;
            frame.setGray(x, y, std::clamp(v, 0, 255));
        }
    }
    return frame;
}

// run(frame, scale): the operation with its gray-level values multiplied by scale.
inline void expectDepthInvariant(const Bitmap& eightBit,
                                 const std::function<Repaired(const Bitmap&, int scale)>& run) {
    const Repaired shallow = run(eightBit, 1);
    const Repaired deep = run(deepCopyOf(eightBit), 257);
    EXPECT_LE(std::abs(deep.count - shallow.count), 0.005 * shallow.count)
        << deep.count << " against " << shallow.count;
    ASSERT_EQ(deep.image.format(), PixelFormat::Gray16);
    ASSERT_EQ(deep.image.width(), shallow.image.width());
    ASSERT_EQ(deep.image.height(), shallow.image.height());
    long long close = 0;
    for (int y = 0; y < deep.image.height(); ++y) {
        for (int x = 0; x < deep.image.width(); ++x)
            close += std::abs(deep.image.gray(x, y) - 257 * shallow.image.gray(x, y)) <= 257;
    }
    const long long pixels = static_cast<long long>(deep.image.width()) * deep.image.height();
    EXPECT_GE(close, std::ceil(0.999 * static_cast<double>(pixels)))
        << pixels - close << " of " << pixels << " pixels further than 257";
}

}  // namespace orlenta::testing_support

#pragma once

// Gray frames for the comparisons with the plain versions: a picture's grays
// (its red bytes) carried to a white level W, gray-level settings scaled
// with them, and a comparison of frames sample by sample.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "image/Bitmap.h"

namespace orlenta::reference {

// 8 bits; an 8-bit frame of fewer levels; frames of 10, 12 and 16 bits.
inline const std::vector<int> kWhiteLevels = {255, 100, 1023, 4095, 65535};

// A gray level v of the 8-bit scale on the scale of W, rounded, as callers
// scale settings; values far outside 0..255 stay far outside.
inline int scaledGray(int v, int whiteLevel) {
    const std::int64_t scaled =
        (2 * std::int64_t{v} * whiteLevel + (v < 0 ? -255 : 255)) / (2 * 255);
    return static_cast<int>(std::clamp<std::int64_t>(scaled, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}

// A frame of white level W (Gray8 up to 255, else Gray16) with samples given row by row.
inline Bitmap grayFrame(int whiteLevel, const std::vector<std::vector<int>>& rows) {
    const int height = static_cast<int>(rows.size());
    const int width = rows.empty() ? 0 : static_cast<int>(rows.front().size());
    Bitmap frame(width, height, whiteLevel > 255 ? PixelFormat::Gray16 : PixelFormat::Gray8);
    frame.setWhiteLevel(whiteLevel);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            frame.setGray(x, y, rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)]);
    }
    return frame;
}

// The picture's red bytes on the scale of W. Half the frames also take
// samples between the scaled levels; 0 and W stay as they are.
inline Bitmap grayFrameOf(const Bitmap& picture, int whiteLevel, std::mt19937& rng) {
    const int spread = whiteLevel / 255 / 2;
    const bool between = std::uniform_int_distribution<int>(0, 1)(rng) == 1 && spread > 0;
    std::uniform_int_distribution<int> jitter(-spread, spread);
    Bitmap frame(picture.width(), picture.height(),
                 whiteLevel > 255 ? PixelFormat::Gray16 : PixelFormat::Gray8);
    frame.setWhiteLevel(whiteLevel);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const int v = redOf(picture.pixel(x, y));
            int sample = scaledGray(v, whiteLevel);
            if (between && v > 0 && v < 255)
                sample = std::clamp(sample + jitter(rng), 1, whiteLevel - 1);
            frame.setGray(x, y, sample);
        }
    }
    return frame;
}

// Equal size, format, white level and samples (colours for a colour result).
inline ::testing::AssertionResult sameFrame(const Bitmap& actual, const Bitmap& expected) {
    if (actual.width() != expected.width() || actual.height() != expected.height() ||
        actual.format() != expected.format() || actual.whiteLevel() != expected.whiteLevel()) {
        return ::testing::AssertionFailure()
               << "size, format or white level differ: " << actual.width() << "x" << actual.height()
               << " W " << actual.whiteLevel() << " instead of " << expected.width() << "x"
               << expected.height() << " W " << expected.whiteLevel();
    }
    for (int y = 0; y < actual.height(); ++y) {
        for (int x = 0; x < actual.width(); ++x) {
            const bool same = actual.isGray() ? actual.gray(x, y) == expected.gray(x, y)
                                              : actual.pixel(x, y) == expected.pixel(x, y);
            if (!same) {
                return ::testing::AssertionFailure()
                       << "pixel (" << x << "," << y << ") is " << actual.gray(x, y) << " (0x"
                       << std::hex << actual.pixel(x, y) << std::dec << ") instead of "
                       << expected.gray(x, y) << " (0x" << std::hex << expected.pixel(x, y) << ")";
            }
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace orlenta::reference

/*
 * Checks a contrast stretch that maps the gray range of an image onto 0 to 255. Tables pin down
 * the rounding and the edge cases, then random images and the full set of range widths are
 * compared with a slow reference. That reference needs 80-bit long double, so only the comparison
 * is skipped where the type is narrower.
 */
#include "image/BrightnessStretch.h"

#include <gtest/gtest.h>

#include <string>

#include "image/Errors.h"
#include "image/reference/GrayRows.h"
#include "image/reference/RandomImages.h"
#include "image/reference/ReferenceOperations.h"

namespace orlenta {
namespace {

using reference::GrayRows;
using reference::imageOf;
using reference::rowsOf;

TEST(BrightnessStretch, SpreadsTheRangeWithTheExactProduct) {
    struct Case {
        std::vector<int> before;
        std::vector<int> after;
    };
    // A value becomes (g - min) * 256 / (max - min), truncated and held at 255. For 50 to 150 the
    // factor is 2.56: 149 gives 99 * 2.56 = 253.44, so 253, and 150 gives 256, so 255.
    const Case cases[] = {
        {{50, 150, 51, 100, 149}, {0, 255, 2, 128, 253}},
        {{100, 106, 103, 101, 105},
         {0, 255, 127, 42, 213}},  // 103: the double for 256/6 lies below
        {{0, 1, 1, 0}, {0, 255, 255, 0}},
        {{200, 201, 202, 203}, {0, 85, 170, 255}},
    };
    for (const Case& c : cases) {
        const Bitmap result = stretchBrightness(imageOf({c.before}));
        EXPECT_EQ(rowsOf(result), GrayRows{c.after}) << testing::PrintToString(c.before);
    }
}

TEST(BrightnessStretch, KeepsAFullRangeAndMakesColoursGray) {
    std::vector<int> all(256);
    for (int g = 0; g < 256; ++g)
        all[g] = g;
    Bitmap image = imageOf({all, all});
    // The red channel is 7, the gray already expected at x = 7, so the row must come back
    // unchanged. The full range has the factor 256/255, which truncation undoes: 100 becomes
    // 100.39, then 100.
    image.setPixel(7, 1, rgbColour(7, 200, 13));
    EXPECT_EQ(rowsOf(stretchBrightness(image)), (GrayRows{all, all}));
}

TEST(BrightnessStretch, UniformImageIsADivisionByZero) {
    Bitmap image = imageOf({{40, 40}, {40, 40}});
    image.setPixel(1, 1, rgbColour(40, 1, 2));  // only the red channel counts
    try {
        stretchBrightness(image);
        FAIL() << "no error";
    } catch (const UserError& e) {
        EXPECT_EQ(std::string(e.what()), "Gleitkommadivision durch Null");
    }
}

TEST(BrightnessStretch, ImageWithoutPixelsIsLeftAlone) {
    // Without pixels there is no range, so the division that fails for a uniform image must not be
    // reached.
    for (const Bitmap& empty : {Bitmap(0, 5), Bitmap(5, 0), Bitmap()}) {
        EXPECT_TRUE(stretchBrightness(empty) == empty);
    }
}

TEST(BrightnessStretch, MatchesThePixelByPixelVersion) {
    if (!reference::kHasExtendedPrecision) GTEST_SKIP() << "the reference needs 80-bit long double";
    reference::RandomImages random(31);
    for (int i = 0; i < 3000; ++i) {
        // Width starts at 2 so that the first and last pixel differ even in an image one row high;
        // otherwise hi would overwrite lo.
        const int width = random.between(2, 40);
        const int height = random.between(1, 30);
        const int lo = random.between(0, 254);
        const int hi = random.between(lo + 1, 255);
        Bitmap image = random.chance(20) ? random.colourImage(width, height)
                                         : random.grayImage(width, height, lo, hi);
        // Make sure the range is met at both ends, and not uniform.
        image.setPixel(0, 0, Graufarbe(static_cast<std::uint8_t>(lo)));
        image.setPixel(width - 1, height - 1, Graufarbe(static_cast<std::uint8_t>(hi)));
        SCOPED_TRACE(testing::Message() << "case " << i << ": " << width << "x" << height);
        ASSERT_TRUE(stretchBrightness(image) == reference::stretchBrightness(image));
    }
    // Values from 255 - range to 255 meet each difference 0 to range for each possible divisor.
    for (int range = 1; range <= 255; ++range) {
        std::vector<int> values;
        for (int g = 0; g <= range; ++g)
            values.push_back(255 - range + g);
        const Bitmap image = imageOf({values});
        ASSERT_TRUE(stretchBrightness(image) == reference::stretchBrightness(image)) << range;
    }
}

}  // namespace
}  // namespace orlenta

/*
 * Checks that stretching sends the lowest sample of an image to 0 and the highest to its white
 * level, with the others spread between. The expected values follow (v - lo) * s, where s = (white
 * + 1) / (hi - lo); the fraction is dropped and the result capped at the white level. Worked cases
 * pin down the rounding, and random images are then compared with a pixel-by-pixel reference.
 * Samples go in through imageOf or frameOf and come out through rowsOf or samplesOf. A range of
 * zero must end in an error, while an image without pixels passes through.
 */
#include "image/BrightnessStretch.h"

#include <gtest/gtest.h>

#include <string>

#include "image/Errors.h"
#include "image/EveryTarget.h"
#include "image/reference/GrayRows.h"
#include "image/reference/RandomImages.h"
#include "image/reference/ReferenceOperations.h"

namespace orlenta {
namespace {

using reference::GrayRows;
using reference::imageOf;
using reference::rowsOf;
using testing_support::forEveryTarget;

// A gray frame of the given format and white level holding rows of samples.
Bitmap frameOf(PixelFormat format, int white, const GrayRows& rows) {
    // The first row sets the width, so there must be at least one row and none may be shorter than
    // the first.
    Bitmap frame(static_cast<int>(rows.front().size()), static_cast<int>(rows.size()), format);
    frame.setWhiteLevel(white);
    for (int y = 0; y < frame.height(); ++y) {
        for (int x = 0; x < frame.width(); ++x)
            frame.setGray(x, y, rows[y][x]);
    }
    return frame;
}

// The inverse of frameOf: reads the samples at their own depth, so a 12-bit frame gives values up
// to 4095. The result is indexed by row first, then column.
GrayRows samplesOf(const Bitmap& frame) {
    GrayRows rows(frame.height(), std::vector<int>(frame.width()));
    for (int y = 0; y < frame.height(); ++y) {
        for (int x = 0; x < frame.width(); ++x)
            rows[y][x] = frame.gray(x, y);
    }
    return rows;
}

// Samples lo..hi at random, both ends met.
Bitmap randomFrame(reference::RandomImages& random, PixelFormat format, int white, int lo, int hi) {
    // At least two columns, so that the first and last sample are different pixels even in a
    // single row. With one pixel, hi would overwrite lo and the frame would be uniform.
    const int width = random.between(2, 70);
    const int height = random.between(1, 9);
    GrayRows rows(height, std::vector<int>(width));
    for (auto& row : rows) {
        for (int& v : row)
            v = random.between(lo, hi);
    }
    rows[0][0] = lo;
    rows[height - 1][width - 1] = hi;
    return frameOf(format, white, rows);
}

TEST(BrightnessStretch, SpreadsTheRangeWithTheExactProduct) {
    struct Case {
        std::vector<int> before;
        std::vector<int> after;
    };
    // In the first case s = 256 / 100 = 2.56: 51 gives 2.56 and becomes 2, 149 gives 253.44 and
    // becomes 253, and 150 gives 256, capped to 255. In the second, 103 would be exactly 128 in
    // true arithmetic, but s as a double is slightly too small, so the unrounded product stays
    // below 128 and yields 127. Rounding the product to a double first could lift it to 128.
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
    // With s = 256 / 255 each level g becomes g + g / 255, which drops back to g below 255; 255
    // itself reaches 256 and is capped.
    std::vector<int> all(256);
    for (int g = 0; g < 256; ++g)
        all[g] = g;
    Bitmap image = imageOf({all, all});
    // Red is 7, the same as the gray level it replaces in column 7, so the expected rows stay the
    // same if gray is taken from red alone.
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
        // The wording is part of what is checked, not just the type of the error.
        EXPECT_EQ(std::string(e.what()), "Gleitkommadivision durch Null");
    }
}

TEST(BrightnessStretch, ImageWithoutPixelsIsLeftAlone) {
    // There is no lowest or highest sample here, and this must not count as the uniform case that
    // throws.
    for (const Bitmap& empty : {Bitmap(0, 5), Bitmap(5, 0), Bitmap()}) {
        EXPECT_TRUE(stretchBrightness(empty) == empty);
    }
}

TEST(BrightnessStretch, SpreadsDeepFramesOverTheirWhiteLevel) {
    struct Case {
        std::string what;
        PixelFormat format;
        int white;
        std::vector<int> before;
        std::vector<int> after;
    };
    // The same rule with other white levels. For 12 bits s = 40.96, so 150 gives 50 * 40.96 = 2048
    // and 101 gives 40. For white level 100 s = 2.02, so 25 gives 50.5 and becomes 50, while 50
    // gives 101 and is capped to 100. The last case repeats the numbers of the 24-bit test, which
    // must not depend on the pixel format.
    const Case cases[] = {
        {"12-bit: s = 4096 / 100",
         PixelFormat::Gray16,
         4095,
         {100, 200, 150, 101},
         {0, 4095, 2048, 40}},
        {"10-bit: s = 1024 / 100",
         PixelFormat::Gray16,
         1023,
         {100, 200, 150, 101},
         {0, 1023, 512, 10}},
        {"16-bit, a range of one", PixelFormat::Gray16, 65535, {7, 8}, {0, 65535}},
        // 3 * 65536 / 6: the double nearest 65536 / 6 lies below it.
        {"16-bit, the exact product",
         PixelFormat::Gray16,
         65535,
         {0, 6, 3, 1},
         {0, 65535, 32767, 10922}},
        {"8-bit frame of white level 100: s = 101 / 50",
         PixelFormat::Gray8,
         100,
         {0, 50, 25, 49},
         {0, 100, 50, 98}},
        {"8-bit frame of white level 255, as 24-bit pixels",
         PixelFormat::Gray8,
         255,
         {50, 150, 51, 100, 149},
         {0, 255, 2, 128, 253}},
    };
    forEveryTarget([&] {
        for (const Case& c : cases) {
            const Bitmap result = stretchBrightness(frameOf(c.format, c.white, {c.before}));
            // The result keeps the format and white level of its input; the samples alone would
            // not show a change of either.
            EXPECT_EQ(result.format(), c.format) << c.what;
            EXPECT_EQ(result.whiteLevel(), c.white) << c.what;
            EXPECT_EQ(samplesOf(result), GrayRows{c.after}) << c.what;
        }
    });
}

TEST(BrightnessStretch, UniformDeepFrameIsADivisionByZero) {
    const Bitmap frame = frameOf(PixelFormat::Gray16, 4095, {{4000, 4000}, {4000, 4000}});
    EXPECT_THROW(stretchBrightness(frame), UserError);
    // The frame must still hold its samples after the throw.
    EXPECT_EQ(samplesOf(frame), (GrayRows{{4000, 4000}, {4000, 4000}}));
}

TEST(BrightnessStretch, MatchesThePixelByPixelVersionOnGrayFrames) {
    forEveryTarget([] {
        reference::RandomImages random(32);
        for (int i = 0; i < 1500; ++i) {
            const bool deep = random.chance(60);
            // The white level is drawn apart from the format, so 16-bit frames with a white level
            // of 255 or less can occur too.
            const int white =
                deep ? random.pick({256, 1023, 4095, 16383, 65535, random.between(1, 65535)})
                     : random.pick({255, 1, 2, 100, random.between(1, 255)});
            // Staying below white leaves room for hi > lo. Even at white level 1 this gives lo = 0
            // and hi = 1, never a uniform frame.
            const int lo = random.between(0, white - 1);
            const int hi = random.chance(20) ? white : random.between(lo + 1, white);
            const Bitmap frame =
                randomFrame(random, deep ? PixelFormat::Gray16 : PixelFormat::Gray8, white, lo, hi);
            SCOPED_TRACE(testing::Message()
                         << "case " << i << ": white " << white << ", " << lo << ".." << hi);
            ASSERT_TRUE(stretchBrightness(frame) == reference::stretchBrightness(frame));
        }
    });
}

// Compares ordinary images with the reference, first random ones and then one for each possible
// range.
void matchesThePixelByPixelVersion() {
    reference::RandomImages random(31);
    for (int i = 0; i < 3000; ++i) {
        const int width = random.between(2, 40);
        const int height = random.between(1, 30);
        const int lo = random.between(0, 254);
        const int hi = random.between(lo + 1, 255);
        Bitmap image = random.chance(20) ? random.colourImage(width, height)
                                         : random.grayImage(width, height, lo, hi);
        // Make sure the range is met at both ends, and not uniform.
        image.setPixel(0, 0, Graufarbe(static_cast<std::uint8_t>(lo)));
        // With a width of at least 2 this is never the pixel set just before. A gray image then
        // spans lo to hi; a colour image may span more, but is not uniform.
        image.setPixel(width - 1, height - 1, Graufarbe(static_cast<std::uint8_t>(hi)));
        SCOPED_TRACE(testing::Message() << "case " << i << ": " << width << "x" << height);
        ASSERT_TRUE(stretchBrightness(image) == reference::stretchBrightness(image));
    }
    // Covers each divisor from 1 to 255 with all its multiples, which random images might miss.
    // Range 6, for example, gives the levels 249 to 255, and 252 meets the 3 * 256 / 6 case from
    // above.
    for (int range = 1; range <= 255; ++range) {
        std::vector<int> values;
        for (int g = 0; g <= range; ++g)
            values.push_back(255 - range + g);
        const Bitmap image = imageOf({values});
        ASSERT_TRUE(stretchBrightness(image) == reference::stretchBrightness(image)) << range;
    }
}

TEST(BrightnessStretch, MatchesThePixelByPixelVersion) {
    // Without that precision the reference cannot serve as a measure, so the test is skipped
    // rather than failed.
    if (!reference::kHasExtendedPrecision) GTEST_SKIP() << "the reference needs 80-bit long double";
    forEveryTarget([] { matchesThePixelByPixelVersion(); });
}

}  // namespace
}  // namespace orlenta

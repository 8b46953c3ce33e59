/*
 * Checks removeDefects against results worked out by hand. The main table pairs a small gray
 * picture and a defect list with the expected picture and count, and its loop compares whole
 * pictures, so a change to an unlisted pixel fails too. The remaining tests vary the frame
 * instead: its depth and white level, a width that strains the interpolation's arithmetic, and a
 * palette image with colours. Expected values come from unlisted samples, except that a listed row
 * is filled after the columns and may build on their repaired values.
 */
#include "image/DefectRemoval.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "image/reference/GrayRows.h"

namespace orlenta {
namespace {

using reference::GrayRows;
using reference::imageOf;
using reference::row;
using reference::rowsOf;

constexpr int X = 255;  // a defective value that must not survive

TEST(DefectRemoval, RebuildsListedPixelsRowsAndColumns) {
    struct Case {
        std::string what;
        // Initialised as pixels {x, y}, then rows, then columns, so {{}, {1}, {1}} lists row 1 and
        // column 1.
        DefectList defects;
        GrayRows before;
        GrayRows after;
        // Rebuilt pixels, not list entries: one column over two rows gives 2, and a row crossing a
        // column in a 3 by 3 picture gives 5, the crossing counted once.
        int count;
    };
    // The less obvious numbers: the lone pixel gets 403 / 8 = 50.4, so 50. Beside a listed
    // neighbour seven samples remain, 77 / 7 = 11. The cluster's middle finds nothing unlisted one
    // pixel away and averages the 16 border samples of the 5 by 5 square, 680 / 16 = 42.5, so 43.
    // In the single row x = 2 reaches the 100 four pixels away, while x = 1, five away, stays. The
    // crossing is (20 + 60) / 2 = 40, from column values already repaired.
    const Case cases[] = {
        {"a pixel: the mean of its eight neighbours",
         {{{1, 1}}, {}, {}},
         {{10, 20, 30}, {40, X, 60}, {70, 80, 93}},
         {{10, 20, 30}, {40, 50, 60}, {70, 80, 93}},
         1},
        {"the mean rounds halves up", {{{1, 0}}, {}, {}}, {{7, X, 8}}, {{7, 8, 8}}, 1},
        {"at a corner only the neighbours inside count",
         {{{0, 0}}, {}, {}},
         {{X, 20}, {40, 61}},
         {{40, 20}, {40, 61}},
         1},
        {"a listed neighbour does not count",
         {{{1, 1}, {2, 1}}, {}, {}},
         {{10, 10, 10, 10}, {10, X, X, 17}, {10, 10, 10, 10}},
         {{10, 10, 10, 10}, {10, 10, 11, 17}, {10, 10, 10, 10}},
         2},
        {"a cluster's middle takes the next larger square",
         {{{1, 1}, {2, 1}, {3, 1}, {1, 2}, {2, 2}, {3, 2}, {1, 3}, {2, 3}, {3, 3}}, {}, {}},
         {row(5, 40), {40, 0, 0, 0, 40}, {40, 0, X, 0, 80}, {40, 0, 0, 0, 40}, row(5, 40)},
         {row(5, 40), {40, 40, 40, 48, 40}, {40, 40, 43, 53, 80}, {40, 40, 40, 48, 40}, row(5, 40)},
         9},
        {"no unlisted pixel within the largest square: the pixel stays",
         {{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}}, {}, {}},
         {{X, X, X, X, X, X, 100}},
         {{X, X, 100, 100, 100, 100, 100}},
         4},
        {"a listed column: interpolation between its unlisted neighbours",
         {{}, {}, {2}},
         {{0, 10, X, 41, 50}, {5, 5, X, 5, 5}},
         {{0, 10, 26, 41, 50}, {5, 5, 5, 5, 5}},
         2},
        {"two listed columns side by side",
         {{}, {}, {3, 2}},
         {{0, 10, X, X, 70, 90}},
         {{0, 10, 30, 50, 70, 90}},
         2},
        {"a listed column at the edge copies its neighbour",
         {{}, {}, {0}},
         {{X, 30, 60}, {X, 31, 60}},
         {{30, 30, 60}, {31, 31, 60}},
         2},
        {"a listed row: interpolation between the rows above and below",
         {{}, {1, 2}, {}},
         {{10, 100}, {X, X}, {X, X}, {40, 0}},
         {{10, 100}, {20, 67}, {30, 33}, {40, 0}},
         4},
        {"a crossing takes the row rule over the repaired column",
         {{}, {1}, {1}},
         {{10, X, 30}, {X, X, X}, {50, X, 70}},
         {{10, 20, 30}, {30, 40, 50}, {50, 60, 70}},
         5},
        {"a pixel in a listed row is rebuilt by the row rule, once",
         {{{0, 1}, {0, 1}}, {1}, {}},
         {{10, 10}, {X, X}, {30, 30}},
         {{10, 10}, {20, 20}, {30, 30}},
         2},
        {"entries outside the image change nothing",
         {{{-1, 0}, {3, 0}, {0, 2}}, {-1, 2}, {3, 99}},
         {{1, 2, 3}, {4, 5, 6}},
         {{1, 2, 3}, {4, 5, 6}},
         0},
        {"every column listed: nothing to take from", {{}, {}, {0, 1}}, {{X, X}}, {{X, X}}, 0},
    };
    for (const Case& c : cases) {
        const Repaired repaired = removeDefects(imageOf(c.before), c.defects);
        EXPECT_EQ(rowsOf(repaired.image), c.after) << c.what;
        EXPECT_EQ(repaired.count, c.count) << c.what;
    }
}

// Gray frames are rebuilt sample by sample, in their own format and white
// level, which plays no part: the cases above, scaled.
TEST(DefectRemoval, RebuildsGrayFramesOfAnyDepth) {
    struct Case {
        PixelFormat format;
        int white;
        int scale;
    };
    // Row 2 crosses column 3 and the pixel (4, 3) touches both, so all three kinds of repair meet
    // in one frame.
    const DefectList defects{{{1, 1}, {4, 3}}, {2}, {3}};
    const GrayRows before = {{10, 20, 30, 40, 50, 60},
                             {40, X, 60, X, 70, 80},
                             {X, X, X, X, X, X},
                             {70, 80, 93, X, X, 99},
                             {1, 2, 3, X, 5, 6}};
    const Repaired eightBit = removeDefects(imageOf(before), defects);
    // 255 * 257 = 65535 and 255 * 4 = 1020, so the scaled samples stay within their white levels.
    // White 100 is the exception: X lies above it, and the result must still match.
    for (const Case c :
         {Case{PixelFormat::Gray8, 255, 1}, Case{PixelFormat::Gray8, 100, 1},
          Case{PixelFormat::Gray16, 65535, 257}, Case{PixelFormat::Gray16, 1023, 4}}) {
        Bitmap frame(6, 5, c.format);
        frame.setWhiteLevel(c.white);
        for (int y = 0; y < 5; ++y) {
            for (int x = 0; x < 6; ++x)
                frame.setGray(x, y, before[y][x] * c.scale);
        }
        const Repaired repaired = removeDefects(frame, defects);
        SCOPED_TRACE(testing::Message() << "white " << c.white);
        EXPECT_EQ(repaired.image.format(), c.format);
        EXPECT_EQ(repaired.image.whiteLevel(), c.white);
        EXPECT_EQ(repaired.count, eightBit.count);
        for (int y = 0; y < 5; ++y) {
            for (int x = 0; x < 6; ++x) {
                // Means and interpolations of scaled samples round within one of the scale.
                EXPECT_NEAR(repaired.image.gray(x, y), rowsOf(eightBit.image)[y][x] * c.scale,
                            c.scale == 1 ? 0 : c.scale)
                    << x << ", " << y;
            }
        }
    }
}

// Listed columns across most of a wide 16-bit row: sample times distance
// passes 2^31, and the interpolation still holds.
TEST(DefectRemoval, InterpolatesAcrossAWideRowOfADeepFrame) {
    // Only the two end columns stay unlisted, so the other 69998 are interpolated over a distance
    // of 69999. 65535 * 69999 is about 4.6e9, more than twice 2^31.
    const int width = 70000;
    Bitmap frame(width, 1, PixelFormat::Gray16);
    frame.setGray(0, 0, 65535);
    frame.setGray(width - 1, 0, 1);
    DefectList defects;
    for (int x = 1; x < width - 1; ++x)
        defects.columns.push_back(x);
    const Repaired repaired = removeDefects(frame, defects);
    EXPECT_EQ(repaired.count, width - 2);
    // Being 64 bits wide, d keeps the expected value itself from overflowing. Adding d / 2 before
    // the division rounds to nearest: at x = 69998, (65535 + 69998 + 34999) / 69999 gives 2.
    const std::int64_t d = width - 1;
    for (const int x : {1, 2, 35000, 69997, 69998}) {
        EXPECT_EQ(repaired.image.gray(x, 0), (65535 * (d - x) + 1 * std::int64_t{x} + d / 2) / d)
            << x;
    }
}

TEST(DefectRemoval, WorksOnEachChannelAndMakesIndexedImages24Bit) {
    Bitmap indexed(3, 1, PixelFormat::Indexed8);
    indexed.setColourTable({rgbColour(10, 200, 0), rgbColour(255, 255, 255), rgbColour(21, 0, 90)});
    indexed.row(0)[0] = 0;
    indexed.row(0)[1] = 1;
    indexed.row(0)[2] = 2;

    // The mean is taken over colours, not over the indices 0 and 2: red 31 / 2 rounds up to 16,
    // green is 100, blue 45. The table holds no such colour, so the result needs 24 bits. Three
    // rebuilt channels still count as one pixel.
    const Repaired repaired = removeDefects(indexed, {{{1, 0}}, {}, {}});

    EXPECT_EQ(repaired.image.format(), PixelFormat::Bgr24);
    EXPECT_EQ(repaired.image.pixel(1, 0), rgbColour(16, 100, 45));
    EXPECT_EQ(repaired.image.pixel(0, 0), rgbColour(10, 200, 0));
    EXPECT_EQ(repaired.count, 1);
}

}  // namespace
}  // namespace orlenta

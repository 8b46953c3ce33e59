/*
 * Checks that removeDefects rebuilds just the listed pixels, rows and columns of an image and
 * counts the pixels it rewrote. Single pixels take a mean over a square around them; lines are
 * interpolated between the nearest unlisted lines on both sides. Columns come before rows, so a
 * crossing is interpolated from values already repaired. Pixels with no usable source keep their
 * value and are not counted.
 */
#include "image/DefectRemoval.h"

#include <gtest/gtest.h>

#include <string>

#include "image/reference/GrayRows.h"

namespace orlenta {
namespace {

using reference::GrayRows;
using reference::imageOf;
using reference::row;
using reference::rowsOf;

// The top of the gray range, so that a defective value leaking into a mean or an interpolation
// shifts the result visibly.
constexpr int X = 255;  // a defective value that must not survive

TEST(DefectRemoval, RebuildsListedPixelsRowsAndColumns) {
    struct Case {
        std::string what;
        DefectList defects;
        GrayRows before;
        GrayRows after;
        int count;
    };
    // The cluster's middle finds no unlisted pixel in its 3 x 3 square and takes the 16 outer
    // pixels of the 5 x 5 one: (15 * 40 + 80) / 16 = 42.5, so 43. The largest square reaches 4
    // pixels out: in the row with six listed pixels, x = 2 still sees the 100 at x = 6, x = 1 does
    // not. At the crossing the column step gives 20 above and 60 below, and the row step then
    // their middle, 40.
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

TEST(DefectRemoval, WorksOnEachChannelAndMakesIndexedImages24Bit) {
    Bitmap indexed(3, 1, PixelFormat::Indexed8);
    // Averaging the indices 0 and 2 would give 1, the white entry. Averaging the colours gives (10
    // + 21) / 2 = 15.5, so 16 for red, then 100 and 45.
    indexed.setColourTable({rgbColour(10, 200, 0), rgbColour(255, 255, 255), rgbColour(21, 0, 90)});
    indexed.row(0)[0] = 0;
    indexed.row(0)[1] = 1;
    indexed.row(0)[2] = 2;

    const Repaired repaired = removeDefects(indexed, {{{1, 0}}, {}, {}});

    EXPECT_EQ(repaired.image.format(), PixelFormat::Bgr24);
    EXPECT_EQ(repaired.image.pixel(1, 0), rgbColour(16, 100, 45));
    EXPECT_EQ(repaired.image.pixel(0, 0), rgbColour(10, 200, 0));
    EXPECT_EQ(repaired.count, 1);
}

}  // namespace
}  // namespace orlenta

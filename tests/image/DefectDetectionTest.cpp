#include "image/DefectDetection.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "image/Errors.h"
#include "image/reference/GrayRows.h"

namespace orlenta {

// GoogleTest finds this by argument-dependent lookup, which does not look into the unnamed
// namespace, so it has to stand directly in orlenta.
void PrintTo(const PixelPosition& p, std::ostream* os) {
    *os << "(" << p.x << ", " << p.y << ")";
}

void PrintTo(const DefectList& list, std::ostream* os) {
    *os << "pixels " << ::testing::PrintToString(list.pixels) << " rows "
        << ::testing::PrintToString(list.rows) << " columns "
        << ::testing::PrintToString(list.columns);
}

namespace {

using reference::GrayRows;
using reference::imageOf;
using reference::row;

// A frame of level(x, y) plus noise of -spread .. spread.
GrayRows noisyFrame(int width, int height, int spread, unsigned seed, int (*level)(int, int)) {
    std::mt19937 rng(seed);
    GrayRows rows(height, std::vector<int>(width));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The cast comes before the subtraction because the generator's result is unsigned and
            // would wrap below zero. With spread 4 the remainder 0 to 8 becomes -4 to 4.
            const int noise = static_cast<int>(rng() % (2 * spread + 1)) - spread;
            rows[y][x] = level(x, y) + noise;
        }
    }
    return rows;
}

// A dark frame with noise, a few hot pixels, one bright column and one dead
// row, and a bright frame that falls off towards the right with its own dead
// pixels: exactly those come back.
TEST(DefectDetection, FindsTheKnownDefectsOfNoisyFrames) {
    GrayRows dark = noisyFrame(40, 30, 4, 11, [](int, int) { return 30; });
    for (int y = 0; y < 30; ++y)
        dark[y][17] = 90 + y % 5;
    // Written after the column, so the crossing at x = 17 holds the dead row's value.
    for (int x = 0; x < 40; ++x)
        dark[11][x] = x % 2;
    dark[0][0] = 255;  // in a corner
    dark[3][5] = 200;
    dark[5][18] = 200;  // beside the bright column
    dark[10][9] = 70;   // beside the dead row
    dark[20][33] = 90;
    dark[25][20] = 200;  // dead in the bright frame too
    dark[29][12] = 120;  // on the bottom edge

    GrayRows bright = noisyFrame(40, 30, 6, 12, [](int x, int) { return 200 - x; });
    bright[7][7] = 20;
    bright[29][39] = 0;
    bright[11][16] = 0;  // in the dark frame's dead row
    bright[25][20] = 10;

    const DefectList found = findDefects({imageOf(dark), imageOf(bright), std::nullopt});

    // Sorted by y, then x. The pixel dead in both frames, (20, 25), appears once, and (16, 11) is
    // absent because row 11 already covers it.
    const std::vector<PixelPosition> pixels = {{0, 0},   {5, 3},   {18, 5},  {7, 7},  {9, 10},
                                               {33, 20}, {20, 25}, {12, 29}, {39, 29}};
    EXPECT_EQ(found.pixels, pixels);
    EXPECT_EQ(found.rows, std::vector<int>{11});
    EXPECT_EQ(found.columns, std::vector<int>{17});
}

// The same frames as 16-bit samples 257 times as large, or of 12 bits 16
// times as large: the same defects, also with a given threshold scaled.
TEST(DefectDetection, DeepFramesGiveTheDefectsOfTheirEightBitOriginals) {
    GrayRows dark = noisyFrame(40, 30, 4, 21, [](int, int) { return 30; });
    for (int y = 0; y < 30; ++y)
        dark[y][17] = 90 + y % 5;
    for (int x = 0; x < 40; ++x)
        dark[11][x] = x % 2;
    dark[3][5] = 200;
    dark[25][20] = 200;
    GrayRows bright = noisyFrame(40, 30, 6, 22, [](int x, int) { return 200 - x; });
    bright[7][7] = 20;
    bright[25][20] = 10;
    for (const std::optional<int> schwelle : {std::optional<int>(), std::optional<int>(25)}) {
        const DefectList eightBit = findDefects({imageOf(dark), imageOf(bright), schwelle});
        ASSERT_FALSE(eightBit.pixels.empty());
        for (const auto& [white, scale] : {std::pair{65535, 257}, std::pair{4095, 16}}) {
            const auto deep = [&](const GrayRows& rows) {
                Bitmap frame(40, 30, PixelFormat::Gray16);
                frame.setWhiteLevel(white);
                for (int y = 0; y < 30; ++y) {
                    for (int x = 0; x < 40; ++x)
                        frame.setGray(x, y, rows[y][x] * scale);
                }
                return frame;
            };
            const std::optional<int> scaled =
                schwelle ? std::optional<int>(*schwelle * scale) : std::nullopt;
            EXPECT_EQ(findDefects({deep(dark), deep(bright), scaled}), eightBit)
                << "white " << white << (schwelle ? ", threshold given" : "");
        }
    }
}

// Each line a shuffle of the same 30 samples, which spread over three
// values of their high byte; two lines raised by one more than the
// threshold and by the threshold itself. The medians must be the samples'
// to the last bit.
TEST(DefectDetection, MediansOfDeepLinesAreTheirSamples) {
    const auto sample = [](int i, int line) {
        const int raised = line == 6 ? 1001 : line == 13 ? 1000 : 0;
        return 29900 + 17 * ((7 * i + line) % 30) + raised;
    };
    Bitmap rows(30, 20, PixelFormat::Gray16);
    Bitmap columns(20, 30, PixelFormat::Gray16);
    for (int line = 0; line < 20; ++line) {
        for (int i = 0; i < 30; ++i) {
            rows.setGray(i, line, sample(i, line));
            columns.setGray(line, i, sample(i, line));
        }
    }
    const DefectList byRows = findDefects({rows, std::nullopt, 1000});
    EXPECT_EQ(byRows.rows, std::vector<int>{6});
    EXPECT_TRUE(byRows.columns.empty());
    const DefectList byColumns = findDefects({columns, std::nullopt, 1000});
    EXPECT_EQ(byColumns.columns, std::vector<int>{6});
    EXPECT_TRUE(byColumns.rows.empty());
}

// A flat 12-bit frame: the smallest automatic threshold is round(16 * 4095 / 255) = 257.
TEST(DefectDetection, SmallestAutomaticThresholdFollowsTheWhiteLevel) {
    Bitmap dark(4, 3, PixelFormat::Gray16);
    dark.setWhiteLevel(4095);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x)
            dark.setGray(x, y, 1000);
    }
    dark.setGray(1, 1, 1257);
    dark.setGray(2, 1, 1258);
    EXPECT_EQ(findDefects({dark, std::nullopt, std::nullopt}).pixels,
              (std::vector<PixelPosition>{{2, 1}}));
}

TEST(DefectDetection, ThresholdAndEdgeCases) {
    struct Case {
        std::string what;
        GrayRows dark;
        std::optional<int> schwelle;
        DefectList expected;
    };
    // Around a flat 10 the automatic threshold is 16: 26 is exactly 16 above and is accepted, 27
    // is reported. With the given threshold 10, 26 is reported too.
    const Case cases[] = {
        {"a flat frame: the smallest automatic threshold, and more than it is hot",
         {row(4, 10), {10, 26, 27, 10}, row(4, 10)},
         std::nullopt,
         {{{2, 1}}, {}, {}}},
        {"a given threshold replaces the automatic one",
         {row(4, 10), {10, 26, 40, 10}, row(4, 10)},
         10,
         {{{1, 1}, {2, 1}}, {}, {}}},
        {"a dark pixel of a dark frame is no defect",
         {row(3, 50), {50, 0, 50}, row(3, 50)},
         std::nullopt,
         {}},
        {"two rows side by side are both found; near the edge the window moves inwards",
         {row(5, 40), row(5, 40), row(5, 0), row(5, 0), row(5, 40), row(5, 40)},
         std::nullopt,
         {{}, {2, 3}, {}}},
        {"in a frame two pixels high a hot pixel is no column",
         {{10, 10, 99, 10}, {10, 10, 10, 10}},
         std::nullopt,
         {{{2, 0}}, {}, {}}},
        {"a frame of one pixel has nothing to compare with", {{200}}, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(findDefects({imageOf(c.dark), std::nullopt, c.schwelle}), c.expected) << c.what;
    }
}

TEST(DefectDetection, ReadsIndexedFramesByTheirColourTable) {
    Bitmap dark(3, 3, PixelFormat::Indexed8);
    dark.setColourTable({Graufarbe(20), Graufarbe(120)});
    // As raw indices the pixels differ by only 1, far below the threshold; through the table they
    // are 20 and 120.
    dark.row(1)[1] = 1;

    const DefectList found = findDefects({dark, std::nullopt, std::nullopt});

    EXPECT_EQ(found.pixels, (std::vector<PixelPosition>{{1, 1}}));
}

TEST(DefectDetection, RefusesFramesOfDifferentSizes) {
    EXPECT_THROW(findDefects({Bitmap(3, 3), Bitmap(3, 4), std::nullopt}), UserError);
}

}  // namespace
}  // namespace orlenta

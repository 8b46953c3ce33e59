// The histogram of the window and the levels "Anzeige strecken" shows as
// black and white: what each kind of picture counts, the 0.1 % points
// exactly at their bound, the bins.

#include "dialogs/FrameHistogram.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace orlenta {
namespace {

// One row of samples: runs of (value, how many).
Bitmap frame(PixelFormat format, int whiteLevel, const std::vector<std::pair<int, int>>& runs) {
    // The picture is one row high, so its width is the sum of all run lengths.
    int width = 0;
    for (const auto& [value, n] : runs)
        width += n;
    Bitmap bmp(width, 1, format);
    bmp.setWhiteLevel(whiteLevel);
    int x = 0;
    for (const auto& [value, n] : runs) {
        // x runs on from one run to the next, while i counts within the run.
        for (int i = 0; i < n; ++i, ++x) {
            // A Gray16 sample takes two bytes and needs the typed access; going through row()
            // would address single bytes.
            if (format == PixelFormat::Gray16) {
                bmp.samples<std::uint16_t>(0)[x] = static_cast<std::uint16_t>(value);
            } else {
                bmp.row(0)[x] = static_cast<std::uint8_t>(value);
            }
        }
    }
    return bmp;
}

// The indices are not checked against the table, which lets a case point past its end on purpose.
Bitmap indexedRow(std::vector<Colour> table, const std::vector<int>& indices) {
    Bitmap bmp(static_cast<int>(indices.size()), 1, PixelFormat::Indexed8);
    bmp.setColourTable(std::move(table));
    for (std::size_t x = 0; x < indices.size(); ++x)
        bmp.row(0)[x] = static_cast<std::uint8_t>(indices[x]);
    return bmp;
}

// setPixel takes whole colours, so the helper does not depend on how the channels lie in memory.
Bitmap colourRow(const std::vector<Colour>& pixels) {
    Bitmap bmp(static_cast<int>(pixels.size()), 1);
    for (std::size_t x = 0; x < pixels.size(); ++x)
        bmp.setPixel(static_cast<int>(x), 0, pixels[x]);
    return bmp;
}

// Leaves out the empty levels. A 16-bit histogram has 65536 counts, and a case can then name just
// the few that matter.
std::map<int, std::uint64_t> nonZero(const Histogram& histogram) {
    std::map<int, std::uint64_t> counts;
    for (std::size_t v = 0; v < histogram.counts.size(); ++v) {
        if (histogram.counts[v] != 0) counts[static_cast<int>(v)] = histogram.counts[v];
    }
    return counts;
}

// One picture and what must come out of it.
struct Case {
    std::string name;
    Bitmap picture;
    // Fixes the size of the histogram as well, which has one count for each level from 0 up to
    // this one.
    int whiteLevel;
    // Only the levels that occur; the others must be zero.
    std::map<int, std::uint64_t> counts;
    // Empty where there is nothing to stretch.
    std::optional<StretchLevels> levels;
};

// From each end up to 0.1 % of the pixels may lie outside the points, and the first level at which
// the running count exceeds that is the point. With 2000 pixels the bound is 2: two pixels at
// level 5 do not exceed it, so the black point moves on to 1000, while three do and make 5 the
// point. In the pictures of a few pixels the bound is below one, so the points are simply the
// lowest and highest level.
TEST(FrameHistogram, CountsAndStretchLevels) {
    const Case cases[] = {
        {"8-bit frame, width not a multiple of four",
         frame(PixelFormat::Gray8, 255, {{0, 1}, {10, 2}, {255, 2}}),
         255,
         {{0, 1}, {10, 2}, {255, 2}},
         StretchLevels{0, 255}},
        // 2000 pixels: 0.1 % is two of them.
        {"12-bit frame, a dead and a hot pixel outside the points",
         frame(PixelFormat::Gray16, 4095, {{0, 1}, {1000, 999}, {3000, 999}, {4095, 1}}),
         4095,
         {{0, 1}, {1000, 999}, {3000, 999}, {4095, 1}},
         StretchLevels{1000, 3000}},
        {"two outliers at each end: still outside",
         frame(PixelFormat::Gray16, 4095, {{5, 2}, {1000, 998}, {3000, 998}, {4000, 2}}),
         4095,
         {{5, 2}, {1000, 998}, {3000, 998}, {4000, 2}},
         StretchLevels{1000, 3000}},
        {"three: more than 0.1 %, so they are the points",
         frame(PixelFormat::Gray16, 4095, {{5, 3}, {1000, 997}, {3000, 997}, {4000, 3}}),
         4095,
         {{5, 3}, {1000, 997}, {3000, 997}, {4000, 3}},
         StretchLevels{5, 4000}},
        {"16-bit frame",
         frame(PixelFormat::Gray16, 65535, {{65535, 3}, {0, 1}}),
         65535,
         {{0, 1}, {65535, 3}},
         StretchLevels{0, 65535}},
        {"one gray: nothing to stretch",
         frame(PixelFormat::Gray16, 1023, {{512, 7}}),
         1023,
         {{512, 7}},
         std::nullopt},
        {"samples above the white level count as it",
         frame(PixelFormat::Gray8, 100, {{20, 1}, {150, 2}, {100, 1}}),
         100,
         {{20, 1}, {100, 3}},
         StretchLevels{20, 100}},
        {"palette: each pixel by the red of its entry, black past the table",
         indexedRow({Graufarbe(200), 0x000000FFu}, {0, 1, 1, 7, 0}),
         255,
         {{0, 1}, {200, 2}, {255, 2}},
         StretchLevels{0, 255}},
        {"colour: the red byte",
         colourRow({0x00FF0010u, 0x00000020u, 0x0000FF20u}),
         255,
         {{0x10, 1}, {0x20, 2}},
         StretchLevels{0x10, 0x20}},
        {"no pixels", Bitmap(), 255, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        // Names the case in each failure message of the loop.
        SCOPED_TRACE(c.name);
        const std::optional<Histogram> histogram = histogramOf(c.picture);
        // ASSERT and not EXPECT, because the lines below dereference the result.
        ASSERT_TRUE(histogram.has_value());
        EXPECT_EQ(histogram->whiteLevel, c.whiteLevel);
        EXPECT_EQ(histogram->counts.size(), static_cast<std::size_t>(c.whiteLevel) + 1);
        EXPECT_EQ(nonZero(*histogram), c.counts);
        // The cast makes the product 64 bits wide before it is formed. For the empty picture it is
        // 0.
        EXPECT_EQ(histogram->pixels,
                  static_cast<std::uint64_t>(c.picture.width()) * c.picture.height());
        EXPECT_EQ(stretchLevels(*histogram), c.levels);
    }
}

// Many rows, so the tables are added up across rows.
TEST(FrameHistogram, ABigFrameAddsUpOverItsRows) {
    // 1001 x 300 gives 300300 pixels to add up, with an odd row length.
    Bitmap big(1001, 300, PixelFormat::Gray16);
    big.setWhiteLevel(16383);
    std::vector<std::uint64_t> expected(16384);
    for (int y = 0; y < big.height(); ++y) {
        for (int x = 0; x < big.width(); ++x) {
            // The largest value is 7 * 1000 + 13 * 299 = 10887, so the counts above it must stay
            // zero. Each row starts 13 levels further on, and a level can occur in several rows.
            const auto v = static_cast<std::uint16_t>((x * 7 + y * 13) % 16384);
            big.samples<std::uint16_t>(y)[x] = v;
            ++expected[v];
        }
    }
    const std::optional<Histogram> histogram = histogramOf(big);
    ASSERT_TRUE(histogram.has_value());
    EXPECT_EQ(histogram->counts, expected);
}

// The stop is requested before the call, so even a picture of four pixels must yield no histogram
// rather than a partial one.
TEST(FrameHistogram, AStopGivesNothing) {
    std::stop_source stop;
    stop.request_stop();
    EXPECT_FALSE(histogramOf(frame(PixelFormat::Gray8, 255, {{3, 4}}), stop.get_token()));
}

TEST(FrameHistogram, Bins) {
    // The counts are different powers of two, so each sum tells which levels went into it.
    Histogram twelveBits;
    twelveBits.whiteLevel = 4095;
    twelveBits.counts.assign(4096, 0);
    twelveBits.counts[0] = 1;
    twelveBits.counts[15] = 2;
    twelveBits.counts[16] = 4;
    twelveBits.counts[4095] = 8;
    // 4096 levels in 256 bins make 16 levels a bin: levels 0 and 15 share bin 0 (1 + 2 = 3), level
    // 16 opens bin 1, and level 4095 falls in the last.
    std::vector<std::uint64_t> expected(256);
    expected[0] = 3;
    expected[1] = 4;
    expected[255] = 8;
    EXPECT_EQ(binned(twelveBits, 256), expected);

    Histogram eightBits;
    // There are fewer levels than the 512 bins asked for, so the result has 256 entries and no
    // gaps between them.
    eightBits.counts.assign(256, 1);
    EXPECT_EQ(binned(eightBits, 512), std::vector<std::uint64_t>(256, 1)) << "one bin a level";

    Histogram threeLevels;
    threeLevels.whiteLevel = 2;
    threeLevels.counts = {1, 2, 4};
    // Three levels do not divide evenly by two: levels 0 and 1 go to the first bin, 1 + 2 = 3, and
    // level 2 to the second.
    EXPECT_EQ(binned(threeLevels, 2), (std::vector<std::uint64_t>{3, 4}));
}

}  // namespace
}  // namespace orlenta

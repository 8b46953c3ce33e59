/*
 * Holds completeMissingPixels to its rules in three ways: against the plain version on random
 * pictures and gray frames, against tables of small pictures with worked results, and through
 * relations between results, such as a 16-bit frame following its 8-bit one. expectPlainResult is
 * the comparison that the random tests share; they call it inside forEveryTarget, so the plain
 * result is the yardstick on each run. The tables build input and expectation from rows of numbers
 * and compare the picture as well as the count of filled pixels.
 */
#include "image/MissingPixelCompletion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "image/DepthInvariant.h"
#include "image/EveryTarget.h"
#include "image/TestImages.h"
#include "image/reference/GrayFrameCases.h"
#include "image/reference/PlainMissingPixelCompletion.h"

namespace orlenta {
namespace {

using reference::grayFrame;
using reference::grayFrameOf;
using reference::sameFrame;
using testing_support::colour;
using testing_support::forEveryTarget;
using testing_support::imageOf;
using testing_support::randomImage;
using testing_support::sameBitmap;

constexpr std::uint32_t kRed = colour(0x0000FF);

// Compares both methods with the preview off and on, four runs a picture. A failing ASSERT leaves
// only this function, so callers wrap the call in ASSERT_NO_FATAL_FAILURE to end their own loops
// at the first bad picture.
void expectPlainResult(const Bitmap& image) {
    for (const CompletionMethod method : {CompletionMethod::Simple, CompletionMethod::Extended}) {
        for (const bool preview : {false, true}) {
            SCOPED_TRACE(::testing::Message()
                         << image.width() << "x" << image.height() << " W " << image.whiteLevel()
                         << " method=" << static_cast<int>(method) << " preview=" << preview);
            const Repaired fast = completeMissingPixels(image, {method, preview});
            const Repaired plain = plain::completeMissingPixels(image, {method, preview});
            ASSERT_TRUE(sameFrame(fast.image, plain.image));
            // The count is a result of its own: two equal pictures do not prove that it is right.
            ASSERT_EQ(fast.count, plain.count);
        }
    }
}

// Colour pictures, and their grays as frames of every white level.
TEST(MissingPixelCompletion, MatchesPlainRulesOnRandomImages) {
    forEveryTarget([] {
        // Seeded inside the lambda, so that each run of it starts the same random sequence again.
        std::mt19937 rng(4711);
        for (int i = 0; i < 400; ++i) {
            const Bitmap image = randomImage(rng);
            ASSERT_NO_FATAL_FAILURE(expectPlainResult(image));
            // Walks through the white levels in turn instead of drawing them, so 400 pictures
            // spread evenly over the list.
            const int white = reference::kWhiteLevels[static_cast<std::size_t>(i) %
                                                      reference::kWhiteLevels.size()];
            ASSERT_NO_FATAL_FAILURE(expectPlainResult(grayFrameOf(image, white, rng)));
        }
    });
}

// Rows long enough for several words of 64 pixels, as the black pixels are
// found: a few black runs, also across the words' borders, and pixels with a
// zero byte that are not black.
TEST(MissingPixelCompletion, MatchesPlainRulesOnWideRowsWithFewGaps) {
    std::mt19937 rng(1309);
    // The background keeps well away from 0, so the black pixels are just those set on purpose
    // below.
    std::uniform_int_distribution<int> gray(90, 200);
    // Each width leaves a partial last word: 70 is 64 + 6, 130 is 2 * 64 + 2 and 300 is 4 * 64 +
    // 44.
    for (const int w : {70, 130, 300}) {
        Bitmap image(w, 6);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < w; ++x) {
                image.setPixel(x, y, Graufarbe(static_cast<std::uint8_t>(gray(rng))));
            }
        }
        std::uniform_int_distribution<int> column(0, w - 1);
        for (int i = 0; i < 8; ++i) {
            // The first four starts are columns 62 to 65, on both sides of the word border at 64;
            // the other four fall anywhere. The clamp to w - 1 and the bound of the loop below
            // keep the columns inside the row.
            const int start = i < 4 ? std::min(w - 1, 62 + i) : column(rng);
            const int length = 1 + i % 4;
            for (int x = start; x < std::min(w, start + length); ++x) {
                image.setPixel(x, static_cast<int>(rng() % 6), 0x000000u);
            }
            image.setPixel(column(rng), static_cast<int>(rng() % 6), 0x010000u);
        }
        forEveryTarget([&] {
            ASSERT_NO_FATAL_FAILURE(expectPlainResult(image));
            ASSERT_NO_FATAL_FAILURE(expectPlainResult(grayFrameOf(image, 255, rng)));
            ASSERT_NO_FATAL_FAILURE(expectPlainResult(grayFrameOf(image, 4095, rng)));
        });
    }
}

TEST(MissingPixelCompletion, WorkedExamples) {
    // A plain number in the rows stands for a gray level, while colour() marks a value given as a
    // whole colour with three channels.
    struct Case {
        const char* what;
        CompletionMethod method;
        bool preview;
        std::vector<std::vector<std::uint32_t>> rows;
        std::vector<std::vector<std::uint32_t>> expected;
        int count;
    };
    // Simple looks along a row for three black pixels and steps from the pixel before them toward
    // the fourth one, by a quarter of the difference: (200 - 100) / 4 = 25. Before the first
    // column stands white, so (200 - 255) / 4 is truncated to -13 and gives 242, 229, 216. If the
    // fourth pixel is black itself the ramp heads for 0, and the two black pixels then left over
    // are too few for another.
    constexpr auto simple = CompletionMethod::Simple;
    // Extended takes the mean of the pixels above and below, then turns to left and right for what
    // is still black. The order shows in the case of two black rows: the lower pixel gets (0 +
    // 255) / 2 = 127 while the one above is still black, and only then does the first row get (255
    // + 100) / 2 = 177 from its sides.
    constexpr auto extended = CompletionMethod::Extended;
    const std::vector<std::uint32_t> g100(5, 100);
    // Filled pixels feed the next row, which the black square pins down: its rows become (100 + 0)
    // / 2 = 50, then (50 + 0) / 2 = 25, then (25 + 100) / 2 = 62. Reading the unfilled input
    // instead would give 50, 0 and 50. In the wrapping case the pixel has 0x000001 both above and
    // to its right and the outside on the other two sides, so neither direction fills it and the
    // count stays 0.
    const Case cases[] = {
        {"ramp over three", simple, false, {{100, 0, 0, 0, 200}}, {{100, 125, 150, 175, 200}}, 3},
        {"ramp from the white outside, step truncated",
         simple,
         false,
         {{0, 0, 0, 200}},
         {{242, 229, 216, 200}},
         3},
        {"longer run: three toward the black fourth",
         simple,
         false,
         {{100, 0, 0, 0, 0, 0, 200}},
         {{100, 75, 50, 25, 0, 0, 200}},
         3},
        {"short runs and a run in the last three columns stay",
         simple,
         false,
         {{100, 0, 100, 0, 0, 100, 0, 0, 0}},
         {{100, 0, 100, 0, 0, 100, 0, 0, 0}},
         0},
        {"simple preview", simple, true, {{100, 0, 0, 0, 200}}, {{100, kRed, kRed, kRed, 200}}, 3},
        {"between above and below",
         extended,
         false,
         {{100, 100}, {0, 100}, {200, 100}},
         {{100, 100}, {150, 100}, {200, 100}},
         1},
        {"channel means",
         extended,
         false,
         {{colour(0x112233), 100}, {0, 100}, {colour(0x030405), 100}},
         {{colour(0x112233), 100}, {colour(0x0A131C), 100}, {colour(0x030405), 100}},
         1},
        {"last row averages with white, first column too",
         extended,
         false,
         {{0, 100}, {0, 100}},
         {{177, 100}, {127, 100}},
         2},
        {"outside plus 0x000001 wraps to 0",
         extended,
         false,
         {{colour(0x000001), 100}, {0, colour(0x000001)}},
         {{colour(0x000001), 100}, {0, colour(0x000001)}},
         0},
        {"last column never changes",
         extended,
         false,
         {{100, 100}, {100, 0}, {100, 100}},
         {{100, 100}, {100, 0}, {100, 100}},
         0},
        {"first row only horizontally",
         extended,
         false,
         {{100, 0, 100}, {100, 100, 100}},
         {{100, 100, 100}, {100, 100, 100}},
         1},
        {"black square filled from the top",
         extended,
         false,
         {g100, {100, 0, 0, 0, 100}, {100, 0, 0, 0, 100}, {100, 0, 0, 0, 100}, g100},
         {g100, {100, 50, 50, 50, 100}, {100, 25, 25, 25, 100}, {100, 62, 62, 62, 100}, g100},
         9},
        {"extended preview",
         extended,
         true,
         {{100, 100}, {0, 100}, {200, 100}},
         {{100, 100}, {kRed, 100}, {200, 100}},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Repaired result = completeMissingPixels(imageOf(c.rows), {c.method, c.preview});
        EXPECT_TRUE(sameBitmap(result.image, imageOf(c.expected)));
        EXPECT_EQ(result.count, c.count);
    }
}

// Gray frames: black is the sample 0, white outside is W, and a neighbour's
// sample counts, not the colour it reads as (in 16 bits a sample of 1 reads
// as the colour black).
TEST(MissingPixelCompletion, GrayFrameExamples) {
    struct Case {
        const char* what;
        int white;
        CompletionMethod method;
        std::vector<std::vector<int>> rows;
        std::vector<std::vector<int>> expected;
        int count;
    };
    // The ramp is the same as in colour with W as the white before the first column: (2000 - 4095)
    // / 4 is truncated to -523, which gives 3572, 3049 and 2526.
    constexpr auto simple = CompletionMethod::Simple;
    // Three black samples in a column show both directions at work. The middle one has black above
    // and below, so its mean is 0 and it waits; the last gets (0 + 65535) / 2 = 32767; the first
    // and the middle one are then filled with 5 from their sides.
    constexpr auto extended = CompletionMethod::Extended;
    const Case cases[] = {
        {"ramp in 12 bits",
         4095,
         simple,
         {{1000, 0, 0, 0, 3000}},
         {{1000, 1500, 2000, 2500, 3000}},
         3},
        {"ramp from the outside W, step truncated toward zero",
         4095,
         simple,
         {{0, 0, 0, 2000}},
         {{3572, 3049, 2526, 2000}},
         3},
        {"a sample of 1 is no missing pixel",
         65535,
         simple,
         {{9, 1, 0, 0, 0, 9}},
         {{9, 1, 3, 5, 7, 9}},
         3},
        {"an 8-bit frame of 100 levels", 100, simple, {{0, 0, 0, 60}}, {{90, 80, 70, 60}}, 3},
        {"last row and first column average with W",
         1023,
         extended,
         {{0, 7}, {0, 7}},
         {{515, 7}, {511, 7}},
         2},
        {"between two black neighbours nothing is filled",
         65535,
         extended,
         {{5, 0, 5}, {5, 0, 5}, {5, 0, 5}},
         {{5, 5, 5}, {5, 5, 5}, {5, 32767, 5}},
         3},
        {"a sample of 1 beside the outside is filled: there is no colour to wrap",
         255,
         extended,
         {{1, 9}, {0, 9}},
         {{1, 9}, {128, 9}},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The preview flag stays at its default here, as a preview would come back in colour and
        // could not match a gray frame.
        const Repaired result = completeMissingPixels(grayFrame(c.white, c.rows), {c.method});
        EXPECT_TRUE(sameFrame(result.image, grayFrame(c.white, c.expected)));
        EXPECT_EQ(result.count, c.count);
    }
}

// The preview shows red marks, so a gray frame comes back in colour, the
// other pixels as their 8-bit grays.
TEST(MissingPixelCompletion, PreviewOfAGrayFrameIsColour) {
    // The samples are rounded to the nearest 8-bit gray: 1000 * 255 / 4095 = 62.3 gives 62 and
    // 3000 * 255 / 4095 = 186.8 gives 187.
    const Bitmap frame = grayFrame(4095, {{1000, 0, 0, 0, 3000}});
    const Repaired result = completeMissingPixels(frame, {CompletionMethod::Simple, true});
    EXPECT_EQ(result.count, 3);
    EXPECT_TRUE(sameBitmap(result.image, imageOf({{62, kRed, kRed, kRed, 187}})));
}

// A gray scene whose pixels are missing as a camera loses them, singly and
// in runs of three, and no whole rows.
Bitmap withMissingPixels(int width, int height, std::uint32_t seed) {
    Bitmap frame = testing_support::grayScene(width, height, seed);
    std::mt19937 rng(seed);
    for (int y = 0; y < height; ++y) {
        // A row that is black all the way across is set to gray 120. The second loop runs only if
        // the first found no other sample, so rows that are partly black keep their content.
        bool black = true;
        for (int x = 0; x < width; ++x)
            black = black && frame.gray(x, y) == 0;
        for (int x = 0; x < width && black; ++x)
            frame.setGray(x, y, 120);
    }
    // A run starts at width - 3 at the latest, so its third pixel is still in the row. The width
    // must therefore be at least 3.
    std::uniform_int_distribution<int> column(0, width - 3);
    std::uniform_int_distribution<int> row(0, height - 1);
    // One gap for every 2000 pixels, runs and single pixels in turn: 301 x 203 gives 30 gaps. Gaps
    // may overlap, as nothing keeps their places apart.
    for (int i = 0; i < width * height / 2000; ++i) {
        const int x = column(rng);
        const int y = row(rng);
        for (int k = 0; k < (i % 2 == 0 ? 3 : 1); ++k)
            frame.setGray(x + k, y, 0);
    }
    return frame;
}

// A 16-bit frame 257 times an 8-bit one gives the 8-bit result within 257 on
// such frames. (Not on any frame: a ramp toward a black fourth pixel stops
// at gray 3 in 8 bits and goes on in 16, each truncated quarter step is up
// to 3/4 of a gray level off in 8 bits, and the mean of black and gray 1 is
// black again in 8 bits only.)
TEST(MissingPixelCompletion, KeepsTheDepthInvariant) {
    struct Case {
        const char* what;
        Bitmap frame;
        CompletionMethod method;
    };
    // Only Extended gets a scene with its black rows left in. With Simple, a ramp from gray 3
    // toward black has the step -3 / 4 = 0 in 8 bits and stays at 3, while in 16 bits it runs from
    // 771 by -192 down to 195, which is 576 away from 3 * 257 and far beyond the 257 allowed.
    const Case cases[] = {
        {"simple, missing pixels", withMissingPixels(301, 203, 1), CompletionMethod::Simple},
        {"simple, wide rows", withMissingPixels(2000, 40, 2), CompletionMethod::Simple},
        {"extended, missing pixels", withMissingPixels(301, 203, 3), CompletionMethod::Extended},
        {"extended, black rows too", testing_support::grayScene(301, 203, 4),
         CompletionMethod::Extended},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::expectDepthInvariant(
            c.frame, [&c](const Bitmap& f, int) { return completeMissingPixels(f, {c.method}); });
    }
}

TEST(MissingPixelCompletion, TakesPaletteImages) {
    Bitmap indexed(5, 1, PixelFormat::Indexed8);
    // The ramp needs the grays 125, 150 and 175, which this table of three entries does not hold,
    // so the result cannot be written as indices into it. Index 0 is the black entry, so the three
    // zeros are the gap.
    indexed.setColourTable({Graufarbe(0), Graufarbe(100), Graufarbe(200)});
    const std::uint8_t indices[] = {1, 0, 0, 0, 2};
    std::copy(std::begin(indices), std::end(indices), indexed.row(0));
    const Repaired result = completeMissingPixels(indexed, {CompletionMethod::Simple, false});
    EXPECT_TRUE(sameBitmap(result.image, imageOf({{100, 125, 150, 175, 200}})));
}

}  // namespace
}  // namespace orlenta

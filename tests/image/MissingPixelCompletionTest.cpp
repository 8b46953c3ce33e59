/*
 * Checks the filling of black gaps in images from two sides. Two tests run the fast code and a
 * plain counterpart over the same pseudo-random images, in both methods and with and without
 * preview, and demand equal pixels and equal counts; they show a difference, but not which side is
 * right. The other two compare the fast code alone with results worked out by hand, which pin the
 * rules down in numbers. The fixed seeds let a failing image come back on the next run.
 */
#include "image/MissingPixelCompletion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "image/TestImages.h"
#include "image/reference/PlainMissingPixelCompletion.h"

namespace orlenta {
namespace {

using testing_support::colour;
using testing_support::imageOf;
using testing_support::randomImage;
using testing_support::sameBitmap;

// Colours hold red in the low byte. In the rows of pixels below, a bare number such as 100 is a
// gray level, so a colour needs colour() to be told from one.
constexpr std::uint32_t kRed = colour(0x0000FF);

TEST(MissingPixelCompletion, MatchesPlainRulesOnRandomImages) {
    std::mt19937 rng(4711);
    for (int i = 0; i < 400; ++i) {
        const Bitmap image = randomImage(rng);
        for (const CompletionMethod method :
             {CompletionMethod::Simple, CompletionMethod::Extended}) {
            for (const bool preview : {false, true}) {
                SCOPED_TRACE(::testing::Message()
                             << image.width() << "x" << image.height()
                             << " method=" << static_cast<int>(method) << " preview=" << preview);
                const Repaired fast = completeMissingPixels(image, {method, preview});
                const Repaired plain = plain::completeMissingPixels(image, {method, preview});
                EXPECT_TRUE(sameBitmap(fast.image, plain.image));
                EXPECT_EQ(fast.count, plain.count);
            }
        }
    }
}

// Rows long enough for stretches of 64 pixels without a zero byte, which a
// scan may skip: a few black runs, also across those stretches' borders, and
// pixels with a zero byte that are not black.
TEST(MissingPixelCompletion, MatchesPlainRulesOnWideRowsWithFewGaps) {
    std::mt19937 rng(1309);
    std::uniform_int_distribution<int> gray(90, 200);
    for (const int w : {70, 130, 300}) {
        Bitmap image(w, 6);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < w; ++x) {
                // Levels from 90 up keep every byte of the background nonzero, so only the pixels
                // set further down can stop a scan for zero bytes.
                image.setPixel(x, y, Graufarbe(static_cast<std::uint8_t>(gray(rng))));
            }
        }
        std::uniform_int_distribution<int> column(0, w - 1);
        for (int i = 0; i < 8; ++i) {
            // The first four stretches begin at columns 62 to 65, around the border at 64 at every
            // width used; the other four begin anywhere, and the loop cuts off what would pass the
            // end of the row.
            const int start = i < 4 ? std::min(w - 1, 62 + i) : column(rng);
            const int length = 1 + i % 4;
            for (int x = start; x < std::min(w, start + length); ++x) {
                image.setPixel(x, static_cast<int>(rng() % 6), 0x000000u);
            }
            // Two of its three bytes are zero, yet the pixel is not black: a scan for zero bytes
            // stops here and must then see that there is no gap.
            image.setPixel(column(rng), static_cast<int>(rng() % 6), 0x010000u);
        }
        for (const CompletionMethod method :
             {CompletionMethod::Simple, CompletionMethod::Extended}) {
            for (const bool preview : {false, true}) {
                SCOPED_TRACE(::testing::Message()
                             << "width " << w << " method " << static_cast<int>(method)
                             << " preview " << preview);
                const Repaired fast = completeMissingPixels(image, {method, preview});
                const Repaired plain = plain::completeMissingPixels(image, {method, preview});
                EXPECT_TRUE(sameBitmap(fast.image, plain.image));
                EXPECT_EQ(fast.count, plain.count);
            }
        }
    }
}

TEST(MissingPixelCompletion, WorkedExamples) {
    struct Case {
        const char* what;
        CompletionMethod method;
        bool preview;
        std::vector<std::vector<std::uint32_t>> rows;
        std::vector<std::vector<std::uint32_t>> expected;
        int count;
    };
    constexpr auto simple = CompletionMethod::Simple;
    constexpr auto extended = CompletionMethod::Extended;
    // Round brackets make this five pixels of gray 100; in braces the same numbers would be two
    // pixels, 5 and 100.
    const std::vector<std::uint32_t> g100(5, 100);
    // The simple ramp steps by (200 - 100) / 4 = 25; from the white outside the step is (200 -
    // 255) / 4, cut to -13, which gives 242, 229, 216. In the black square each pixel takes the
    // mean of the already filled one above and the one below: (100 + 0) / 2 = 50, (50 + 0) / 2 =
    // 25, (25 + 100) / 2 = 62. In the two-row case 127 is (0 + 255) / 2, with the pixel above
    // still counted as black.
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

TEST(MissingPixelCompletion, TakesPaletteImages) {
    Bitmap indexed(5, 1, PixelFormat::Indexed8);
    indexed.setColourTable({Graufarbe(0), Graufarbe(100), Graufarbe(200)});
    // Stands for the grays 100, 0, 0, 0, 200, the ramp of the first worked example. The filled
    // levels 125, 150 and 175 are not in the table, so the expected result is given in colours and
    // not in indices.
    const std::uint8_t indices[] = {1, 0, 0, 0, 2};
    std::copy(std::begin(indices), std::end(indices), indexed.row(0));
    const Repaired result = completeMissingPixels(indexed, {CompletionMethod::Simple, false});
    EXPECT_TRUE(sameBitmap(result.image, imageOf({{100, 125, 150, 175, 200}})));
}

}  // namespace
}  // namespace orlenta

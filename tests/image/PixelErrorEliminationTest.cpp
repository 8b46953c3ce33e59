#include "image/PixelErrorElimination.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <vector>

#include "image/TestImages.h"
#include "image/reference/PlainPixelErrorElimination.h"

namespace orlenta {
namespace {

using testing_support::colour;
using testing_support::imageOf;
using testing_support::pick;
using testing_support::randomImage;
using testing_support::sameBitmap;

::testing::Message describe(const Bitmap& image, const PixelErrorParams& p) {
    return ::testing::Message() << image.width() << "x" << image.height()
                                << " deviation=" << p.abweichung
                                << " mode=" << static_cast<int>(p.averaging)
                                << " radius=" << p.radius << " preview=" << p.preview;
}

void expectSameAsPlain(const Bitmap& image, const PixelErrorParams& params) {
    SCOPED_TRACE(describe(image, params));
    const Repaired fast = eliminatePixelErrors(image, params);
    const Repaired plain = plain::eliminatePixelErrors(image, params);
    EXPECT_TRUE(sameBitmap(fast.image, plain.image));
    EXPECT_EQ(fast.count, plain.count);
}

TEST(PixelErrorElimination, MatchesPlainRulesOnRandomImages) {
    std::mt19937 rng(20240611);
    const std::vector<int> deviations = {-5, 0, 1, 3, 10, 64, 128, 254, 255, 300};
    const std::vector<int> radii = {-3, 0, 1, 2, 3, 7, 45};
    for (int i = 0; i < 300; ++i) {
        const Bitmap image = randomImage(rng);
        for (const Averaging averaging :
             {Averaging::LeftRight, Averaging::FourNeighbours, Averaging::Radius}) {
            for (const bool preview : {false, true}) {
                expectSameAsPlain(image,
                                  {pick(rng, deviations), averaging, pick(rng, radii), preview});
            }
        }
    }
}

// Rows and columns longer than 2049 pixels; a band of squares more than 257
// rows high, whose column sums no longer fit 16 bits.
TEST(PixelErrorElimination, MatchesPlainRulesOnLongRowsAndColumns) {
    std::mt19937 rng(7);
    for (const auto& [w, h] : {std::pair{2100, 3}, std::pair{3, 2100}}) {
        const Bitmap image = randomImage(rng, w, h);
        expectSameAsPlain(image, {10, Averaging::FourNeighbours, 0, false});
        expectSameAsPlain(image, {10, Averaging::Radius, 2, false});
    }
    // Rows that end at or near the end of a flag word: in rows of whole
    // words, the word after a row's last is the next row's; one or two
    // pixels more, and the last word holds pairs that leave the row, or the
    // first pair of the next word is the row's last.
    for (const int w : {62, 63, 64, 65, 66, 127, 128, 129, 130}) {
        for (int i = 0; i < 3; ++i) {
            const Bitmap image = randomImage(rng, w, 12);
            expectSameAsPlain(image, {10, Averaging::LeftRight, 0, false});
            expectSameAsPlain(image, {10, Averaging::FourNeighbours, 0, false});
        }
    }
    expectSameAsPlain(randomImage(rng, 4, 300), {10, Averaging::Radius, 140, false});
}

// A smooth image with a few hot pixels, as most scans are: rows with no or
// few flags, squares and 16-pixel blocks that cross 64-pixel words, rows
// wide enough that a few squares are summed one by one, not by the band, and
// the radii just within and beyond the squares the band sums in groups.
TEST(PixelErrorElimination, MatchesPlainRulesOnSparseFlagsInWideRows) {
    std::mt19937 rng(31);
    for (const int w : {130, 200, 3000}) {
        Bitmap image(w, 70);
        const int slope = w > 1000 ? 16 : 4;  // stays below white
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < w; ++x) {
                image.setPixel(x, y, Graufarbe(static_cast<std::uint8_t>(60 + (x + y) / slope)));
            }
        }
        for (const int x : {0, 1, 15, 16, 17, 62, 63, 64, 65, 127, 128, w - 2, w - 1}) {
            image.setPixel(x, static_cast<int>(rng() % 70), Graufarbe(250));
        }
        for (int i = 0; i < 20; ++i) {
            image.setPixel(static_cast<int>(rng() % static_cast<unsigned>(w)),
                           static_cast<int>(rng() % 70),
                           Graufarbe(static_cast<std::uint8_t>(rng() % 10)));
        }
        for (const int radius : {1, 2, 7, 33, 45, 128, 129}) {
            expectSameAsPlain(image, {64, Averaging::Radius, radius, false});
        }
        expectSameAsPlain(image, {64, Averaging::LeftRight, 0, false});
        expectSameAsPlain(image, {64, Averaging::FourNeighbours, 0, true});
    }
}

// A step makes flags on both sides of it; at a word border of the flag bits
// the word after the step may have no differing pair of its own.
TEST(PixelErrorElimination, MatchesPlainRulesOnStepsAtWordBorders) {
    for (const int step : {62, 63, 64, 65, 66, 127, 128, 129}) {
        Bitmap image(200, 3);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                image.setPixel(x, y, Graufarbe(x < step ? 100 : 200));
            }
        }
        SCOPED_TRACE(::testing::Message() << "step at " << step);
        expectSameAsPlain(image, {64, Averaging::LeftRight, 0, true});
        expectSameAsPlain(image, {64, Averaging::Radius, 2, false});
    }
}

// Column sums of a band over 128 rows of bright pixels pass 2^15, which
// narrow signed sums would get wrong.
TEST(PixelErrorElimination, MatchesPlainRulesOnTallBrightBands) {
    std::mt19937 rng(5);
    Bitmap image(200, 150);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            image.setPixel(x, y, Graufarbe(static_cast<std::uint8_t>(228 + rng() % 8)));
        }
    }
    for (int i = 0; i < 30; ++i) {
        image.setPixel(static_cast<int>(rng() % 200), static_cast<int>(rng() % 150),
                       Graufarbe(static_cast<std::uint8_t>(rng() % 10)));
    }
    for (const int radius : {70, 100}) {
        expectSameAsPlain(image, {64, Averaging::Radius, radius, false});
    }
}

// With a radius this large the white outside outweighs everything: the mean
// is 255 - ceil(shortfall / count) with count near 2^64, so 254 unless every
// unflagged pixel is white.
TEST(PixelErrorElimination, HugeRadiusStaysExact) {
    std::mt19937 rng(99);
    for (int i = 0; i < 40; ++i) {
        const Bitmap image = randomImage(rng);
        const Repaired marked = eliminatePixelErrors(image, {10, Averaging::LeftRight, 0, true});
        const Repaired result =
            eliminatePixelErrors(image, {10, Averaging::Radius, INT_MAX, false});
        SCOPED_TRACE(::testing::Message() << image.width() << "x" << image.height());
        EXPECT_EQ(result.count, marked.count);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const bool flagged =
                    marked.image.pixel(x, y) == 0x00FF00u && image.pixel(x, y) != 0x00FF00u;
                EXPECT_EQ(result.image.pixel(x, y), flagged ? Graufarbe(254) : image.pixel(x, y));
            }
        }
    }
}

TEST(PixelErrorElimination, WorkedExamples) {
    struct Case {
        const char* what;
        std::vector<std::vector<std::uint32_t>> rows;
        PixelErrorParams params;
        std::vector<std::vector<std::uint32_t>> expected;
        int count;
    };
    const std::vector<std::uint32_t> flat(6, 100);
    std::vector<std::uint32_t> step(40, 200);
    std::fill_n(step.begin(), 18, 100);
    std::vector<std::uint32_t> stepMarked = step;
    stepMarked[17] = stepMarked[18] = colour(0x00FF00);
    const std::vector<std::uint32_t> spike = {100, 100, 250, 100, 100};
    const Case cases[] = {
        {"lone bright pixel, flagged by all three triples",
         {spike},
         {64, Averaging::LeftRight, 2, false},
         {{100, 100, 100, 100, 100}},
         1},
        {"bright pair: it and its outer neighbours are flagged; the pair keeps its value",
         {{100, 100, 250, 250, 100, 100}},
         {64, Averaging::LeftRight, 2, false},
         {{100, 100, 250, 250, 100, 100}},
         4},
        {"bright pair with rows above and below",
         {flat, {100, 100, 250, 250, 100, 100}, flat},
         {64, Averaging::FourNeighbours, 2, false},
         {flat, flat, flat},
         4},
        {"a step flags the pixel on either side",
         {step},
         {64, Averaging::LeftRight, 2, true},
         {stepMarked},
         2},
        {"left border averages with white",
         {{250, 100, 100}},
         {64, Averaging::LeftRight, 2, false},
         {{177, 100, 100}},
         1},
        {"right border averages with white",
         {{100, 100, 30}},
         {64, Averaging::LeftRight, 2, false},
         {{100, 100, 177}},
         1},
        {"top border averages with white",
         {spike, {100, 100, 100, 100, 100}},
         {64, Averaging::FourNeighbours, 2, false},
         {{100, 100, 138, 100, 100}, {100, 100, 100, 100, 100}},
         1},
        {"radius square reaches outside: 6 white, 2 of 100",
         {spike},
         {64, Averaging::Radius, 1, false},
         {{100, 100, 216, 100, 100}},
         1},
        {"huge radius stays exact",
         {spike},
         {64, Averaging::Radius, INT_MAX, false},
         {{100, 100, 254, 100, 100}},
         1},
        {"radius 0 writes the own value as gray",
         {{100, 100, colour(0x1020FA), 100, 100}},
         {64, Averaging::Radius, 0, false},
         {{100, 100, 250, 100, 100}},
         1},
        {"negative radius too",
         {{100, 100, colour(0x1020FA), 100, 100}},
         {64, Averaging::Radius, -4, false},
         {{100, 100, 250, 100, 100}},
         1},
        {"preview marks green",
         {spike},
         {64, Averaging::Radius, 3, true},
         {{100, 100, colour(0x00FF00), 100, 100}},
         1},
        {"narrower than a triple", {{0, 255}}, {0, Averaging::LeftRight, 2, false}, {{0, 255}}, 0},
        {"deviation 255 never differs",
         {{0, 255, 0}},
         {255, Averaging::LeftRight, 2, false},
         {{0, 255, 0}},
         0},
        {"negative deviation: all pairs differ",
         {spike},
         {-1, Averaging::LeftRight, 2, false},
         {spike},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Repaired result = eliminatePixelErrors(imageOf(c.rows), c.params);
        EXPECT_TRUE(sameBitmap(result.image, imageOf(c.expected)));
        EXPECT_EQ(result.count, c.count);
    }
}

TEST(PixelErrorElimination, LeavesItsInputAloneAndTakesPaletteImages) {
    Bitmap indexed(5, 1, PixelFormat::Indexed8);
    indexed.setColourTable({Graufarbe(100), Graufarbe(250)});
    indexed.row(0)[2] = 1;
    const Bitmap before = indexed;
    const Repaired result = eliminatePixelErrors(indexed, {64, Averaging::LeftRight, 2, false});
    EXPECT_EQ(indexed, before);
    EXPECT_TRUE(sameBitmap(result.image, imageOf({{100, 100, 100, 100, 100}})));
    EXPECT_EQ(result.count, 1);
}

}  // namespace
}  // namespace orlenta

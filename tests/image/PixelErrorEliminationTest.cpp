#include "image/PixelErrorElimination.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "image/DepthInvariant.h"
#include "image/EveryTarget.h"
#include "image/TestImages.h"
#include "image/reference/PlainPixelErrorElimination.h"

namespace orlenta {
namespace {

using testing_support::colour;
using testing_support::forEveryTarget;
using testing_support::imageOf;
using testing_support::pick;
using testing_support::randomImage;
using testing_support::sameBitmap;

::testing::Message describe(const Bitmap& image, const PixelErrorParams& p) {
    const char* formats[] = {"Bgr24", "Indexed8", "Gray8", "Gray16"};
    return ::testing::Message() << image.width() << "x" << image.height() << " "
                                << formats[static_cast<int>(image.format())] << " white "
                                << image.whiteLevel() << " deviation=" << p.abweichung
                                << " mode=" << static_cast<int>(p.averaging)
                                << " radius=" << p.radius << " preview=" << p.preview;
}

// Gray frames compare sample by sample: pixel() gives only the 8-bit reduction.
::testing::AssertionResult sameFrame(const Bitmap& actual, const Bitmap& expected) {
    if (!actual.isGray() || !expected.isGray()) return sameBitmap(actual, expected);
    if (actual.width() != expected.width() || actual.height() != expected.height() ||
        actual.format() != expected.format() || actual.whiteLevel() != expected.whiteLevel()) {
        return ::testing::AssertionFailure() << "size, format or white level differs";
    }
    for (int y = 0; y < actual.height(); ++y) {
        for (int x = 0; x < actual.width(); ++x) {
            if (actual.gray(x, y) != expected.gray(x, y)) {
                return ::testing::AssertionFailure()
                       << "sample (" << x << "," << y << ") is " << actual.gray(x, y)
                       << " instead of " << expected.gray(x, y);
            }
        }
    }
    return ::testing::AssertionSuccess();
}

// Under every instruction set the vector code has.
void expectSameAsPlain(const Bitmap& image, const PixelErrorParams& params) {
    SCOPED_TRACE(describe(image, params));
    const Repaired plain = plain::eliminatePixelErrors(image, params);
    forEveryTarget([&] {
        const Repaired fast = eliminatePixelErrors(image, params);
        EXPECT_TRUE(sameFrame(fast.image, plain.image));
        EXPECT_EQ(fast.count, plain.count);
    });
}

// A gray frame of the format and white level with the structure of picture:
// each sample its red byte on the frame's scale, deep frames with noise
// below the 8-bit steps.
Bitmap grayFrameOf(const Bitmap& picture, PixelFormat format, int white, std::mt19937& rng) {
    Bitmap frame(picture.width(), picture.height(), format);
    frame.setWhiteLevel(white);
    const int step = std::max(1, white / 255);
    for (int y = 0; y < frame.height(); ++y) {
        for (int x = 0; x < frame.width(); ++x) {
            const int v = redOf(picture.pixel(x, y)) * white / 255;
            frame.setGray(x, y, std::min(white, v + static_cast<int>(rng() % step)));
        }
    }
    return frame;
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

// The white level takes the place of 255: outside reads, the deviations
// that flag nothing, the means; samples of 16 bits take other vector lanes.
TEST(PixelErrorElimination, MatchesPlainRulesOnGrayFrames) {
    std::mt19937 rng(4711);
    const std::vector<std::pair<PixelFormat, int>> kinds = {{PixelFormat::Gray8, 255},
                                                            {PixelFormat::Gray8, 100},
                                                            {PixelFormat::Gray16, 65535},
                                                            {PixelFormat::Gray16, 4095},
                                                            {PixelFormat::Gray16, 1023}};
    const std::vector<int> radii = {-3, 0, 1, 2, 3, 7, 45};
    const std::vector<int> widths = {1, 2, 3, 4, 15, 16, 17, 31, 33, 63, 64, 65, 66, 129};
    for (int i = 0; i < 200; ++i) {
        const auto& [format, white] = pick(rng, kinds);
        const int width = i % 2 == 0 ? pick(rng, widths) : static_cast<int>(1 + rng() % 40);
        const Bitmap frame = grayFrameOf(randomImage(rng, width, static_cast<int>(1 + rng() % 30)),
                                         format, white, rng);
        const std::vector<int> deviations = {-5,        0,         1,     white / 80, white / 25,
                                             white / 4, white - 1, white, white + 1,  70000};
        for (const Averaging averaging :
             {Averaging::LeftRight, Averaging::FourNeighbours, Averaging::Radius}) {
            for (const bool preview : {false, true}) {
                expectSameAsPlain(frame,
                                  {pick(rng, deviations), averaging, pick(rng, radii), preview});
            }
        }
    }
}

// A band of 1001 rows of 16-bit sums passes what 32-bit lanes hold over a
// whole square, so the squares' columns are summed in chunks.
TEST(PixelErrorElimination, MatchesPlainRulesOnDeepTallSquares) {
    std::mt19937 rng(8);
    Bitmap frame(1100, 1001, PixelFormat::Gray16);
    for (int y = 0; y < frame.height(); ++y) {
        for (int x = 0; x < frame.width(); ++x)
            frame.setGray(x, y, 60000 + static_cast<int>(rng() % 64));
    }
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{550, 500}, std::pair{1099, 1000},
                               std::pair{700, 3}, std::pair{701, 3}}) {
        frame.setGray(x, y, 100);
    }
    expectSameAsPlain(frame, {2000, Averaging::Radius, 500, false});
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

// Bands of more rows than 32-bit column sums of 16-bit samples hold; the
// square reaches far outside. One flag in a flat frame: the mean is
// (v U + W O) div (U + O), U the other pixels, O the positions outside.
TEST(PixelErrorElimination, DeepBandsBeyondThirtyTwoBitsStayExact) {
    constexpr int kWidth = 3;
    constexpr int kHeight = 70000;
    constexpr std::uint64_t kWhite = 65535;
    constexpr std::uint64_t kFlat = 1000;
    Bitmap frame(kWidth, kHeight, PixelFormat::Gray16);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x)
            frame.setGray(x, y, static_cast<int>(kFlat));
    }
    frame.setGray(1, 35000, 60000);
    for (const int radius : {40000, INT_MAX}) {
        SCOPED_TRACE(::testing::Message() << "radius " << radius);
        __extension__ using Wide = unsigned __int128;
        const Wide side = 2 * static_cast<Wide>(radius) + 1;
        const Wide others = Wide{kWidth} * kHeight - 1;
        const Wide outside = side * side - others - 1;
        const auto mean =
            static_cast<int>((kFlat * others + kWhite * outside) / (others + outside));
        forEveryTarget([&] {
            const Repaired result =
                eliminatePixelErrors(frame, {1000, Averaging::Radius, radius, false});
            EXPECT_EQ(result.count, 1);
            EXPECT_EQ(result.image.gray(1, 35000), mean);
            EXPECT_EQ(result.image.gray(0, 35000), static_cast<int>(kFlat));
        });
    }
}

// The worked examples of 8-bit pictures on a frame of white level 4095.
TEST(PixelErrorElimination, WorkedExamplesOnADeepFrame) {
    struct Case {
        const char* what;
        std::vector<int> row;
        PixelErrorParams params;
        std::vector<int> expected;
        int count;
    };
    const std::vector<int> spike = {1000, 1000, 4000, 1000, 1000};
    const Case cases[] = {
        {"lone bright pixel",
         spike,
         {1024, Averaging::LeftRight, 2, false},
         {1000, 1000, 1000, 1000, 1000},
         1},
        {"left border averages with the white level",
         {4000, 1000, 1000},
         {1024, Averaging::LeftRight, 2, false},
         {(4095 + 1000) / 2, 1000, 1000},
         1},
        {"top and bottom borders too",
         spike,
         {1024, Averaging::FourNeighbours, 2, false},
         {1000, 1000, (2 * 1000 + 2 * 4095) / 4, 1000, 1000},
         1},
        {"radius square reaching outside: 6 white, 2 of 1000",
         spike,
         {1024, Averaging::Radius, 1, false},
         {1000, 1000, (6 * 4095 + 2000) / 8, 1000, 1000},
         1},
        {"huge radius stays exact",
         spike,
         {1024, Averaging::Radius, INT_MAX, false},
         {1000, 1000, 4094, 1000, 1000},
         1},
        {"radius 0 keeps the own value", spike, {1024, Averaging::Radius, 0, false}, spike, 1},
        {"deviation of the white level never differs",
         {0, 4095, 0},
         {4095, Averaging::LeftRight, 2, false},
         {0, 4095, 0},
         0},
        {"just below it does",
         {0, 4095, 0},
         {4094, Averaging::LeftRight, 2, false},
         {0, (0 + 0) / 2, 0},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bitmap frame(static_cast<int>(c.row.size()), 1, PixelFormat::Gray16);
        frame.setWhiteLevel(4095);
        for (int x = 0; x < frame.width(); ++x)
            frame.setGray(x, 0, c.row[static_cast<std::size_t>(x)]);
        forEveryTarget([&] {
            const Repaired result = eliminatePixelErrors(frame, c.params);
            ASSERT_EQ(result.image.format(), PixelFormat::Gray16);
            EXPECT_EQ(result.image.whiteLevel(), 4095);
            for (int x = 0; x < frame.width(); ++x)
                EXPECT_EQ(result.image.gray(x, 0), c.expected[static_cast<std::size_t>(x)])
                    << "at " << x;
            EXPECT_EQ(result.count, c.count);
        });
    }
}

// A gray frame stays one sample a pixel unless preview marks make it colour:
// then the unmarked pixels show the frame's 8-bit reduction.
TEST(PixelErrorElimination, PreviewMarksTurnAGrayFrameIntoColour) {
    Bitmap frame(5, 1, PixelFormat::Gray16);
    for (int x = 0; x < 5; ++x)
        frame.setGray(x, 0, x == 2 ? 65535 : 257 * 100);
    const Repaired marked = eliminatePixelErrors(frame, {64 * 257, Averaging::LeftRight, 2, true});
    EXPECT_EQ(marked.count, 1);
    EXPECT_TRUE(sameBitmap(marked.image, imageOf({{100, 100, colour(0x00FF00), 100, 100}})));
    const Repaired none = eliminatePixelErrors(frame, {65535, Averaging::LeftRight, 2, true});
    EXPECT_EQ(none.count, 0);
    EXPECT_EQ(none.image.format(), PixelFormat::Gray16);
}

// A 16-bit frame 257 times an 8-bit one, with the deviation 257 times too,
// flags the same pixels and gives means within 257 of 257 times the 8-bit ones.
TEST(PixelErrorElimination, KeepsTheDepthInvariant) {
    const std::vector<PixelErrorParams> corners = {
        {64, Averaging::LeftRight, 2, false},      {10, Averaging::FourNeighbours, 2, false},
        {64, Averaging::Radius, 2, false},         {30, Averaging::Radius, 50, false},
        {0, Averaging::Radius, 1, false},          {64, Averaging::Radius, 0, false},
        {200, Averaging::FourNeighbours, 2, false}};
    std::mt19937 rng(257);
    std::vector<Bitmap> frames = {testing_support::grayScene(300, 200, 1),
                                  testing_support::grayScene(67, 400, 2)};
    for (int i = 0; i < 3; ++i) {
        Bitmap noise(130, 90, PixelFormat::Gray8);
        for (int y = 0; y < noise.height(); ++y) {
            for (int x = 0; x < noise.width(); ++x)
                noise.setGray(x, y, static_cast<int>(rng() % 256));
        }
        frames.push_back(noise);
    }
    for (const Bitmap& frame : frames) {
        for (const PixelErrorParams& params : corners) {
            SCOPED_TRACE(describe(frame, params));
            testing_support::expectDepthInvariant(frame, [&](const Bitmap& f, int scale) {
                PixelErrorParams scaled = params;
                scaled.abweichung *= scale;
                return eliminatePixelErrors(f, scaled);
            });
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

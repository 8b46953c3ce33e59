/*
 * Tests the repair that replaces rows holding a long run of nearly black or nearly white pixels by
 * a blend of the intact rows above and below. eliminateLineErrors takes an image and
 * LineErrorParams and returns a Repaired, the new image together with the number of rows
 * rewritten. Two tables give exact rows worked out by hand, for 8-bit pictures and for gray frames
 * of other white levels, and the preview tests check the red marking. The random and long-run
 * tests compare the result with reference::eliminateLineErrors, and the depth test scales the
 * brightness setting along with the samples.
 */
#include "image/LineErrorElimination.h"

#include <gtest/gtest.h>

#include <string>

#include "image/DepthInvariant.h"
#include "image/reference/GrayFrameCases.h"
#include "image/reference/GrayRows.h"
#include "image/reference/RandomImages.h"
#include "image/reference/ReferenceOperations.h"

namespace orlenta {
namespace {

using reference::grayFrame;
using reference::grayFrameOf;
using reference::GrayRows;
using reference::imageOf;
using reference::row;
using reference::rowsOf;
using reference::sameFrame;
using reference::scaledGray;

// A row is blank when more than maxpixels consecutive positions are extreme, that is below
// abweichung or above 255 - abweichung. Dark and bright ones count in the same run, and the
// position past the right edge counts as white. In a run of n blank rows, row k becomes above +
// (below - above) * k / n, with the change cut towards zero. From 20 to 100 over four rows that
// gives 40, 60, 80, 100.
TEST(LineErrorElimination, RebuildsRunsOfBlankRows) {
    struct Case {
        std::string what;
        LineErrorParams settings;
        GrayRows before;
        GrayRows after;
        // Counts rows rewritten, not rows found blank: a run that reaches the bottom has no row
        // below to blend towards and adds 0.
        int count;
    };
    const LineErrorParams narrow{2, 10};  // three extreme positions make a row blank
    // In the case of thirds, 90 - 30 = 60 times 1/3 would be 20, but a double holds 1/3 slightly
    // too small, so the exact product falls just short, is cut to 19 and gives 49. Ordinary double
    // multiplication would round it back up to 20. For the run at the top the row above counts as
    // 255: (100 - 255) / 2 = -77.5 is cut to -77 and gives 178.
    const Case cases[] = {
        {"single blank row copies the row below",
         narrow,
         {row(3, 50), row(3, 0), row(3, 70)},
         {row(3, 50), row(3, 70), row(3, 70)},
         1},
        {"weights 1/4 .. 1 step from above to below",
         narrow,
         {row(3, 50), row(3, 50), row(3, 50), row(3, 20), row(3, 0), row(3, 255), row(3, 3),
          row(3, 250), row(3, 100)},
         {row(3, 50), row(3, 50), row(3, 50), row(3, 20), row(3, 40), row(3, 60), row(3, 80),
          row(3, 100), row(3, 100)},
         4},
        {"thirds truncate to one less: exact products just below 20 and 40",
         narrow,
         {row(3, 30), row(3, 0), row(3, 0), row(3, 0), row(3, 90)},
         {row(3, 30), row(3, 49), row(3, 69), row(3, 90), row(3, 90)},
         3},
        // The second column breaks the runs of the rows around the blank ones.
        {"0 to 255 over three rows",
         LineErrorParams{1, 10},
         {{0, 128}, {0, 0}, {0, 0}, {0, 0}, {255, 128}},
         {{0, 128}, {84, 128}, {169, 128}, {255, 128}, {255, 128}},
         3},
        {"a run from the top starts at white",
         narrow,
         {row(3, 0), row(3, 0), row(3, 100)},
         {row(3, 178), row(3, 100), row(3, 100)},
         2},
        {"a run reaching the bottom stays",
         narrow,
         {row(3, 60), row(3, 255), row(3, 0)},
         {row(3, 60), row(3, 255), row(3, 0)},
         0},
        {"only blank rows: nothing changes",
         narrow,
         {row(3, 0), row(3, 5)},
         {row(3, 0), row(3, 5)},
         0},
        {"two runs share the intact row between them",
         narrow,
         {row(2, 10), row(2, 0), row(2, 40), row(2, 255), row(2, 255), row(2, 80)},
         {row(2, 10), row(2, 40), row(2, 40), row(2, 60), row(2, 80), row(2, 80)},
         3},
        {"the position past the edge extends a run at the right border",
         narrow,
         {row(4, 90), {90, 90, 0, 0}, row(4, 30)},
         {row(4, 90), row(4, 30), row(4, 30)},
         1},
        {"a run not at the border needs one more pixel",
         narrow,
         {row(5, 90), {90, 0, 0, 90, 90}, row(5, 30)},
         {row(5, 90), {90, 0, 0, 90, 90}, row(5, 30)},
         0},
        {"10 and 245 are not extreme with abweichung 10, 9 and 246 are",
         narrow,
         {row(5, 90), {0, 0, 10, 0, 90}, {0, 0, 245, 0, 90}, {0, 9, 246, 255, 90}, row(5, 30)},
         {row(5, 90), {0, 0, 10, 0, 90}, {0, 0, 245, 0, 90}, row(5, 30), row(5, 30)},
         1},
        {"abweichung 0: no row is blank",
         LineErrorParams{0, 0},
         {row(3, 90), row(3, 0), row(3, 30)},
         {row(3, 90), row(3, 0), row(3, 30)},
         0},
        {"maxpixels below 0: every row is blank, the last one has nothing below",
         LineErrorParams{-1, 10},
         {row(3, 90), row(3, 100), row(3, 30)},
         {row(3, 90), row(3, 100), row(3, 30)},
         0},
        {"abweichung 128: every pixel is extreme",
         LineErrorParams{3, 128},
         {row(3, 128), row(3, 128)},
         {row(3, 128), row(3, 128)},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Repaired result = eliminateLineErrors(imageOf(c.before), c.settings);
        EXPECT_EQ(rowsOf(result.image), c.after);
        EXPECT_EQ(result.count, c.count);
    }
}

// In a gray frame white is W: the limit of extreme grays, the position past
// the edge and the row above the image; differences of 16 bits keep the
// exact product.
TEST(LineErrorElimination, GrayFrames) {
    struct Case {
        std::string what;
        int white;
        LineErrorParams settings;
        GrayRows before;
        GrayRows after;
        int count;
    };
    // In the first case a limit of 3 asks for four positions. Row 1 has three samples of 3996,
    // above 4095 - 100 = 3995, and the position past the edge makes four. Row 2 starts with 3995,
    // reaches only three and stays, so row 1 can copy it. In the second case (100 - 1023) / 2 =
    // -461.5 is cut to -461, which gives 562.
    const Case cases[] = {
        {"W - abweichung is not extreme, one more is; past the edge reads W",
         4095,
         {3, 100},
         {row(3, 2000), row(3, 3996), {3995, 3996, 3996}},
         {row(3, 2000), {3995, 3996, 3996}, {3995, 3996, 3996}},
         1},
        {"a run from the top starts at W",
         1023,
         {2, 10},
         {row(3, 0), row(3, 0), row(3, 100)},
         {row(3, 562), row(3, 100), row(3, 100)},
         2},
        {"thirds in 16 bits: the exact products lie just below 5140 and 10280",
         65535,
         {2, 2570},
         {row(3, 7710), row(3, 0), row(3, 0), row(3, 0), row(3, 23130)},
         {row(3, 7710), row(3, 12849), row(3, 17989), row(3, 23130), row(3, 23130)},
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Repaired result = eliminateLineErrors(grayFrame(c.white, c.before), c.settings);
        EXPECT_TRUE(sameFrame(result.image, grayFrame(c.white, c.after)));
        EXPECT_EQ(result.count, c.count);
    }
}

TEST(LineErrorElimination, PreviewOfAGrayFrameIsColour) {
    const Repaired result = eliminateLineErrors(
        grayFrame(4095, {row(2, 2000), row(2, 0), row(2, 3000)}), {1, 100, true});
    EXPECT_EQ(result.count, 1);
    // Red has no gray sample, so the preview of a gray frame has to change format. The intact rows
    // are shown in 8 bits: 2000 * 255 / 4095 = 124.54 becomes 125, and 3000 becomes 187.
    ASSERT_EQ(result.image.format(), PixelFormat::Bgr24);
    EXPECT_EQ(result.image.pixel(1, 0), Graufarbe(125));
    EXPECT_EQ(result.image.pixel(1, 1), 0x0000FFu);
    EXPECT_EQ(result.image.pixel(1, 2), Graufarbe(187));
}

// The default limit is 800. A row of 800 zeros makes a run of 801 with the position past the edge,
// just over it; 799 zeros make 800, which is still allowed, so that row stays.
TEST(LineErrorElimination, DefaultLimitNeedsARowWiderThan799) {
    for (const auto& [width, blank] : {std::pair{800, true}, std::pair{799, false}}) {
        SCOPED_TRACE(width);
        const Repaired result =
            eliminateLineErrors(imageOf({row(width, 100), row(width, 0), row(width, 60)}), {});
        EXPECT_EQ(result.count, blank ? 1 : 0);
        EXPECT_EQ(result.image.gray(width - 1, 1), blank ? 60 : 0);
    }
}

TEST(LineErrorElimination, PreviewMarksRewrittenRowsRedAndCountsThem) {
    // Row 4 is blank as well but has nothing below it, so it is neither marked nor counted.
    Bitmap before = imageOf({row(2, 100), row(2, 0), row(2, 0), row(2, 60), row(2, 0)});
    // Puts a coloured pixel into a blank row to show that the mark covers the whole row. The row
    // stays blank, because the zero beside this pixel and the position past the edge make a run of
    // 2, over the limit of 1.
    before.setPixel(0, 1, rgbColour(3, 200, 7));
    const Repaired result = eliminateLineErrors(before, {1, 10, true});
    EXPECT_EQ(result.count, 2);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 2; ++x) {
            const bool marked = y == 1 || y == 2;
            EXPECT_EQ(result.image.pixel(x, y), marked ? 0x0000FFu : before.pixel(x, y))
                << x << "," << y;
        }
    }
}

TEST(LineErrorElimination, MatchesThePixelByPixelVersion) {
    // A long double no wider than double would round products such as 60 * 1/3 up to the whole
    // number before they are cut, so a comparison there would prove nothing.
    if (!reference::kHasExtendedPrecision) GTEST_SKIP() << "the reference needs 80-bit long double";
    using reference::kIntMax;
    using reference::kIntMin;
    reference::RandomImages random(2024);
    for (int i = 0; i < 3000; ++i) {
        const Bitmap image = random.image();
        const int width = image.width();
        // Many limits lie within a few pixels of the width, where one more or less decides whether
        // a row is blank. kIntMin and kIntMax try the arithmetic for overflow: 255 - kIntMin, for
        // one, does not fit an int.
        LineErrorParams settings{
            random.chance(50) ? width - random.between(-2, 3)
                              : random.pick({kIntMin, -5, -1, 0, 1, 2, 3, 5, 10, 20, 800, kIntMax}),
            random.pick(
                {kIntMin, -3, 0, 1, 6, 10, 13, 100, 127, 128, 200, 255, 256, 300, kIntMax})};
        const bool preview = random.chance(20);
        settings.preview = preview;
        SCOPED_TRACE(testing::Message() << "case " << i << ": " << width << "x" << image.height()
                                        << " maxpixels " << settings.maxpixels << " abweichung "
                                        << settings.abweichung << " preview " << preview);
        const Repaired fast = eliminateLineErrors(image, settings);
        const Repaired slow = reference::eliminateLineErrors(image, settings);
        ASSERT_EQ(fast.count, slow.count);
        ASSERT_TRUE(fast.image == slow.image);
    }
}

// The random rows carried to every white level, abweichung scaled with them.
TEST(LineErrorElimination, GrayFramesMatchThePixelByPixelVersion) {
    if (!reference::kHasExtendedPrecision) GTEST_SKIP() << "the reference needs 80-bit long double";
    using reference::kIntMax;
    using reference::kIntMin;
    reference::RandomImages random(2025);
    std::mt19937 rng(6);
    for (int i = 0; i < 2500; ++i) {
        // The white levels are taken in turn, so the cases spread evenly over them.
        const int white =
            reference::kWhiteLevels[static_cast<std::size_t>(i) % reference::kWhiteLevels.size()];
        const Bitmap image = grayFrameOf(random.image(), white, rng);
        const int width = image.width();
        const LineErrorParams settings{
            random.chance(50) ? width - random.between(-2, 3)
                              : random.pick({kIntMin, -1, 0, 1, 2, 3, 5, 20, 800, kIntMax}),
            scaledGray(
                random.pick({kIntMin, -3, 0, 1, 6, 10, 13, 127, 128, 200, 255, 256, kIntMax}),
                white),
            random.chance(20)};
        SCOPED_TRACE(testing::Message()
                     << "case " << i << ": " << width << "x" << image.height() << " W " << white
                     << " maxpixels " << settings.maxpixels << " abweichung " << settings.abweichung
                     << " preview " << settings.preview);
        const Repaired fast = eliminateLineErrors(image, settings);
        const Repaired slow = reference::eliminateLineErrors(image, settings);
        ASSERT_EQ(fast.count, slow.count);
        ASSERT_TRUE(sameFrame(fast.image, slow.image));
    }
}

TEST(LineErrorElimination, KeepsTheDepthInvariant) {
    const Bitmap scene = testing_support::grayScene(301, 203, 7);
    struct Case {
        int maxpixels;
        int abweichung;
    };
    // The scene is 301 pixels wide, so a run has at most 302 positions. A limit of 300 leaves only
    // rows that are extreme almost throughout, and a limit of 800 cannot be exceeded, so no row
    // may change there.
    for (const Case c : {Case{150, 10}, Case{300, 1}, Case{10, 50}, Case{800, 10}}) {
        SCOPED_TRACE(testing::Message() << c.maxpixels << " " << c.abweichung);
        // abweichung is a brightness and grows with the samples; maxpixels counts positions and
        // stays the same at each depth.
        testing_support::expectDepthInvariant(scene, [c](const Bitmap& f, int scale) {
            return eliminateLineErrors(f, {c.maxpixels, c.abweichung * scale});
        });
    }
}

TEST(LineErrorElimination, LongRunMatchesThePixelByPixelVersion) {
    if (!reference::kHasExtendedPrecision) GTEST_SKIP() << "the reference needs 80-bit long double";
    // 2051 rows: the first run length where some weights are rounded twice.
    reference::RandomImages random(5);
    // Rows 1 to 2051 hold grays up to 5, below the abweichung of 10, and form one blank run. The
    // loop then gives the first and the last row grays from 20 to 240, so that the run has an
    // intact row at both ends.
    Bitmap image = random.grayImage(3, 2053, 0, 5);
    for (int x = 0; x < 3; ++x) {
        image.setPixel(x, 0, Graufarbe(static_cast<std::uint8_t>(random.between(20, 60))));
        image.setPixel(x, 2052, Graufarbe(static_cast<std::uint8_t>(random.between(100, 240))));
    }
    const Repaired fast = eliminateLineErrors(image, {2, 10});
    EXPECT_EQ(fast.count, 2051);
    EXPECT_TRUE(fast.image == reference::eliminateLineErrors(image, {2, 10}).image);
}

}  // namespace
}  // namespace orlenta

/*
 * Tests masks that mark the dark or pure red pixels of a reference picture, and the removal of
 * marked pixels from an image by copying a neighbour. checkAgainstPlainRules carries a mask
 * through build, growth and removal in several forms and compares them with the simple versions in
 * plain; the random, wide and lone-mark tests feed it. The tables further down pin the rules for
 * marking, growing and removing to small pictures. Where forEveryTarget repeats a random test, the
 * generator is seeded inside the repeated part, so each target gets the same pictures.
 */
#include "image/Mask.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "image/DepthInvariant.h"
#include "image/EveryTarget.h"
#include "image/TestImages.h"
#include "image/reference/GrayFrameCases.h"
#include "image/reference/PlainMask.h"

namespace orlenta {
namespace {

using reference::grayFrame;
using reference::grayFrameOf;
using reference::sameFrame;
using testing_support::colour;
using testing_support::forEveryTarget;
using testing_support::imageOf;
using testing_support::maskOf;
using testing_support::pick;
using testing_support::randomImage;
using testing_support::sameBitmap;

// Goes through colour because the bare number 0x0000FF is 255, which stands for white in the lists
// given to imageOf.
constexpr std::uint32_t kRed = colour(0x0000FF);

// Builds the mask, grows it presses times and removes it, each stage compared
// with the plain rules. The dialog's mask is compared after each press or,
// as a grown mask's picture takes its new marks only when asked for, after
// removal; the tool's marks alone must match it all along, and so must a
// mask whose picture is made only when first asked for (after the presses,
// unless each press is looked at).
void checkAgainstPlainRules(const Bitmap& image, const Bitmap& reference, int comparison,
                            int presses, bool lookAtEachPress) {
    Mask fast = buildMask(reference, comparison);
    // Its picture is first asked for either at the first press that is looked at or after the
    // loop, so late painting is tried at both moments. Up to then ask it only for marks() and
    // isEmpty(); an earlier call of picture() would defeat the check.
    Mask unpainted = buildUnpaintedMask(reference, comparison);
    MaskMarks marksOnly = findMarks(reference, comparison);
    Bitmap plain = plain::buildMask(reference, comparison);
    // This request comes before any growth, so later ones have to add the new marks to a picture
    // that exists already.
    ASSERT_TRUE(sameBitmap(fast.picture(), plain));
    ASSERT_TRUE(marksOnly == fast.marks());
    ASSERT_TRUE(marksOnly == unpainted.marks());
    ASSERT_EQ(unpainted.isEmpty(), fast.isEmpty());
    for (int press = 0; press < presses; ++press) {
        growMask(fast);
        growMask(unpainted);
        marksOnly = grown(marksOnly);
        plain::growMask(plain);
        if (lookAtEachPress) {
            ASSERT_TRUE(sameBitmap(fast.picture(), plain));
            ASSERT_TRUE(sameBitmap(unpainted.picture(), plain));
        }
    }
    EXPECT_TRUE(marksOnly == unpainted.marks());
    EXPECT_TRUE(sameBitmap(unpainted.picture(), plain));
    // Keep this before the next request for fast's picture: after presses that were not looked at,
    // removal then has to work from marks that the picture does not show yet.
    const Repaired fastRemoved = removeMask(image, fast);
    const Repaired plainRemoved = plain::removeMask(image, plain);
    EXPECT_TRUE(sameFrame(fastRemoved.image, plainRemoved.image));
    EXPECT_EQ(fastRemoved.count, plainRemoved.count);
    EXPECT_TRUE(sameBitmap(fast.picture(), plain));
    EXPECT_TRUE(marksOnly == fast.marks());
    // Red pixels and marks must be the same set: a mark is painted pure red, and a pixel that is
    // pure red in the reference is a mark from the start.
    EXPECT_TRUE(redPixels(fast.picture()) == fast.marks());
}

// Build, grow and remove from references of the same, a smaller, a larger and
// no size, each stage compared with the plain rules.
TEST(Mask, MatchesPlainRulesOnRandomImages) {
    forEveryTarget([] {
        std::mt19937 rng(1234);
        const std::vector<int> comparisons = {-10, 0, 1, 5, 32, 128, 255, 256, 1000};
        for (int i = 0; i < 400; ++i) {
            const Bitmap image = randomImage(rng);
            Bitmap reference = image;
            // Remainder 0 keeps the image as its own reference; remainder 3 alternates between a
            // bitmap of no size and a random one.
            switch (i % 4) {
                case 1:
                    reference = randomImage(rng, image.width(), image.height());
                    break;
                case 2:
                    reference = randomImage(rng);
                    break;
                case 3:
                    reference = i % 8 == 3 ? Bitmap() : randomImage(rng);
                    break;
                default:
                    break;
            }
            const int comparison = pick(rng, comparisons);
            SCOPED_TRACE(::testing::Message()
                         << image.width() << "x" << image.height() << " reference "
                         << reference.width() << "x" << reference.height() << " comparison "
                         << comparison);

            // An ASSERT inside the helper only returns from the helper; this wrapper ends the loop
            // as well. The presses run through 0, 1 and 2.
            ASSERT_NO_FATAL_FAILURE(
                checkAgainstPlainRules(image, reference, comparison, i % 3, i % 2 == 0));
        }
    });
}

// The same with gray frames of every white level as images and references,
// the comparison value on the reference's scale.
TEST(Mask, MatchesPlainRulesOnGrayFrames) {
    forEveryTarget([] {
        std::mt19937 rng(4321);
        const std::vector<int> comparisons = {-10, 0, 1, 5, 32, 128, 255, 256, 1000};
        for (int i = 0; i < 300; ++i) {
            const int white = pick(rng, reference::kWhiteLevels);
            const Bitmap picture = randomImage(rng);
            const Bitmap image = i % 4 == 3 ? picture : grayFrameOf(picture, white, rng);
            // On two turns of three the reference is another picture, and on odd i it is one
            // column wider, so the mask and the image need not have the same size.
            const Bitmap reference =
                i % 3 == 0
                    ? grayFrameOf(picture, white, rng)
                    : grayFrameOf(randomImage(rng, picture.width() + i % 2, picture.height()),
                                  white, rng);
            const int comparison = reference::scaledGray(pick(rng, comparisons), white);
            SCOPED_TRACE(::testing::Message() << image.width() << "x" << image.height() << " W "
                                              << white << " comparison " << comparison);
            ASSERT_NO_FATAL_FAILURE(
                checkAgainstPlainRules(image, reference, comparison, i % 3, i % 2 == 0));
        }
    });
}

// Rows of more than 64 pixels: marks are found a vector and a word of 64
// pixels at a time, and growth and removal look across those boundaries.
TEST(Mask, MatchesPlainRulesOnWideImages) {
    forEveryTarget([] {
        std::mt19937 rng(99);
        // These are one below, at and one above 16, 64 and 128, so rows end just before, on and
        // just after a boundary; 200 ends inside a word.
        const std::vector<int> widths = {15, 16, 17, 63, 64, 65, 127, 128, 129, 200};
        for (int i = 0; i < 120; ++i) {
            const int width = pick(rng, widths);
            const int height = std::uniform_int_distribution(1, 6)(rng);
            const Bitmap image = randomImage(rng, width, height);
            const int referenceWidth = i % 3 == 0 ? width : pick(rng, widths);
            const Bitmap reference =
                i % 3 == 0 ? image : randomImage(rng, referenceWidth, height + i % 2);
            const int comparison = pick(rng, std::vector<int>{1, 32, 128, 255});
            SCOPED_TRACE(::testing::Message()
                         << width << "x" << height << " reference " << reference.width() << "x"
                         << reference.height() << " comparison " << comparison);

            ASSERT_NO_FATAL_FAILURE(
                checkAgainstPlainRules(image, reference, comparison, i % 3, i % 2 == 0));
        }
    });
}

// Marks are found a vector at a time: a lone dark or red pixel at any place
// of a word must be found, in colour and in gray frames.
TEST(Mask, FindsALoneMarkAnywhereInARow) {
    constexpr int kWidth = 200;
    forEveryTarget([] {
        // Gray 16 is dark enough for 32. Pure red is a mark by its colour alone, which comparison
        // 0 shows, since no gray lies below 0.
        for (const auto& [lone, comparison] :
             {std::pair{colour(0x101010), 32}, std::pair{kRed, 32}, std::pair{kRed, 0}}) {
            // These are first and last places of blocks of 16 and 64 pixels, and both ends of the
            // row.
            for (const int at : {0, 15, 16, 47, 48, 63, 64, 127, 128, 191, 192, 199}) {
                SCOPED_TRACE(::testing::Message()
                             << "colour " << lone << " comparison " << comparison << " at " << at);
                std::vector<std::vector<std::uint32_t>> rows(
                    3, std::vector<std::uint32_t>(kWidth, 100));
                rows[1][static_cast<std::size_t>(at)] = lone;
                const Bitmap image = imageOf(rows);
                ASSERT_NO_FATAL_FAILURE(checkAgainstPlainRules(image, image, comparison, 1, true));
                std::vector<std::vector<int>> samples(3, std::vector<int>(kWidth, 2000));
                // 1999 lies one below the comparison value while the samples around it equal it,
                // so only a strict comparison on the frame's own scale finds exactly one mark.
                samples[1][static_cast<std::size_t>(at)] = 1999;
                const Bitmap frame = grayFrame(4095, samples);
                ASSERT_NO_FATAL_FAILURE(checkAgainstPlainRules(frame, frame, 2000, 1, true));
            }
        }
    });
}

TEST(Mask, BuildMarksGrayBelowTheComparisonValue) {
    const Bitmap reference = imageOf({{0, 31, 32, 255, kRed, colour(0x10101F)}});
    struct Case {
        int comparison;
        std::vector<std::uint32_t> expected;
    };
    // Below means strictly below: 32 marks gray 31 and leaves 32. At 0 or less no gray qualifies,
    // and at 256 even white does. The channels of 0x10101F are at most 31, so its gray is under 32
    // and it is marked there; while unmarked it keeps its own colour.
    const Case cases[] = {
        {-5, {0, 31, 32, 255, kRed, colour(0x10101F)}},
        {0, {0, 31, 32, 255, kRed, colour(0x10101F)}},
        {32, {kRed, kRed, 32, 255, kRed, kRed}},
        {255, {kRed, kRed, kRed, 255, kRed, kRed}},
        {256, {kRed, kRed, kRed, kRed, kRed, kRed}},
        {1000, {kRed, kRed, kRed, kRed, kRed, kRed}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.comparison);
        EXPECT_TRUE(
            sameBitmap(buildMask(reference, c.comparison).picture(), imageOf({c.expected})));
    }
}

// A gray reference is compared on its own scale, holds no pure red, and is
// shown as its 8-bit grays; removal in a gray frame copies samples.
TEST(Mask, GrayFrames) {
    const Bitmap reference = grayFrame(4095, {{0, 1999, 2000, 4095}});
    // 1999 * 255 / 4095 = 124.48 is shown as 124, and 2000 gives 124.54, shown as 125. Marks come
    // from the samples, so it takes 4096, one above white, to mark the whole frame.
    EXPECT_TRUE(
        sameBitmap(buildMask(reference, 2000).picture(), imageOf({{kRed, kRed, 125, 255}})));
    EXPECT_TRUE(
        sameBitmap(buildMask(reference, 4096).picture(), imageOf({{kRed, kRed, kRed, kRed}})));
    EXPECT_TRUE(sameBitmap(buildMask(reference, 0).picture(), imageOf({{0, 124, 125, 255}})));

    const Bitmap image = grayFrame(65535, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
    struct Case {
        const char* what;
        std::vector<std::string> mask;
        std::vector<std::vector<int>> expected;
        int count;
    };
    // In the second mask the corner pixel has marked neighbours to its left and above. The place
    // to its right is outside, counts as unmarked and is taken. It gives 0, not the white level
    // that gray returns outside a frame.
    const Case cases[] = {
        {"a mark takes its left neighbour's sample",
         {"...", ".#.", "..."},
         {{1, 2, 3}, {4, 4, 6}, {7, 8, 9}},
         1},
        {"left and up marked in the last column: the outside gives 0",
         {"...", "..#", ".##"},
         {{1, 2, 3}, {4, 5, 5}, {7, 7, 0}},
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Repaired result = removeMask(image, Mask(maskOf(c.mask)));
        EXPECT_TRUE(sameFrame(result.image, grayFrame(65535, c.expected)));
        EXPECT_EQ(result.count, c.count);
    }
}

// A picture larger than the caches is written past them, each row from its
// first pixel whose bytes start on 16; rows of an odd width start anywhere.
TEST(Mask, LargeGrayReferenceGivesTheSamePicture) {
    // A row has 4099 * 3 = 12297 bytes of colour, which makes about 34 MB over 2800 rows.
    const Bitmap reference = testing_support::grayScene(4099, 2800, 13);
    // Painted once and pixel by pixel, outside forEveryTarget, so that all targets are measured
    // against the same simple result.
    Bitmap expected = reference.toBgr24();
    for (int y = 0; y < reference.height(); ++y) {
        for (int x = 0; x < reference.width(); ++x) {
            if (reference.gray(x, y) < 32) expected.setPixel(x, y, kRed);
        }
    }
    forEveryTarget([&] { EXPECT_TRUE(buildMask(reference, 32).picture() == expected); });
}

// A 16-bit frame 257 times an 8-bit one, its comparison value scaled, marks
// the same pixels and takes the same samples times 257.
TEST(Mask, KeepsTheDepthInvariant) {
    std::mt19937 rng(77);
    const Bitmap frames[] = {testing_support::grayScene(301, 203, 5),
                             grayFrameOf(randomImage(rng, 130, 90), 255, rng)};
    for (const Bitmap& frame : frames) {
        for (const int comparison : {1, 32, 128, 255}) {
            for (const int presses : {0, 2}) {
                SCOPED_TRACE(::testing::Message()
                             << frame.width() << "x" << frame.height() << " comparison "
                             << comparison << " presses " << presses);
                testing_support::expectDepthInvariant(frame, [&](const Bitmap& f, int scale) {
                    // Works on bare marks, without a Mask or its picture. The comparison value is
                    // a brightness and scales with the samples; growth counts pixels, so the
                    // presses do not.
                    MaskMarks marks = findMarks(f, comparison * scale);
                    for (int p = 0; p < presses; ++p)
                        marks = grown(marks);
                    return removeMask(f, marks);
                });
            }
        }
    }
}

// After p presses a single mark is a square of side 2p + 1, cut off at the border: 3 after one
// press, 5 after two. Each press must start from the marks as they were before it, or a mark just
// set would spread again in the same press.
TEST(Mask, GrowMarksTheSquareAroundEveryMark) {
    struct Case {
        const char* what;
        int presses;
        std::vector<std::string> mask;
        std::vector<std::string> expected;
    };
    const std::vector<std::string> single = {".......", ".......", ".......", "...#...",
                                             ".......", ".......", "......."};
    const Case cases[] = {
        {"one press",
         1,
         single,
         {".......", ".......", "..###..", "..###..", "..###..", ".......", "......."}},
        {"two presses",
         2,
         single,
         {".......", ".#####.", ".#####.", ".#####.", ".#####.", ".#####.", "......."}},
        {"border marks grow inward", 1, {"#...", "....", "...#"}, {"##..", "####", "..##"}},
        {"one row", 1, {"..#.."}, {".###."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Mask mask(maskOf(c.mask));
        for (int i = 0; i < c.presses; ++i) {
            growMask(mask);
        }
        EXPECT_TRUE(sameBitmap(mask.picture(), maskOf(c.expected)));
    }
    // A default mask has no size; growing it must neither fail nor create marks.
    Mask empty;
    growMask(empty);
    EXPECT_TRUE(empty.isEmpty());
}

// A marked pixel takes the first unmarked neighbour in the order left, above, right, below. If all
// four are marked it takes the pixel above as already rewritten, so rows have to be worked from
// top to bottom. Places outside the mask count as unmarked, and where such a place is outside the
// image too, the pixel turns black.
TEST(Mask, RemovalTakesTheFirstUnmarkedNeighbour) {
    struct Case {
        const char* what;
        std::vector<std::string> mask;
        std::vector<std::vector<std::uint32_t>> expected;
        int count;
    };
    // Every pixel of the 6 x 6 image has its own gray value 10 y + x + 1.
    std::vector<std::vector<std::uint32_t>> image(6, std::vector<std::uint32_t>(6));
    for (std::uint32_t y = 0; y < 6; ++y) {
        for (std::uint32_t x = 0; x < 6; ++x) {
            image[y][x] = 10 * y + x + 1;
        }
    }
    // In the rectangle, the pixel at column 2, row 1 has a marked left neighbour and takes 3 from
    // above. Under it, in row 2, all four neighbours are marked and the 3 is carried on; in row 3
    // the place below is unmarked and gives 43. In the last-row case the pixel at column 2 finds
    // its unmarked place below the image and becomes 0, although the pixel above it already holds
    // 42.
    const Case cases[] = {
        {"single mark takes its left neighbour",
         {"......", "......", "..#...", "......", "......", "......"},
         {{1, 2, 3, 4, 5, 6},
          {11, 12, 13, 14, 15, 16},
          {21, 22, 22, 24, 25, 26},
          {31, 32, 33, 34, 35, 36},
          {41, 42, 43, 44, 45, 46},
          {51, 52, 53, 54, 55, 56}},
         1},
        {"rectangle: left, above, right, below, inner carried down",
         {"......", ".###..", ".###..", ".###..", "......", "......"},
         {{1, 2, 3, 4, 5, 6},
          {11, 11, 3, 4, 15, 16},
          {21, 21, 3, 25, 25, 26},
          {31, 31, 43, 35, 35, 36},
          {41, 42, 43, 44, 45, 46},
          {51, 52, 53, 54, 55, 56}},
         9},
        {"last column with left and up marked takes the outside read: black",
         {"......", "......", "......", "......", ".....#", "....##"},
         {{1, 2, 3, 4, 5, 6},
          {11, 12, 13, 14, 15, 16},
          {21, 22, 23, 24, 25, 26},
          {31, 32, 33, 34, 35, 36},
          {41, 42, 43, 44, 45, 45},
          {51, 52, 53, 54, 54, 0}},
         3},
        {"last row with left, up and right marked: black",
         {"......", "......", "......", "......", "..#...", ".###.."},
         {{1, 2, 3, 4, 5, 6},
          {11, 12, 13, 14, 15, 16},
          {21, 22, 23, 24, 25, 26},
          {31, 32, 33, 34, 35, 36},
          {41, 42, 42, 44, 45, 46},
          {51, 51, 0, 44, 55, 56}},
         4},
        {"first row and column are neither changed nor counted",
         {"######", "#.....", "#.....", "#.....", "#.....", "#....."},
         image,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Repaired result = removeMask(imageOf(image), Mask(maskOf(c.mask)));
        EXPECT_TRUE(sameBitmap(result.image, imageOf(c.expected)));
        EXPECT_EQ(result.count, c.count);
    }
}

TEST(Mask, RemovalWithAMaskOfAnotherSize) {
    const Bitmap image = imageOf({{1, 2, 3, 4}, {11, 12, 13, 14}, {21, 22, 23, 24}});
    struct Case {
        const char* what;
        std::vector<std::string> mask;
        std::vector<std::vector<std::uint32_t>> expected;
        int count;
    };
    // With the smaller mask, pixel 12 has marks to its left and above, but column 2 lies beyond
    // the mask and gives 13. With the larger one, mask row 3 is marked below the image, so the
    // last image row does not turn to the outside there: columns 1 and 2 carry 2 and 3 down from
    // the first row. Only column 3 meets an unmarked place, at column 4, and becomes 0.
    const Case cases[] = {
        {"smaller: beyond it nothing is marked",
         {"##", "##"},
         {{1, 2, 3, 4}, {11, 13, 13, 14}, {21, 22, 23, 24}},
         1},
        {"larger: an unmarked mask pixel beyond the image gives black",
         {"#####", "#####", "####.", "#####"},
         {{1, 2, 3, 4}, {11, 2, 3, 4}, {21, 2, 3, 0}},
         6},
        {"empty", {}, {{1, 2, 3, 4}, {11, 12, 13, 14}, {21, 22, 23, 24}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Repaired result = removeMask(image, Mask(maskOf(c.mask)));
        EXPECT_TRUE(sameBitmap(result.image, imageOf(c.expected)));
        EXPECT_EQ(result.count, c.count);
    }
}

}  // namespace
}  // namespace orlenta

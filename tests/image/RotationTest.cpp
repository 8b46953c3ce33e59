/*
 * Checks the quarter turns of bitmaps in four pixel formats, first on small pictures written out
 * by hand, then on random ones. For the random ones a helper builds an image of the wanted format
 * and size, and another compares its turned copy with the source pixel by pixel, through the
 * reference rotation for colours and directly for gray samples. Turning back, by three more
 * clockwise turns or one counterclockwise, must restore the source. The random tests run once for
 * each target, with the generator seeded anew inside the run, so that every target gets the same
 * images.
 */
#include "image/Rotation.h"

#include <gtest/gtest.h>

#include "image/EveryTarget.h"
#include "image/reference/RandomImages.h"
#include "image/reference/ReferenceOperations.h"

namespace orlenta {
namespace {

// Takes the width from the first row, so rows must not be empty and each row must be at least as
// long as the first.
Bitmap imageOfColours(const std::vector<std::vector<Colour>>& rows) {
    Bitmap bmp(static_cast<int>(rows.front().size()), static_cast<int>(rows.size()));
    for (int y = 0; y < bmp.height(); ++y) {
        for (int x = 0; x < bmp.width(); ++x)
            bmp.setPixel(x, y, rows[y][x]);
    }
    return bmp;
}

// The colours differ from each other, and the first three have three different bytes each, so
// swapped channels are noticed as well as misplaced pixels.
constexpr Colour a = 0x010203, b = 0x0A0B0C, c = 0x102030, d = 0xFF0000, e = 0x00FF00, f = 0x0000FF;

TEST(Rotation, TurnsClockwiseWithFullColours) {
    struct Case {
        const char* what;
        std::vector<std::vector<Colour>> before;
        std::vector<std::vector<Colour>> after;
    };
    // A clockwise turn moves (x, y) to (height - 1 - y, x). In the 3 x 2 case a goes from (0, 0)
    // to (1, 0) and f from (2, 1) to (0, 2).
    const Case cases[] = {
        {"3 x 2", {{a, b, c}, {d, e, f}}, {{d, a}, {e, b}, {f, c}}},
        {"1 x 1", {{e}}, {{e}}},
        {"one row becomes one column, leftmost at the top", {{a, b, c}}, {{a}, {b}, {c}}},
        {"one column becomes one row, top at the right", {{a}, {b}, {c}}, {{c, b, a}}},
    };
    for (const Case& cs : cases) {
        EXPECT_TRUE(rotateClockwise(imageOfColours(cs.before)) == imageOfColours(cs.after))
            << cs.what;
    }
}

using testing_support::forEveryTarget;

// Indexed8 with a table of distinct colours, so that the colours compared
// with the reference name the indices exactly; gray frames with samples up
// to a white level that is not the format's first.
Bitmap randomImage(reference::RandomImages& random, PixelFormat format, int width, int height) {
    if (format == PixelFormat::Bgr24) return random.colourImage(width, height);
    Bitmap image(width, height, format);
    if (format == PixelFormat::Indexed8) {
        std::vector<Colour> table;
        // All 256 entries are filled, so any random byte is a valid index.
        for (int i = 0; i < 256; ++i)
            table.push_back(Graufarbe(static_cast<std::uint8_t>(i)));
        image.setColourTable(table);
    } else {
        image.setWhiteLevel(format == PixelFormat::Gray8 ? 254 : 4095);
    }
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (format == PixelFormat::Indexed8) {
                image.row(y)[x] = static_cast<std::uint8_t>(random.between(0, 255));
            } else {
                image.setGray(x, y, random.between(0, image.whiteLevel()));
            }
        }
    }
    return image;
}

// Pixel by pixel: colours through the pixel rules, samples of gray frames as they are.
::testing::AssertionResult turnedPixelByPixel(const Bitmap& image, const Bitmap& once) {
    // Compared first, because the colours alone would not show a reordered table with its indices
    // changed to match.
    if (once.format() != image.format() || once.whiteLevel() != image.whiteLevel() ||
        once.colourTable() != image.colourTable()) {
        return ::testing::AssertionFailure() << "format, white level or table changed";
    }
    if (!image.isGray()) {
        if (once.toBgr24() == reference::rotateClockwise(image.toBgr24()))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "pixels differ";
    }
    // The size has to be right before the loop below reads the turned frame at swapped
    // coordinates.
    if (once.width() != image.height() || once.height() != image.width())
        return ::testing::AssertionFailure() << "size";
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (once.gray(image.height() - 1 - y, x) != image.gray(x, y))
                return ::testing::AssertionFailure() << "pixel " << x << ", " << y;
        }
    }
    return ::testing::AssertionSuccess();
}

// A side length: now and then one pixel, now and then beyond the blocks and
// tiles the fast code works in, so that their edges and leftovers are hit.
int randomSide(reference::RandomImages& random, int small) {
    // The range below starts at 0, so images without any pixels are turned too.
    if (random.chance(10)) return 1;
    return random.between(0, random.chance(30) ? 150 : small);
}

constexpr PixelFormat kFormats[] = {PixelFormat::Bgr24, PixelFormat::Indexed8, PixelFormat::Gray8,
                                    PixelFormat::Gray16};

TEST(Rotation, MatchesThePixelByPixelVersionAndTurnsBack) {
    forEveryTarget([] {
        reference::RandomImages random(8);
        for (const PixelFormat format : kFormats) {
            for (int i = 0; i < 300; ++i) {
                const int width = randomSide(random, 40);
                const int height = randomSide(random, 30);
                const Bitmap image = randomImage(random, format, width, height);
                SCOPED_TRACE(testing::Message()
                             << width << "x" << height << " format " << static_cast<int>(format));
                const Bitmap once = rotateClockwise(image);
                ASSERT_TRUE(turnedPixelByPixel(image, once));
                // Together with the turn that made once, these are four quarter turns, which must
                // give back the image.
                ASSERT_TRUE(rotateClockwise(rotateClockwise(rotateClockwise(once))) == image);
                ASSERT_TRUE(rotateCounterclockwise(once) == image);
            }
        }
    });
}

TEST(Rotation, MatchesThePixelByPixelVersionForRowsAPowerOfTwoApart) {
    // Rows 8192 pixels wide take the path made for rows that share cache sets.
    forEveryTarget([] {
        reference::RandomImages random(9);
        for (const PixelFormat format : kFormats) {
            // At one, two or three bytes a pixel, 8192 pixels make rows of 8192, 16384 or 24576
            // bytes, all multiples of 8192. The odd height of 19 leaves rows over after any blocks
            // of an even number of rows.
            const Bitmap image = randomImage(random, format, 8192, 19);
            EXPECT_TRUE(turnedPixelByPixel(image, rotateClockwise(image)))
                << static_cast<int>(format);
            EXPECT_TRUE(rotateCounterclockwise(rotateClockwise(image)) == image)
                << static_cast<int>(format);
        }
    });
}

TEST(Rotation, IndexedImageKeepsItsTable) {
    Bitmap image(3, 2, PixelFormat::Indexed8);
    // The first and last entries are the same colour, so comparing colours could not tell index 6
    // from index 0. The test therefore looks at the raw bytes.
    image.setColourTable({a, b, c, d, e, f, a});
    for (int i = 0; i < 6; ++i)
        image.bytes()[i] = static_cast<std::uint8_t>(i == 5 ? 6 : i);
    const Bitmap rotated = rotateClockwise(image);
    EXPECT_EQ(rotated.format(), PixelFormat::Indexed8);
    EXPECT_EQ(rotated.colourTable(), image.colourTable());
    // The index rows 0 1 2 and 3 4 6 become 3 0, 4 1 and 6 2: each new row is an old column read
    // from the bottom up. The 6 must not turn into 0.
    const std::vector<std::uint8_t> expected = {3, 0, 4, 1, 6, 2};
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), rotated.bytes().begin()));
}

}  // namespace
}  // namespace orlenta

#include "image/Rotation.h"

#include <gtest/gtest.h>

#include "image/reference/RandomImages.h"
#include "image/reference/ReferenceOperations.h"

namespace orlenta {
namespace {

Bitmap imageOfColours(const std::vector<std::vector<Colour>>& rows) {
    Bitmap bmp(static_cast<int>(rows.front().size()), static_cast<int>(rows.size()));
    for (int y = 0; y < bmp.height(); ++y) {
        for (int x = 0; x < bmp.width(); ++x)
            bmp.setPixel(x, y, rows[y][x]);
    }
    return bmp;
}

constexpr Colour a = 0x010203, b = 0x0A0B0C, c = 0x102030, d = 0xFF0000, e = 0x00FF00, f = 0x0000FF;

TEST(Rotation, TurnsClockwiseWithFullColours) {
    struct Case {
        const char* what;
        std::vector<std::vector<Colour>> before;
        std::vector<std::vector<Colour>> after;
    };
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

TEST(Rotation, MatchesThePixelByPixelVersionAndFourTurnsGiveItBack) {
    reference::RandomImages random(8);
    for (int i = 0; i < 300; ++i) {
        // Beyond one tile now and then.
        const bool large = random.chance(10);
        const int width = random.between(0, large ? 150 : 40);
        const int height = random.between(0, large ? 150 : 30);
        const Bitmap image = random.colourImage(width, height);
        SCOPED_TRACE(testing::Message() << width << "x" << height);
        const Bitmap once = rotateClockwise(image);
        ASSERT_TRUE(once == reference::rotateClockwise(image));
        ASSERT_TRUE(rotateClockwise(rotateClockwise(rotateClockwise(once))) == image);
    }
}

TEST(Rotation, IndexedImageKeepsItsTable) {
    Bitmap image(3, 2, PixelFormat::Indexed8);
    image.setColourTable({a, b, c, d, e, f, a});
    for (int i = 0; i < 6; ++i)
        image.bytes()[i] = static_cast<std::uint8_t>(i == 5 ? 6 : i);
    const Bitmap rotated = rotateClockwise(image);
    EXPECT_EQ(rotated.format(), PixelFormat::Indexed8);
    EXPECT_EQ(rotated.colourTable(), image.colourTable());
    const std::vector<std::uint8_t> expected = {3, 0, 4, 1, 6, 2};
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), rotated.bytes().begin()));
}

}  // namespace
}  // namespace orlenta

// The reduced copies behind the picture view's zoom-outs: block means, the
// format each picture gets, and the memory they may hold.

#include "dialogs/ReducedCopies.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

namespace orlenta {
namespace {

std::vector<Colour> grayTable() {
    std::vector<Colour> table;
    for (int v = 0; v < 256; ++v)
        table.push_back(Graufarbe(static_cast<std::uint8_t>(v)));
    return table;
}

// Rows of colours, written as the picture looks.
Bitmap bgr(std::initializer_list<std::initializer_list<Colour>> rows) {
    Bitmap bmp(static_cast<int>(rows.begin()->size()), static_cast<int>(rows.size()));
    int y = 0;
    for (const auto& row : rows) {
        int x = 0;
        for (const Colour c : row)
            bmp.setPixel(x++, y, c);
        ++y;
    }
    return bmp;
}

Bitmap indexed(std::vector<Colour> table, std::initializer_list<std::initializer_list<int>> rows) {
    Bitmap bmp(static_cast<int>(rows.begin()->size()), static_cast<int>(rows.size()),
               PixelFormat::Indexed8);
    bmp.setColourTable(std::move(table));
    int y = 0;
    for (const auto& row : rows) {
        int x = 0;
        for (const int i : row)
            bmp.row(y)[x++] = static_cast<std::uint8_t>(i);
        ++y;
    }
    return bmp;
}

std::vector<Colour> colours(const Bitmap& bmp) {
    std::vector<Colour> all;
    for (int y = 0; y < bmp.height(); ++y) {
        for (int x = 0; x < bmp.width(); ++x)
            all.push_back(bmp.pixel(x, y));
    }
    return all;
}

struct ReductionCase {
    std::string name;
    Bitmap source;
    int factor;
    PixelFormat format;
    int width;
    int height;
    std::vector<Colour> expected;
};

TEST(ReducedCopy, EachPixelIsTheRoundedMeanOfItsBlock) {
    const Colour red = rgbColour(200, 0, 0);
    const Colour blue = rgbColour(0, 0, 100);
    const ReductionCase cases[] = {
        // 3 x 3: the right column and bottom row are blocks of two and of one.
        {"gray 24-bit, cut blocks at the edges",
         bgr({{Graufarbe(10), Graufarbe(20), Graufarbe(7)},
              {Graufarbe(30), Graufarbe(41), Graufarbe(8)},
              {Graufarbe(100), Graufarbe(101), Graufarbe(255)}}),
         2,
         PixelFormat::Indexed8,
         2,
         2,
         {Graufarbe(25), Graufarbe(8), Graufarbe(101), Graufarbe(255)}},
        {"colour 24-bit keeps its channels apart",
         bgr({{red, blue, red, red}, {blue, blue, red, Graufarbe(0)}}),
         2,
         PixelFormat::Bgr24,
         2,
         1,
         {rgbColour(50, 0, 75), rgbColour(150, 0, 0)}},
        {"one colour pixel is enough for colour copies",
         bgr({{Graufarbe(9), Graufarbe(9)}, {Graufarbe(9), rgbColour(9, 9, 10)}}),
         2,
         PixelFormat::Bgr24,
         1,
         1,
         {rgbColour(9, 9, 9)}},
        {"8-bit gray table, reduced by 4",
         indexed(grayTable(), {{0, 4, 8, 12, 200}, {16, 20, 24, 28, 100}}),
         4,
         PixelFormat::Indexed8,
         2,
         1,
         {Graufarbe(14), Graufarbe(150)}},
        {"8-bit colour table, indices past it black",
         indexed({red, blue}, {{0, 1}, {0, 7}}),
         2,
         PixelFormat::Bgr24,
         1,
         1,
         {rgbColour(100, 0, 25)}},
        {"factor 1 copies",
         bgr({{Graufarbe(3), Graufarbe(4)}}),
         1,
         PixelFormat::Indexed8,
         2,
         1,
         {Graufarbe(3), Graufarbe(4)}},
    };
    for (const ReductionCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Bitmap copy = reducedCopy(c.source, c.factor);
        EXPECT_EQ(copy.format(), c.format);
        EXPECT_EQ(copy.width(), c.width);
        EXPECT_EQ(copy.height(), c.height);
        EXPECT_EQ(colours(copy), c.expected);
    }
}

// Gray rows long enough for the vector loop that tells them gray, a colour
// pixel in the block row below: the copy turns Bgr24, its gray rows too.
TEST(ReducedCopy, AColourPixelFoundLateMakesTheWholeCopyColour) {
    Bitmap source(40, 4);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 40; ++x)
            source.setPixel(x, y, Graufarbe(static_cast<std::uint8_t>(4 * x + y)));
    }
    source.setPixel(21, 3, rgbColour(88, 90, 91));
    const Bitmap copy = reducedCopy(source, 2);
    ASSERT_EQ(copy.format(), PixelFormat::Bgr24);
    for (int x = 0; x < 20; ++x) {
        // Rows 0 and 1: 8x, 8x + 4, 8x + 1, 8x + 5; rows 2 and 3 two more each.
        EXPECT_EQ(copy.pixel(x, 0), Graufarbe(static_cast<std::uint8_t>(8 * x + 3))) << x;
        if (x != 10) {
            EXPECT_EQ(copy.pixel(x, 1), Graufarbe(static_cast<std::uint8_t>(8 * x + 5))) << x;
        }
    }
    // 82, 86, 83 and the colour pixel.
    EXPECT_EQ(copy.pixel(10, 1), rgbColour((82 + 86 + 83 + 88 + 2) / 4, (82 + 86 + 83 + 90 + 2) / 4,
                                           (82 + 86 + 83 + 91 + 2) / 4));
}

// A gray frame of the format and white level given, its rows of samples.
Bitmap frame(PixelFormat format, int white,
             std::initializer_list<std::initializer_list<int>> rows) {
    Bitmap bmp(static_cast<int>(rows.begin()->size()), static_cast<int>(rows.size()), format);
    bmp.setWhiteLevel(white);
    int y = 0;
    for (const auto& row : rows) {
        int x = 0;
        for (const int v : row)
            bmp.setGray(x++, y, v);
        ++y;
    }
    return bmp;
}

std::vector<int> samples(const Bitmap& bmp) {
    std::vector<int> all;
    for (int y = 0; y < bmp.height(); ++y) {
        for (int x = 0; x < bmp.width(); ++x)
            all.push_back(bmp.gray(x, y));
    }
    return all;
}

// Gray frames keep their depth: the means of their samples, in their format
// and white level.
TEST(ReducedCopy, GrayFramesGiveCopiesOfTheirOwnDepth) {
    struct Case {
        std::string name;
        Bitmap source;
        int factor;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"8-bit frame, cut blocks at the edges",
         frame(PixelFormat::Gray8, 255, {{10, 20, 7}, {30, 41, 8}, {100, 101, 255}}),
         2,
         {25, 8, 101, 255}},
        {"8-bit frame of white level 100",
         frame(PixelFormat::Gray8, 100, {{0, 99, 100, 1}}),
         2,
         {50, 51}},
        {"12-bit frame, a mean no 8-bit gray holds",
         frame(PixelFormat::Gray16, 4095, {{4000, 4001, 17}, {4002, 4004, 18}}),
         2,
         {4002, 18}},
        {"16-bit frame by 4",
         frame(PixelFormat::Gray16, 65535, {{65535, 65535, 65534, 65535, 3}}),
         4,
         {65535, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bitmap copy = reducedCopy(c.source, c.factor);
        EXPECT_EQ(copy.format(), c.source.format());
        EXPECT_EQ(copy.whiteLevel(), c.source.whiteLevel());
        EXPECT_EQ(samples(copy), c.expected);
    }
}

// A block of 4096 x 4096 white 16-bit samples sums beyond 32 bits.
TEST(ReducedCopy, TheLargestBlockOfA16BitFrameKeepsItsMean) {
    Bitmap white(4096, 4097, PixelFormat::Gray16);
    for (int y = 0; y < white.height(); ++y) {
        std::uint16_t* row = white.samples<std::uint16_t>(y);
        std::fill(row, row + white.width(), std::uint16_t{65535});
    }
    const Bitmap copy = reducedCopy(white, 4096);
    EXPECT_EQ(samples(copy), (std::vector<int>{65535, 65535}));
}

TEST(ReducedCopy, RefusesFactorsThatAreNoPowerOfTwoUpTo4096) {
    const Bitmap picture(4, 4);
    for (const int factor : {0, 3, 6, 8192, -2})
        EXPECT_THROW(reducedCopy(picture, factor), std::invalid_argument) << factor;
}

// Every channel within tolerance, but in the last row and column.
bool nearInside(const Bitmap& a, const Bitmap& b, int tolerance) {
    for (int y = 0; y + 1 < a.height(); ++y) {
        for (int x = 0; x + 1 < a.width(); ++x) {
            const Colour p = a.pixel(x, y);
            const Colour q = b.pixel(x, y);
            for (const int shift : {0, 8, 16}) {
                if (std::abs(static_cast<int>((p >> shift) & 0xFF) -
                             static_cast<int>((q >> shift) & 0xFF)) > tolerance)
                    return false;
            }
        }
    }
    return true;
}

// A smooth 24-bit picture of w x h, gray or with one colour pixel.
Bitmap picture(int width, int height, bool colour) {
    Bitmap bmp(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            bmp.setPixel(x, y, Graufarbe(static_cast<std::uint8_t>(x / 2 + y / 2)));
    }
    if (colour) bmp.setPixel(width - 1, height - 1, rgbColour(1, 2, 3));
    return bmp;
}

Bitmap indexedPicture(int width, int height, std::vector<Colour> table) {
    Bitmap bmp(width, height, PixelFormat::Indexed8);
    bmp.setColourTable(std::move(table));
    return bmp;
}

// The smooth picture as a gray frame, 12 bits in Gray16.
Bitmap grayFramePicture(int width, int height, PixelFormat format) {
    Bitmap bmp(width, height, format);
    if (format == PixelFormat::Gray16) bmp.setWhiteLevel(4095);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            bmp.setGray(x, y, (x / 2 + y / 2) * (format == PixelFormat::Gray16 ? 16 : 1));
    }
    return bmp;
}

TEST(ReducedCopies, RoomIsAQuarterOfThePictureWithOddSidesRoundedUp) {
    EXPECT_EQ(ReducedCopies::roomFor(Bitmap(256, 192)), 128u * 96 * 3);
    EXPECT_EQ(ReducedCopies::roomFor(Bitmap(255, 191)), 128u * 96 * 3);
    EXPECT_EQ(ReducedCopies::roomFor(Bitmap(1, 1, PixelFormat::Indexed8)), 1u);
    EXPECT_EQ(ReducedCopies::roomFor(Bitmap()), 0u);
    EXPECT_EQ(ReducedCopies::roomFor(Bitmap(255, 191, PixelFormat::Gray16)), 128u * 96 * 2);
}

TEST(ReducedCopies, HoldAQuarterOfThePictureAtMost) {
    const Colour red = rgbColour(255, 0, 0);
    const struct {
        std::string name;
        Bitmap picture;
    } pictures[] = {
        {"gray 24-bit", picture(256, 192, false)},
        {"colour 24-bit", picture(256, 192, true)},
        {"odd colour 24-bit", picture(255, 191, true)},
        {"8-bit gray", indexedPicture(256, 192, grayTable())},
        {"8-bit colour", indexedPicture(256, 192, {red, Graufarbe(4)})},
        {"odd gray frame", grayFramePicture(255, 191, PixelFormat::Gray8)},
        {"16-bit frame", grayFramePicture(256, 192, PixelFormat::Gray16)},
    };
    const std::vector<std::vector<int>> orders = {
        {1, 2, 3, 4, 5, 6, 7, 8}, {8, 7, 6, 5, 4, 3, 2, 1}, {3, 1, 4, 1, 5, 2, 6, 2}};
    for (const auto& [name, bitmap] : pictures) {
        for (const auto& order : orders) {
            SCOPED_TRACE(name + ", first level " + std::to_string(order.front()));
            ReducedCopies copies;
            for (const int level : order) {
                const Bitmap* copy = copies.level(bitmap, level);
                EXPECT_LE(copies.bytes(), ReducedCopies::roomFor(bitmap));
                if (copy == nullptr) continue;
                // Made from a finer copy where one is kept: means of rounded
                // means, where the blocks cut by the right and bottom edges
                // count as whole ones; elsewhere near the picture's own.
                const Bitmap direct = reducedCopy(bitmap, 1 << level);
                ASSERT_EQ(copy->width(), direct.width()) << level;
                ASSERT_EQ(copy->height(), direct.height()) << level;
                EXPECT_TRUE(nearInside(*copy, direct, 3)) << level;
            }
        }
    }
}

TEST(ReducedCopies, KeepWhatFitsAndRefuseWhatCannot) {
    // Gray 24-bit copies take a byte a pixel: all of them fit at once.
    const Bitmap gray = picture(256, 256, false);
    ReducedCopies grayCopies;
    const Bitmap* first = grayCopies.level(gray, 1);
    for (int level = 2; level <= ReducedCopies::kMaxLevel; ++level)
        ASSERT_NE(grayCopies.level(gray, level), nullptr);
    EXPECT_EQ(grayCopies.level(gray, 1), first);

    // Colour copies of an 8-bit picture take three bytes a pixel: level 1
    // would be three quarters of the picture, level 2 fits.
    const Bitmap colour = indexedPicture(256, 256, {rgbColour(255, 0, 0)});
    ReducedCopies colourCopies;
    EXPECT_EQ(colourCopies.level(colour, 1), nullptr);
    EXPECT_NE(colourCopies.level(colour, 2), nullptr);
    EXPECT_EQ(colourCopies.level(colour, 1), nullptr);

    // A 24-bit colour picture: level 1 is a quarter alone and pushes out the rest.
    const Bitmap colour24 = picture(256, 256, true);
    ReducedCopies colour24Copies;
    ASSERT_NE(colour24Copies.level(colour24, 3), nullptr);
    ASSERT_NE(colour24Copies.level(colour24, 1), nullptr);
    EXPECT_EQ(colour24Copies.bytes(), colour24.bytes().size() / 4);

    colour24Copies.clear();
    EXPECT_EQ(colour24Copies.bytes(), 0u);
}

}  // namespace
}  // namespace orlenta

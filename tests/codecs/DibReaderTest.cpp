// Bitmap files and icons, built byte by byte.

#include <gtest/gtest.h>

#include <span>

#include "codecs/CodecTestSupport.h"
#include "codecs/Readers.h"
#include "codecs/Writers.h"

namespace orlenta {
namespace {

using namespace test;

// Decodes bitmap and icon files assembled in memory and compares the result with colours worked
// out by hand. The two table tests pass rows of BmpCase to expectDecoded, which turns each layout
// into file bytes, decodes them and checks format, depth, size and pixels. The icon test goes
// another way: solidDib makes a one-colour picture, dibImage wraps it as an icon entry, and the
// colour that comes back tells which entry the reader took. The tests share no state.
struct BmpCase {
    const char* what;
    DibLayout layout;
    PixelFormat format;
    // Depth of the file, not of the decoded bitmap: the 4-bit cases expect Indexed8 and still 4
    // here.
    int bitsPerPixel;
    int width;
    // Positive even where the layout's height is negative; there the sign only says that rows are
    // stored from the top down.
    int height;
    std::vector<Colour> expected;  // from the top row down
};

void expectDecoded(std::span<const BmpCase> cases) {
    for (const BmpCase& c : cases) {
        // Adds the case's name to failures reported inside this pass, since the checks share the
        // same source lines.
        SCOPED_TRACE(c.what);
        const Picture picture = decodeBmp(bmpFile(c.layout));
        EXPECT_EQ(picture.bitmap.format(), c.format);
        EXPECT_EQ(picture.bitsPerPixel, c.bitsPerPixel);
        // A wrong size leaves the function at once, so later cases in the table do not run. Format
        // and depth above only record a failure and go on.
        ASSERT_EQ(picture.bitmap.width(), c.width);
        ASSERT_EQ(picture.bitmap.height(), c.height);
        EXPECT_EQ(coloursOf(picture.bitmap), c.expected);
    }
}

// Pixels are given as stored bytes, expected colours from the top row down, so bottom-up cases
// list their rows in opposite orders. In the first case 0x20 starts with bits 0, 0, 1 and is the
// bottom row, black black white; 0xA0 starts with 1, 0, 1 and is the top row, white black white.
// Uncompressed rows fill up to a multiple of four bytes, which is where the trailing zeros come
// from.
TEST(BmpReader, DecodesEveryStoredLayout) {
    // Colour fields scale to 0..255 with rounding. In 5-5-5 the word 0x0210 holds green 16 and
    // blue 16, and 16 * 255 / 31 = 131.6 gives 132. In 5-6-5 the word 0x0400 holds green 32, and
    // 32 * 255 / 63 = 129.5 gives 130. The 10-bit values are chosen so that dropping two bits
    // would show: 1020 would become 255 instead of 254, 3 would become 0 instead of 1, and 7 would
    // become 1 instead of 2.
    const Colour k = kBlack, w = kWhite, r = kRed, g = kGreen, b = kBlue;
    // clang-format off
    const BmpCase cases[] = {
        {"1 bit, bottom-up, rows padded",
         {.width = 3, .height = 2, .bitCount = 1, .palette = {k, w},
          .pixels = {0x20, 0, 0, 0, 0xA0, 0, 0, 0}},
         PixelFormat::Indexed8, 1, 3, 2, {w, k, w, k, k, w}},
        {"4 bit, top-down",
         {.width = 3, .height = -2, .bitCount = 4, .palette = {k, r, g, b},
          .pixels = {0x12, 0x30, 0, 0, 0x30, 0x10, 0, 0}},
         PixelFormat::Indexed8, 4, 3, 2, {r, g, b, b, k, r}},
        {"8 bit, V5 header, three colours used",
         {.headerSize = 124, .width = 2, .height = 2, .bitCount = 8, .palette = {k, r, g},
          .pixels = {2, 0, 0, 0, 1, 2, 0, 0}},
         PixelFormat::Indexed8, 8, 2, 2, {r, g, g, k}},
        {"8 bit, table shorter than declared, offset tells",
         {.width = 2, .height = 1, .bitCount = 8, .palette = {g, b}, .coloursUsed = 0,
          .pixels = {1, 0, 0, 0}},
         PixelFormat::Indexed8, 8, 2, 1, {b, g}},
        {"1 bit, core header with 3-byte colours",
         {.headerSize = 12, .width = 2, .height = 1, .bitCount = 1, .palette = {r, b},
          .pixels = {0x40, 0, 0, 0}},
         PixelFormat::Indexed8, 1, 2, 1, {r, b}},
        {"RLE8: runs, literal, end of line, jump, end of bitmap",
         {.width = 4, .height = 3, .bitCount = 8, .compression = 1, .palette = {k, r, g, b},
          .pixels = {3, 1, 0, 0,                     // bottom row: R R R, rest untouched
                     0, 3, 2, 3, 1, 0, 1, 2, 0, 0,   // G B R literally, then G
                     1, 3, 0, 2, 2, 0, 1, 1, 0, 1}}, // B, jump 2 right, R, end
         PixelFormat::Indexed8, 8, 4, 3, {b, k, k, r, g, b, r, g, r, r, r, k}},
        {"RLE4: alternating run, odd literal",
         {.width = 5, .height = 2, .bitCount = 4, .compression = 2, .palette = {k, r, g, b},
          .pixels = {5, 0x12, 0, 0, 0, 3, 0x30, 0x20, 0, 1}},
         PixelFormat::Indexed8, 4, 5, 2, {b, k, g, k, k, r, g, r, g, r}},
        {"16 bit 5-5-5",
         {.width = 2, .height = 1, .bitCount = 16, .pixels = {0x00, 0x7C, 0x10, 0x02}},
         PixelFormat::Bgr24, 16, 2, 1, {r, rgbColour(0, 132, 132)}},
        {"16 bit 5-6-5 bit fields",
         {.width = 2, .height = 1, .bitCount = 16, .compression = 3,
          .masks = {0xF800, 0x07E0, 0x001F}, .pixels = {0x1F, 0xF8, 0x00, 0x04}},
         PixelFormat::Bgr24, 16, 2, 1, {rgbColour(255, 0, 255), rgbColour(0, 130, 0)}},
        {"24 bit, core header, padded rows",
         {.headerSize = 12, .width = 2, .height = 2, .bitCount = 24,
          .pixels = {0xFF, 0, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0, 0x10, 0x20, 0x30, 0, 0}},
         PixelFormat::Bgr24, 24, 2, 2, {g, rgbColour(0x30, 0x20, 0x10), b, r}},
        {"32 bit, top-down, fourth byte ignored",
         {.width = 1, .height = -2, .bitCount = 32, .pixels = {1, 2, 3, 0xFF, 0xFF, 0xFF, 0xFF, 0}},
         PixelFormat::Bgr24, 32, 1, 2, {rgbColour(3, 2, 1), w}},
        {"32 bit fields inside a V4 header, red in the low byte",
         {.headerSize = 108, .width = 1, .height = 1, .bitCount = 32, .compression = 3,
          .masks = {0x000000FF, 0x0000FF00, 0x00FF0000}, .pixels = {0x11, 0x22, 0x33, 0}},
         PixelFormat::Bgr24, 32, 1, 1, {rgbColour(0x11, 0x22, 0x33)}},
        {"32 bit fields of 10 bits, rounded like narrower ones, not cut",
         {.headerSize = 108, .width = 2, .height = 1, .bitCount = 32, .compression = 3,
          .masks = {0x3FF00000, 0x000FFC00, 0x000003FF},
          // red 1020, green 3, blue 1023; then red 7, green 0, blue 513
          .pixels = {0xFF, 0x0F, 0xC0, 0x3F, 0x01, 0x02, 0x70, 0x00}},
         PixelFormat::Bgr24, 32, 2, 1, {rgbColour(254, 1, 255), rgbColour(2, 0, 128)}},
    };
    // clang-format on
    expectDecoded(cases);
}

// Rows are packed, so a pixel put one past the right edge lands on the first
// pixel of the row above in memory (seen in the colours), or, from the top
// row, past the end of the pixels (seen by the address sanitizer).
TEST(BmpReader, RunLengthRowsStopAtTheRightEdge) {
    // Bottom-up data fills the lower rows first, so pixels spilled by a later row would overwrite
    // finished ones. In the second case the literal's fourth pixel, G, would replace the first R
    // of the bottom row, and the last run's fourth B would replace the G that starts the middle
    // row. Pixels past the edge are dropped but their bytes still have to be consumed: the literal
    // of 5 in the last case takes three bytes plus one of padding, and stopping early would read
    // the rest as new codes.
    const Colour k = kBlack, r = kRed, g = kGreen, b = kBlue;
    // clang-format off
    const BmpCase cases[] = {
        {"RLE8: a run, a literal and two runs that end exactly at the width",
         {.width = 3, .height = 3, .bitCount = 8, .compression = 1, .palette = {k, r, g, b},
          .pixels = {3, 1, 0, 0,            // bottom row: R R R
                     0, 3, 2, 3, 1, 0, 0, 0, // G B R literally
                     1, 2, 2, 3, 0, 1}},     // G, B B, end
         PixelFormat::Indexed8, 8, 3, 3, {g, b, b, g, b, r, r, r, r}},
        {"RLE8: a run and a literal past the width, bottom-up",
         {.width = 3, .height = 3, .bitCount = 8, .compression = 1, .palette = {k, r, g, b},
          .pixels = {5, 1, 0, 0,             // R R R, two past: the last row in memory
                     0, 4, 2, 3, 1, 2, 0, 0,  // G B R literally, G past
                     4, 3, 0, 1}},            // B B B, one past, end
         PixelFormat::Indexed8, 8, 3, 3, {b, b, b, g, b, r, r, r, r}},
        {"RLE4: a run and an odd literal that end exactly at the width",
         {.width = 3, .height = 2, .bitCount = 4, .compression = 2, .palette = {k, r, g, b},
          .pixels = {3, 0x12, 0, 0,           // bottom row: R G R
                     0, 3, 0x23, 0x10, 0, 1}}, // G B R literally, end
         PixelFormat::Indexed8, 4, 3, 2, {g, b, r, r, g, r}},
        {"RLE4: a run and a literal past the width, top-down, a row left blank",
         {.width = 3, .height = -3, .bitCount = 4, .compression = 2, .palette = {k, r, g, b},
          .pixels = {4, 0x12, 0, 0,                      // R G R, G past
                     0, 0,                               // blank row
                     0, 5, 0x31, 0x23, 0x00, 0x00, 0, 1}}, // B R G, B K past: the end of memory
         PixelFormat::Indexed8, 4, 3, 3, {r, g, r, k, k, k, b, r, g}},
    };
    // clang-format on
    expectDecoded(cases);
}

// The colours alone would not show a table that was reordered or extended, so table and stored
// index are checked directly.
TEST(BmpReader, KeepsTheColourTableOfIndexedPictures) {
    const Picture picture = decodeBmp(bmpFile({.width = 1,
                                               .height = 1,
                                               .bitCount = 8,
                                               .palette = {kRed, kGreen, kBlue},
                                               .pixels = {2, 0, 0, 0}}));
    // Vector equality includes the length: the table keeps its three entries and is not filled up
    // to 256.
    EXPECT_EQ(picture.bitmap.colourTable(), (std::vector<Colour>{kRed, kGreen, kBlue}));
    EXPECT_EQ(picture.bitmap.row(0)[0], 2);
}

// Builds a square picture of one colour. Takes depths up to 8, where the colour becomes the only
// palette entry, or 24 and 32, where it is written out for each pixel. Row order does not matter,
// as the rows are identical.
DibLayout solidDib(int size, int bitCount, Colour colour) {
    DibLayout layout{.width = size, .height = size, .bitCount = bitCount};
    // Bytes in a row, rounded up to whole 32-bit words. Three pixels of 8 bits: (24 + 31) / 32 * 4
    // = 4. Two pixels of 24 bits: (48 + 31) / 32 * 4 = 8.
    const int stride = (size * bitCount + 31) / 32 * 4;
    if (bitCount <= 8) {
        layout.palette = {colour};
        // Index 0 is the single palette entry, so zero bytes serve as both pixels and padding,
        // whatever the depth.
        layout.pixels.assign(static_cast<std::size_t>(stride * size), 0);
        return layout;
    }
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // DIB pixels are stored blue first.
            layout.pixels.insert(layout.pixels.end(),
                                 {blueOf(colour), greenOf(colour), redOf(colour)});
            if (bitCount == 32) layout.pixels.push_back(0xFF);
        }
        // Pads the row just written to the stride. Two 24-bit pixels fill 6 bytes and grow to 8;
        // at 32 bits the row already ends on the stride and nothing is added.
        layout.pixels.resize(static_cast<std::size_t>(stride * (y + 1)), 0);
    }
    return layout;
}

// The size and depth beside the bytes repeat what the DIB itself holds, so the two agree for these
// entries.
IconImage dibImage(int size, int bitCount, Colour colour) {
    return {iconDib(solidDib(size, bitCount, colour)), size, size, bitCount};
}

TEST(IcoReader, TakesTheLargestImage) {
    // Larger than the DIB it competes with, so it has to win once its real size is known.
    Bitmap green(4, 4);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            green.setPixel(x, y, kGreen);
        }
    }
    struct Case {
        const char* what;
        std::vector<IconImage> images;
        // One number is enough for width and height, because the images are square.
        int size;
        Colour colour;
        int bitsPerPixel;
    };
    // In the first two cases the winner stands in the middle, so taking simply the first or the
    // last entry fails. Nine pixels at 8 bits beat four at 24 and one at 32. The PNG entry carries
    // zeros for size and depth; a reader that believed them would take the red 2 x 2 image
    // instead.
    const Case cases[] = {
        {"more pixels win over more bits",
         {dibImage(2, 24, kRed), dibImage(3, 8, kGreen), dibImage(1, 32, kBlue)},
         3,
         kGreen,
         8},
        {"same size: more bits win",
         {dibImage(2, 4, kBlue), dibImage(2, 32, kRed), dibImage(2, 8, kGreen)},
         2,
         kRed,
         32},
        {"an embedded PNG counts by its own header",
         {dibImage(2, 32, kRed), {encodePng(green), 0, 0, 0}},
         4,
         kGreen,
         24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Picture picture = decodeIco(icoFile(c.images));
        ASSERT_EQ(picture.bitmap.width(), c.size);
        ASSERT_EQ(picture.bitmap.height(), c.size);
        EXPECT_EQ(picture.bitsPerPixel, c.bitsPerPixel);
        // The images in a case differ in colour, so a uniform picture of the right colour proves
        // that the pixels came from the chosen entry.
        EXPECT_EQ(coloursOf(picture.bitmap),
                  std::vector<Colour>(static_cast<std::size_t>(c.size * c.size), c.colour));
    }
}

}  // namespace
}  // namespace orlenta

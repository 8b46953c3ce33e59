// JPEG, PNG, GIF and TIFF, written by the libraries themselves.

#include <cstdlib>

#include <gtest/gtest.h>
#include <png.h>
#include <tiffio.h>

#include "codecs/CodecTestSupport.h"
#include "codecs/Readers.h"

namespace orlenta {
namespace {

using namespace test;

// Has the test helpers write small PNG, JPEG, GIF and TIFF files, decodes them and compares pixel
// format, reported depth, size and colours. Each test walks a table that pairs a layout with the
// expected result; gray expectations are built from plain numbers here. Lossless formats have to
// match exactly, while JPEG is allowed a small tolerance. The TIFF tests also need a temporary
// folder, which tiffBytes takes along with the layout. The last test runs the same 16-bit values
// through PNG and TIFF to hold both to one rounding rule.
std::vector<Colour> grays(std::initializer_list<int> values) {
    std::vector<Colour> colours;
    for (const int v : values) {
        colours.push_back(Graufarbe(static_cast<std::uint8_t>(v)));
    }
    return colours;
}

// The table in which entry i is gray level i, so a pixel's index is also its brightness. The JPEG
// test expects exactly this table for gray files.
std::vector<Colour> grayTable() {
    std::vector<Colour> table;
    // The counter is an int because an 8-bit one would wrap from 255 to 0 and never end the loop.
    for (int i = 0; i < 256; ++i) {
        table.push_back(Graufarbe(static_cast<std::uint8_t>(i)));
    }
    return table;
}

// The layouts are filled by position: width, height, colour type, depth, samples, palette,
// interlacing. Samples are listed one number each at whatever depth, so a 16-bit value such as
// 0xFFFF is a single entry.
struct PngCase {
    const char* what;
    PngLayout layout;
    PixelFormat format;
    // Channels times depth as stored in the file, including an alpha channel that the bitmap
    // loses: gray with alpha at 8 bits gives 16, RGBA at 16 bits gives 64.
    int bitsPerPixel;
    std::vector<Colour> expected;
};

TEST(PngReader, DecodesEveryColourTypeAndDepth) {
    // Two-bit gray spreads over the full range in steps of 255 / 3 = 85, hence 0, 85, 170, 255.
    // The 16-bit value 0x8080 is 128 * 257 and so becomes exactly 128. The alpha cases include
    // fully transparent pixels on purpose: blending them with black would give 0, but the expected
    // colours keep 100 and (255, 0, 128).
    const PngCase cases[] = {
        {"palette, 1 bit",
         {3, 1, PNG_COLOR_TYPE_PALETTE, 1, {0, 1, 0}, {kRed, kBlue}},
         PixelFormat::Indexed8,
         1,
         {kRed, kBlue, kRed}},
        {"palette, 4 bit",
         {2, 1, PNG_COLOR_TYPE_PALETTE, 4, {2, 1}, {kBlack, kRed, kGreen}},
         PixelFormat::Indexed8,
         4,
         {kGreen, kRed}},
        {"gray, 2 bit, scaled to 8",
         {4, 1, PNG_COLOR_TYPE_GRAY, 2, {0, 1, 2, 3}},
         PixelFormat::Indexed8,
         2,
         grays({0, 85, 170, 255})},
        {"gray, 16 bit: a frame of its depth",
         {3, 1, PNG_COLOR_TYPE_GRAY, 16, {0, 0x8080, 0xFFFF}},
         PixelFormat::Gray16,
         16,
         grays({0, 128, 255})},
        {"gray with alpha: alpha dropped",
         {2, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {100, 0, 200, 255}},
         PixelFormat::Indexed8,
         16,
         grays({100, 200})},
        {"RGB, 8 bit",
         {2, 1, PNG_COLOR_TYPE_RGB, 8, {255, 0, 0, 1, 2, 3}},
         PixelFormat::Bgr24,
         24,
         {kRed, rgbColour(1, 2, 3)}},
        {"RGBA, 16 bit: alpha dropped, colour not darkened",
         {1, 1, PNG_COLOR_TYPE_RGB_ALPHA, 16, {0xFFFF, 0, 0x8080, 0}},
         PixelFormat::Bgr24,
         64,
         {rgbColour(255, 0, 128)}},
    };
    for (const PngCase& c : cases) {
        SCOPED_TRACE(c.what);
        const Picture picture = decodePng(pngBytes(c.layout));
        EXPECT_EQ(picture.bitmap.format(), c.format);
        EXPECT_EQ(picture.bitsPerPixel, c.bitsPerPixel);
        EXPECT_EQ(picture.bitmap.width(), c.layout.width);
        // Also covers the height, which is not checked on its own: an extra or missing row would
        // change the number of colours.
        EXPECT_EQ(coloursOf(picture.bitmap), c.expected);
    }
}

// PNG interlacing spreads the pixels over seven passes laid out in 8 x 8 blocks. 11 x 9 is no
// multiple of 8 in either direction, so the blocks at the right and bottom edges are incomplete
// and the passes have uneven lengths.
TEST(PngReader, PutsInterlacedRowsInPlace) {
    const Bitmap pattern = patternBitmap(11, 9);
    PngLayout layout{11, 9, PNG_COLOR_TYPE_RGB, 8, {}, {}, true};
    for (const Colour c : coloursOf(pattern)) {
        // PNG samples run red, green, blue, whereas the decoded bitmap is Bgr24; a swap of
        // channels in the reader would break the comparison below.
        layout.samples.insert(layout.samples.end(), {redOf(c), greenOf(c), blueOf(c)});
    }
    EXPECT_EQ(decodePng(pngBytes(layout)).bitmap, pattern);
}

// The pictures are uniform, so compression leaves little error and each pixel can be held against
// a single colour.
TEST(JpegReader, GrayBecomesIndexedColourBecomesBgr) {
    struct Case {
        const char* what;
        int components;
        std::vector<std::uint8_t> sample;  // one pixel, repeated over 16 x 16
        PixelFormat format;
        int bitsPerPixel;
        Colour expected;
    };
    // In the CMYK sample only the second channel, magenta, is 0 and so has full ink. Magenta takes
    // away green, which leaves (255, 0, 255). A reader that missed the inversion would see full
    // ink in the other three channels and return black.
    const Case cases[] = {
        {"gray", 1, {77}, PixelFormat::Indexed8, 8, Graufarbe(77)},
        {"RGB", 3, {200, 100, 50}, PixelFormat::Bgr24, 24, rgbColour(200, 100, 50)},
        // Adobe's CMYK is stored inverted: 255 is no ink.
        {"CMYK", 4, {255, 0, 255, 255}, PixelFormat::Bgr24, 32, rgbColour(255, 0, 255)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> samples;
        for (int i = 0; i < 16 * 16; ++i) {
            samples.insert(samples.end(), c.sample.begin(), c.sample.end());
        }
        const Picture picture = decodeJpeg(jpegBytes(16, 16, c.components, samples));
        EXPECT_EQ(picture.bitmap.format(), c.format);
        EXPECT_EQ(picture.bitsPerPixel, c.bitsPerPixel);
        ASSERT_EQ(picture.bitmap.width(), 16);
        ASSERT_EQ(picture.bitmap.height(), 16);
        // Pixel colours alone would accept a table in another order; this pins index and gray
        // level to each other.
        if (c.format == PixelFormat::Indexed8) {
            EXPECT_EQ(picture.bitmap.colourTable(), grayTable());
        }
        for (const Colour got : coloursOf(picture.bitmap)) {
            // JPEG is lossy, and the colour conversion rounds as well, so two levels either way
            // are accepted. The assertion ends the test at the first bad pixel instead of
            // reporting up to 256 of them.
            ASSERT_NEAR(redOf(got), redOf(c.expected), 2);
            ASSERT_NEAR(greenOf(got), greenOf(c.expected), 2);
            ASSERT_NEAR(blueOf(got), blueOf(c.expected), 2);
        }
    }
}

// The other side of the limits that refuse hostile JPEGs (see BadInputTest):
// a uniform picture, as small as Huffman coding makes it, and a progressive
// file of just as many scans as allowed still load.
TEST(JpegReader, LoadsTheSmallestFilesAndTheMostScansAllowed) {
    struct Case {
        const char* what;
        int size;
        int scans;  // 0: baseline; -1: libjpeg's usual progression
    };
    // 2048 x 2048 pixels are 65536 blocks of 8 x 8. At one bit a block that makes 8192 bytes, or
    // 512 pixels a byte; headers and tables add the little that brings it down to 503. The case
    // with many scans is kept at 16 x 16, since there the number of scans matters and not the
    // size.
    const Case cases[] = {
        {"uniform baseline", 2048, 0},
        {"uniform progressive", 2048, -1},
        // One bit a block: 503 pixels a byte, close to the bound of 512.
        {"uniform progressive, the means alone", 2048, 1},
        {"500 scans", 16, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes samples(static_cast<std::size_t>(c.size) * c.size, 77);
        // Zero means something different on each side: in the table it selects the baseline
        // writer, while the progressive helper takes 0 as the usual progression. That is why -1 is
        // raised to 0 before the call.
        const Bytes jpeg =
            c.scans == 0 ? jpegBytes(c.size, c.size, 1, samples, 50)
                         : progressiveJpegBytes(c.size, c.size, 1, samples, std::max(c.scans, 0));
        const Picture picture = decodeJpeg(jpeg);
        EXPECT_EQ(picture.bitmap.width(), c.size);
        // The last pixel of the last row is enough: the picture is uniform, and a decoder that
        // gave up early would not have reached it. The value may be off by one after lossy coding.
        EXPECT_NEAR(picture.bitmap.gray(c.size - 1, c.size - 1), 77, 1);
    }
}

// The result has the size of the GIF's screen, not of its frame. The area outside the frame shows
// the background colour.
TEST(GifReader, DrawsTheFirstFrameOnTheBackground) {
    const std::vector<Colour> gray16 = [] {
        std::vector<Colour> map;
        for (int i = 0; i < 16; ++i) {
            // Sixteen even steps from black to white, as 15 * 17 = 255. Each row of the interlaced
            // case thus gets a gray of its own.
            map.push_back(Graufarbe(static_cast<std::uint8_t>(i * 17)));
        }
        return map;
    }();
    struct Case {
        const char* what;
        GifLayout layout;
        int width;
        int height;
        std::vector<Colour> expected;
    };
    // In the first case the background index 2 means blue in the global map but red in the frame's
    // own, so using the wrong map shows at once. In the second the frame's map holds only red and
    // blue; green has to be appended without moving index 1, which the frame uses for blue. In the
    // clipped case a 3 x 3 frame at (1, 1) has just one pixel inside the 2 x 2 screen.
    const Colour k = kBlack, w = kWhite, r = kRed, g = kGreen, b = kBlue;
    // clang-format off
    const Case cases[] = {
        {"frame at an offset with its own colour map: the background from the global one",
         {.screenWidth = 4, .screenHeight = 3, .background = 2, .globalMap = {k, g, b, w},
          .left = 1, .top = 1, .width = 2, .height = 2, .localMap = {w, b, r, g},
          .indices = {0, 1, 1, 0}},
         4, 3, {b, b, b, b,
                b, w, b, b,
                b, b, w, b}},
        {"background colour missing from the frame's own map: added to it",
         {.screenWidth = 2, .screenHeight = 1, .background = 1, .globalMap = {k, g},
          .width = 1, .height = 1, .localMap = {r, b}, .indices = {1}},
         2, 1, {b, g}},
        {"interlaced rows in their places",
         {.screenWidth = 1, .screenHeight = 10, .globalMap = gray16, .width = 1, .height = 10,
          .interlaced = true, .indices = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
         1, 10, grays({0, 17, 34, 51, 68, 85, 102, 119, 136, 153})},
        {"frame clipped to the screen",
         {.screenWidth = 2, .screenHeight = 2, .background = 0, .globalMap = {k, w},
          .left = 1, .top = 1, .width = 3, .height = 3, .indices = {1, 1, 1, 1, 1, 1, 1, 1, 1}},
         2, 2, {k, k,
                k, w}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Picture picture = decodeGif(gifBytes(c.layout));
        // Holds even where the background had to be added to the frame's map: the picture gains a
        // table entry and does not turn into Bgr24.
        EXPECT_EQ(picture.bitmap.format(), PixelFormat::Indexed8);
        ASSERT_EQ(picture.bitmap.width(), c.width);
        ASSERT_EQ(picture.bitmap.height(), c.height);
        EXPECT_EQ(coloursOf(picture.bitmap), c.expected);
    }
}

// Lays a palette out as TIFF wants it for 8-bit indices: 256 reds, then 256 greens, then 256
// blues, as 16-bit values. Takes at most 256 colours, since more would run into the next block;
// unused entries stay black.
std::vector<std::uint16_t> tiffColourMap(const std::vector<Colour>& colours) {
    std::vector<std::uint16_t> map(3 * 256, 0);
    for (std::size_t i = 0; i < colours.size(); ++i) {
        // Multiplying by 257 repeats the byte in both halves, so 0 stays 0 and 255 becomes 65535,
        // the full 16-bit range.
        map[i] = static_cast<std::uint16_t>(redOf(colours[i]) * 257);
        map[256 + i] = static_cast<std::uint16_t>(greenOf(colours[i]) * 257);
        map[512 + i] = static_cast<std::uint16_t>(blueOf(colours[i]) * 257);
    }
    return map;
}

// Depth is samples per pixel times bits per sample, so three samples of 8 bits report 24. Only the
// 16-bit gray case leaves Indexed8 without becoming Bgr24.
TEST(TiffReader, EightBitGrayStaysIndexedColourBecomesBgr24) {
    const TempDir scratch;
    struct Case {
        const char* what;
        TiffLayout layout;
        PixelFormat format;
        int bitsPerPixel;
        std::vector<Colour> expected;
    };
    const Colour r = kRed, g = kGreen, b = kBlue;
    std::vector<std::uint8_t> tiledSamples;
    std::vector<Colour> tiledExpected;
    // 20 x 18 pixels need two by two tiles of 16. The right-hand tiles hold only 4 useful columns
    // and the lower ones 2 useful rows, so copying whole tiles would go wrong. The samples count
    // up and wrap at 256 through the cast, which gives neighbouring pixels different values and
    // exposes a shifted tile.
    for (int i = 0; i < 20 * 18; ++i) {
        tiledSamples.push_back(static_cast<std::uint8_t>(i));
        tiledExpected.push_back(Graufarbe(static_cast<std::uint8_t>(i)));
    }
    // clang-format off
    const Case cases[] = {
        {"8-bit gray",
         {.width = 3, .height = 1, .samples = {0, 128, 255}},
         PixelFormat::Indexed8, 8, grays({0, 128, 255})},
        {"8-bit gray, white is zero",
         {.width = 2, .height = 1, .photometric = PHOTOMETRIC_MINISWHITE, .samples = {0, 200}},
         PixelFormat::Indexed8, 8, grays({255, 55})},
        {"8-bit palette",
         {.width = 3, .height = 1, .photometric = PHOTOMETRIC_PALETTE,
          .colourMap = tiffColourMap({r, g, b}), .samples = {2, 0, 1}},
         PixelFormat::Indexed8, 8, {b, r, g}},
        {"8-bit gray in tiles larger than the rest of the picture",
         {.width = 20, .height = 18, .tileSize = 16, .samples = tiledSamples},
         PixelFormat::Indexed8, 8, tiledExpected},
        {"RGB",
         {.width = 2, .height = 1, .samplesPerPixel = 3, .photometric = PHOTOMETRIC_RGB,
          .samples = {255, 0, 0, 1, 2, 3}},
         PixelFormat::Bgr24, 24, {r, rgbColour(1, 2, 3)}},
        {"RGB stored bottom-up",
         {.width = 1, .height = 2, .samplesPerPixel = 3, .photometric = PHOTOMETRIC_RGB,
          .orientation = ORIENTATION_BOTLEFT, .samples = {255, 0, 0, 0, 0, 255}},
         PixelFormat::Bgr24, 24, {b, r}},
        {"16-bit gray: a frame of its depth",
         {.width = 2, .height = 1, .bitsPerSample = 16, .samples = {0x00, 0x00, 0xFF, 0xFF}},
         PixelFormat::Gray16, 16, grays({0, 255})},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Picture picture = decodeTiff(tiffBytes(c.layout, scratch));
        EXPECT_EQ(picture.bitmap.format(), c.format);
        EXPECT_EQ(picture.bitsPerPixel, c.bitsPerPixel);
        // The size comes from the layout, as orientation and tiling leave it unchanged in these
        // cases.
        ASSERT_EQ(picture.bitmap.width(), c.layout.width);
        ASSERT_EQ(picture.bitmap.height(), c.layout.height);
        EXPECT_EQ(coloursOf(picture.bitmap), c.expected);
    }
}

// A 16-bit sample becomes 8 bits by one rule in every reader: value / 257,
// rounded. The values sit around the rounding points.
TEST(SixteenBitSamples, BecomeEightBitsAlikeInEveryFormat) {
    const TempDir scratch;
    // 128 / 257 is 0.498 and goes to 0, while 129 / 257 is 0.502 and goes to 1; 32767 / 257 is
    // 127.498 and goes to 127. Keeping just the high byte would fail on 129, giving 0, and on
    // 65024, giving 254 instead of 253.
    const std::vector<int> values = {0, 128, 129, 32896, 32767, 65024, 65535};
    const std::vector<Colour> expected = grays({0, 0, 1, 128, 127, 253, 255});  // round(v / 257)
    const int width = static_cast<int>(values.size());

    // TIFF samples in the machine's order, as libtiff takes them.
    auto nativeBytes = [](const std::vector<int>& samples) {
        Bytes bytes;
        for (const int v : samples) {
            const auto sample = static_cast<std::uint16_t>(v);
            const auto* b = reinterpret_cast<const std::uint8_t*>(&sample);
            // Copies both bytes before the local sample goes out of scope at the end of the pass.
            bytes.insert(bytes.end(), b, b + 2);
        }
        return bytes;
    };
    // Gives the three channels the same value, so the RGB files can share the gray expectations.
    auto tripled = [](const std::vector<int>& samples) {
        std::vector<int> rgb;
        for (const int v : samples)
            rgb.insert(rgb.end(), {v, v, v});
        return rgb;
    };
    // The second stored row is the first one reversed, so that the two rows can be told apart.
    std::vector<int> twoRows = values;
    twoRows.insert(twoRows.end(), values.rbegin(), values.rend());
    std::vector<Colour> twoRowsExpected = expected;
    // With the bottom-left orientation the first stored row is the lowest. The reversed row
    // therefore goes in front here, although it was appended at the end of the samples.
    twoRowsExpected.insert(twoRowsExpected.begin(), expected.rbegin(), expected.rend());

    struct Case {
        const char* what;
        Bytes file;
        FileFormat format;
        std::vector<Colour> expected;
    };
    // The tiled case uses a tile 16 wide for a picture of 7 x 1, so most of each tile lies outside
    // the picture.
    const Case cases[] = {
        {"PNG gray",
         pngBytes({.width = width,
                   .height = 1,
                   .colourType = PNG_COLOR_TYPE_GRAY,
                   .bitDepth = 16,
                   .samples = values}),
         FileFormat::Png, expected},
        {"PNG RGB",
         pngBytes({.width = width,
                   .height = 1,
                   .colourType = PNG_COLOR_TYPE_RGB,
                   .bitDepth = 16,
                   .samples = tripled(values)}),
         FileFormat::Png, expected},
        {"TIFF gray",
         tiffBytes(
             {.width = width, .height = 1, .bitsPerSample = 16, .samples = nativeBytes(values)},
             scratch),
         FileFormat::Tiff, expected},
        {"TIFF RGB",
         tiffBytes({.width = width,
                    .height = 1,
                    .bitsPerSample = 16,
                    .samplesPerPixel = 3,
                    .photometric = PHOTOMETRIC_RGB,
                    .samples = nativeBytes(tripled(values))},
                   scratch),
         FileFormat::Tiff, expected},
        {"TIFF gray in tiles",
         tiffBytes({.width = width,
                    .height = 1,
                    .bitsPerSample = 16,
                    .tileSize = 16,
                    .samples = nativeBytes(values)},
                   scratch),
         FileFormat::Tiff, expected},
        {"TIFF gray stored bottom-up",
         tiffBytes({.width = width,
                    .height = 2,
                    .bitsPerSample = 16,
                    .orientation = ORIENTATION_BOTLEFT,
                    .samples = nativeBytes(twoRows)},
                   scratch),
         FileFormat::Tiff, twoRowsExpected},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Goes through decodePicture with the format named, so that one loop serves both readers.
        EXPECT_EQ(coloursOf(decodePicture(c.format, c.file).bitmap), c.expected);
    }
}

}  // namespace
}  // namespace orlenta

// The encoders, read back by our readers and checked with the libraries.

#include <algorithm>
#include <functional>
#include <random>
#include <set>
#include <string>

#include <gif_lib.h>
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

#include "codecs/AllocationProbe.h"
#include "codecs/CodecTestSupport.h"
#include "codecs/Readers.h"
#include "codecs/Writers.h"
#include "image/EveryTarget.h"

namespace orlenta {
namespace {

using namespace test;

// The index (x + y) % 4 uses all four table entries; at (4, 2) it is 6 % 4 = 2. Red and the dark
// blue in the table keep the picture from being gray, so the quick PNG has to write it as 24-bit
// colours.
Bitmap indexedPicture() {
    Bitmap bitmap(5, 3, PixelFormat::Indexed8);
    bitmap.setColourTable({kBlack, kRed, rgbColour(10, 20, 30), kWhite});
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x) {
            bitmap.row(y)[x] = static_cast<std::uint8_t>((x + y) % 4);
        }
    }
    return bitmap;
}

// Each channel is a multiple of 51, so the reduction to web colours has nothing to round. Red runs
// through all six levels, green through 0, 51 and 102, blue through 255, 204 and 153; at x = 6 red
// and blue are back at their values for x = 0.
Bitmap webColourPicture() {
    Bitmap bitmap(7, 3);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 7; ++x) {
            bitmap.setPixel(x, y,
                            rgbColour(static_cast<std::uint8_t>(51 * (x % 6)),
                                      static_cast<std::uint8_t>(51 * y),
                                      static_cast<std::uint8_t>(255 - 51 * (x % 3))));
        }
    }
    return bitmap;
}

// Every pixel a gray of its own, as a repaired frame holds them: 24 bits.
Bitmap grayPicture() {
    Bitmap bitmap(6, 4);
    for (int y = 0; y < 4; ++y) {
        // The cast keeps the sum modulo 256: at (5, 3) it is 185 + 183 = 368, stored as 112. No
        // two of the 24 pixels meet on the same gray.
        for (int x = 0; x < 6; ++x)
            bitmap.setPixel(x, y, Graufarbe(static_cast<std::uint8_t>(37 * x + 61 * y)));
    }
    return bitmap;
}

// The same grays as 8 bits whose index is the gray, as our readers give a gray file.
Bitmap grayLevelsOf(const Bitmap& picture) {
    Bitmap levels(picture.width(), picture.height(), PixelFormat::Indexed8);
    std::vector<Colour> grays;
    // The table has all 256 entries in order, which lets the loop below store a pixel's gray
    // directly as its index.
    for (int i = 0; i < 256; ++i)
        grays.push_back(Graufarbe(static_cast<std::uint8_t>(i)));
    levels.setColourTable(grays);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x)
            levels.row(y)[x] = picture.gray(x, y);
    }
    return levels;
}

// Two grays that are not their own indices.
Bitmap indexedGrayPicture() {
    Bitmap bitmap(4, 2, PixelFormat::Indexed8);
    // Index 0 is the lighter gray and index 1 the darker one, so an encoder that wrote the indices
    // as if they were grays would give 0 and 1 instead of 200 and 10.
    bitmap.setColourTable({Graufarbe(200), Graufarbe(10)});
    bitmap.row(0)[1] = 1;
    bitmap.row(1)[3] = 1;
    return bitmap;
}

// Joins the parts of the compact file into one run of bytes, which gives it the same signature as
// the other encoders in the table below.
Bytes joinedCompactBmp(const Bitmap& bitmap) {
    return compactBmpFileBytes(bitmap).joined();
}

// Each case encodes its input, decodes the result with our reader and compares pixels and depth.
// The expected picture is given separately because some writers change the representation: an
// indexed colour picture comes back from PNG as 24 bits, and a gray 24-bit one comes back from the
// quick PNG as 8 bits.
TEST(Writers, RoundTripThroughOurReaders) {
    struct Case {
        const char* what;
        std::function<Bytes(const Bitmap&)> encode;
        std::function<Picture(std::span<const std::uint8_t>)> decode;
        Bitmap input;
        Bitmap expected;
        int bitsPerPixel;
    };
    const Case cases[] = {
        {"24-bit bitmap, odd width", encodeBmp24, decodeBmp, patternBitmap(5, 3),
         patternBitmap(5, 3), 24},
        {"24-bit bitmap of an indexed picture", encodeBmp24, decodeBmp, indexedPicture(),
         indexedPicture().toBgr24(), 24},
        {"own format keeps 8 bits and the table", encodeBmp, decodeBmp, indexedPicture(),
         indexedPicture(), 8},
        {"own format of a 24-bit picture", encodeBmp, decodeBmp, patternBitmap(6, 2),
         patternBitmap(6, 2), 24},
        {"PNG", encodePng, decodePng, patternBitmap(9, 7), patternBitmap(9, 7), 24},
        {"PNG of an indexed picture", encodePng, decodePng, indexedPicture(),
         indexedPicture().toBgr24(), 24},
        {"quick PNG of gray 24-bit pixels is 8-bit gray", encodeQuickPng, decodePng, grayPicture(),
         grayLevelsOf(grayPicture()), 8},
        {"quick PNG of an indexed gray picture", encodeQuickPng, decodePng, indexedGrayPicture(),
         grayLevelsOf(indexedGrayPicture().toBgr24()), 8},
        {"quick PNG of colours", encodeQuickPng, decodePng, patternBitmap(9, 7),
         patternBitmap(9, 7), 24},
        {"quick PNG of an indexed colour picture", encodeQuickPng, decodePng, indexedPicture(),
         indexedPicture().toBgr24(), 24},
        {"compact bitmap of gray 24-bit pixels is 8-bit gray", joinedCompactBmp, decodeBmp,
         grayPicture(), grayLevelsOf(grayPicture()), 8},
        {"compact bitmap of colours", joinedCompactBmp, decodeBmp, patternBitmap(5, 3),
         patternBitmap(5, 3), 24},
        {"compact bitmap keeps an indexed picture", joinedCompactBmp, decodeBmp, indexedPicture(),
         indexedPicture(), 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The encoded bytes are a temporary that lives until the end of this statement, so the
        // span handed to decode is valid just while decode runs.
        const Picture picture = c.decode(c.encode(c.input));
        EXPECT_EQ(picture.bitmap, c.expected);
        EXPECT_EQ(picture.bitsPerPixel, c.bitsPerPixel);
    }
}

TEST(BmpWriter, WritesTheClassicBottomUpLayout) {
    const Bitmap bitmap = patternBitmap(5, 3);
    const Bytes bmp = encodeBmp24(bitmap);
    const auto u32 = [&](std::size_t at) {
        // Little-endian, lowest byte first. The bytes are promoted to int, so the result is a
        // signed int and compares directly with the plain numbers below.
        return bmp[at] | (bmp[at + 1] << 8) | (bmp[at + 2] << 16) | (bmp[at + 3] << 24);
    };
    // This has to stay an ASSERT ahead of the lines below, which index the bytes without checking
    // the size.
    ASSERT_EQ(bmp.size(), 54u + 3 * 16);  // 15 bytes a row, padded to 16
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    // The file size field: 54 bytes of headers and 48 of pixels.
    EXPECT_EQ(u32(2), 102);
    EXPECT_EQ(u32(10), 54);  // pixels right after the two headers
    // The second header gives its own size, 40; with the 14 bytes of the file header before it
    // that makes the 54 above.
    EXPECT_EQ(u32(14), 40);
    EXPECT_EQ(u32(22), 3);  // positive height: bottom row first
    EXPECT_EQ(bmp[28], 24);
    // The first stored row is the bottom one, in blue, green, red order.
    const Colour bottomLeft = bitmap.pixel(0, 2);
    EXPECT_EQ(bmp[54], blueOf(bottomLeft));
    EXPECT_EQ(bmp[55], greenOf(bottomLeft));
    EXPECT_EQ(bmp[56], redOf(bottomLeft));
    // Five pixels of three bytes fill offsets 0 to 14 of the row, so offset 15 is its single byte
    // of padding.
    EXPECT_EQ(bmp[54 + 15], 0) << "padding";
}

// Reads a JPEG's header with libjpeg.
struct JpegFacts {
    // The defaults are values that the JPEG test below rejects, so a field left unfilled cannot
    // pass for a result.
    int components = 0;
    bool progressive = true;
    J_COLOR_SPACE colourSpace = JCS_UNKNOWN;
    int firstQuantizer = 0;
};

JpegFacts jpegFacts(const Bytes& jpeg) {
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr errors{};
    // The error manager must be in place before the decompressor is created, because creating it
    // can already report errors.
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, jpeg.data(), jpeg.size());
    // Reading the header goes as far as the start of the scan, by which point the quantization
    // tables are loaded; no pixels need decoding.
    jpeg_read_header(&cinfo, TRUE);
    // The values are copied out here because destroying the decompressor frees the tables. Entry 0
    // of the table is the divisor of the block's mean level.
    const JpegFacts facts{cinfo.num_components, cinfo.progressive_mode == TRUE,
                          cinfo.jpeg_color_space, cinfo.quant_tbl_ptrs[0]->quantval[0]};
    jpeg_destroy_decompress(&cinfo);
    return facts;
}

TEST(JpegWriter, WritesOneGrayComponentBaselineAtQuality90) {
    // One flat colour in whole 8 x 8 blocks leaves just the mean of each block to quantize, so the
    // decoded gray can be predicted closely.
    Bitmap colour(16, 16);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            colour.setPixel(x, y, rgbColour(200, 100, 50));
        }
    }
    // At quality 90 the first quantizer comes from 16 * 20 = 320 percent, plus 50 and divided by
    // 100 in whole numbers, which gives the 3 expected below.
    const Bytes jpeg = encodeJpegGray(colour);
    const JpegFacts facts = jpegFacts(jpeg);
    EXPECT_EQ(facts.components, 1);
    EXPECT_EQ(facts.colourSpace, JCS_GRAYSCALE);
    EXPECT_FALSE(facts.progressive);
    // Quality 90 scales the standard luminance table (16 first) to 20 percent.
    EXPECT_EQ(facts.firstQuantizer, 3);

    const Picture back = decodeJpeg(jpeg);
    EXPECT_EQ(back.bitmap.format(), PixelFormat::Indexed8);
    // 0.299 R + 0.587 G + 0.114 B
    for (const Colour c : coloursOf(back.bitmap)) {
        // 59.8 + 58.7 + 5.7 = 124.2. The margin of 2 allows for the rounding of the lossy coding.
        ASSERT_NEAR(redOf(c), 124, 2);
    }
}

TEST(GifWriter, ReducesToTheWebPaletteAndKeepsOnlyUsedColours) {
    struct GifFacts {
        int mapSize = 0;
        std::vector<Colour> map;
        std::vector<Colour> pixels;
    };
    // Decodes with giflib from memory and copies out the global colour map and the first frame's
    // pixels, resolved from indices to colours.
    const auto readGif = [](const Bytes& gif) {
        // The read position in the bytes. giflib holds a pointer to it as its user data, so it
        // must outlive the open file; both end within this lambda.
        struct Source {
            const Bytes* bytes;
            std::size_t at;
        } source{&gif, 0};
        const auto read = [](GifFileType* file, GifByteType* out, int n) {
            auto* s = static_cast<Source*>(file->UserData);
            // Near the end of the data fewer bytes than wanted are copied, and the smaller count
            // returned tells giflib that the data has run out.
            const int count = std::min<int>(n, static_cast<int>(s->bytes->size() - s->at));
            std::copy_n(s->bytes->begin() + static_cast<std::ptrdiff_t>(s->at), count, out);
            s->at += static_cast<std::size_t>(count);
            return count;
        };
        int error = 0;
        // Opening already calls read for the header and the global colour map; DGifSlurp then
        // decodes the frames.
        GifFileType* file = DGifOpen(&source, read, &error);
        EXPECT_EQ(DGifSlurp(file), GIF_OK);
        GifFacts facts;
        const ColorMapObject* map = file->SColorMap;
        facts.mapSize = map->ColorCount;
        for (int i = 0; i < map->ColorCount; ++i) {
            facts.map.push_back(
                rgbColour(map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue));
        }
        const SavedImage& frame = file->SavedImages[0];
        for (int i = 0; i < frame.ImageDesc.Width * frame.ImageDesc.Height; ++i) {
            facts.pixels.push_back(facts.map[frame.RasterBits[i]]);
        }
        // Closing frees the colour map and the frames, so everything needed has been copied into
        // facts before this.
        DGifCloseFile(file, &error);
        return facts;
    };

    Bitmap ramp(256, 1);
    for (int x = 0; x < 256; ++x) {
        ramp.setPixel(x, 0, Graufarbe(static_cast<std::uint8_t>(x)));
    }
    Bitmap twoColours(3, 1);
    // 250 goes to 255 and 10 to 0, which is pure red. The two pixels not set here are expected to
    // count as black.
    twoColours.setPixel(0, 0, rgbColour(250, 10, 0));
    Bitmap threeColours = twoColours;
    // Rounds to (0, 51, 153): 20 goes down to 0, 40 up to 51 and 160 down to 153.
    threeColours.setPixel(2, 0, rgbColour(20, 40, 160));
    Bitmap indexed(2, 1, PixelFormat::Indexed8);
    // Each channel of 130 goes to 153, since (130 + 25) / 51 is 3. Both pixels are expected to
    // take this one table entry.
    indexed.setColourTable({rgbColour(130, 130, 130)});

    struct Case {
        const char* what;
        Bitmap input;
        // The size of a GIF colour map is a power of two and at least 2, so six colours need 8
        // entries, three need 4, and a single one still gets 2.
        int mapSize;
        std::vector<Colour> usedColours;  // in colour map order
    };
    // The expected maps ascend by colour value with red as the highest byte, not by first
    // appearance: in the picture of three colours red is the first pixel but the last entry.
    const Case cases[] = {
        {"gray ramp: six grays, map of 8",
         ramp,
         8,
         {0x000000, 0x333333, 0x666666, 0x999999, 0xCCCCCC, 0xFFFFFF}},
        {"two colours: map of 2", twoColours, 2, {kBlack, kRed}},
        {"three colours: map of 4", threeColours, 4, {kBlack, rgbColour(0, 51, 153), kRed}},
        {"one colour: map of 2, indexed input", indexed, 2, {rgbColour(153, 153, 153)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const GifFacts facts = readGif(encodeGif216(c.input));
        EXPECT_EQ(facts.mapSize, c.mapSize);
        // Takes as many leading entries as colours are expected; the entries after them just fill
        // the map up to its power of two and are not compared.
        const std::vector<Colour> used(
            facts.map.begin(),
            facts.map.begin() + static_cast<std::ptrdiff_t>(c.usedColours.size()));
        EXPECT_EQ(used, c.usedColours);
        EXPECT_EQ(std::set<Colour>(facts.pixels.begin(), facts.pixels.end()),
                  std::set<Colour>(used.begin(), used.end()))
            << "every listed colour is used, no other";
    }

    // Nearest level per channel: 25 goes down, 26 up.
    const GifFacts rampFacts = readGif(encodeGif216(ramp));
    // The levels are 51 apart, so the midpoint between two is never a whole number and no tie can
    // occur. Adding 25 before the whole-number division picks the nearest: 25 gives 50 / 51 = 0,
    // 26 gives 51 / 51 = 1, and 255 gives 280 / 51 = 5, which is 255 again.
    for (int x = 0; x < 256; ++x) {
        ASSERT_EQ(rampFacts.pixels[x], Graufarbe(static_cast<std::uint8_t>((x + 25) / 51 * 51)))
            << x;
    }
    EXPECT_EQ(rampFacts.pixels[25], Graufarbe(0));
    EXPECT_EQ(rampFacts.pixels[26], Graufarbe(51));
}

TEST(GifWriter, WebColoursSurviveUnchanged) {
    const Bitmap input = webColourPicture();
    // Compared as 24-bit pixels, so the order and size of the GIF's colour map do not matter.
    EXPECT_EQ(decodeGif(encodeGif216(input)).bitmap.toBgr24(), input);
}

// A gradient with noise of up to spread gray levels either way, as cameras give.
Bitmap noisyGray(int width, int height, int spread) {
    // The fixed seed makes the picture the same on each run, so a comparison of file sizes does
    // not vary from one run to the next.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> noise(-spread, spread);
    Bitmap bitmap(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The gradient starts at 60 in the top left corner and stays below 200; in a 256 x 256
            // picture the last pixel has 60 + 69 + 69 = 198. With the spreads used here, up to 20,
            // the clamp below has nothing to cut. A spread of 0 gives the bare gradient.
            const int base = 60 + 70 * x / width + 70 * y / height;
            bitmap.setPixel(
                x, y,
                Graufarbe(static_cast<std::uint8_t>(std::clamp(base + noise(random), 0, 255))));
        }
    }
    return bitmap;
}

// Every pixel an independent gray level: the worst case for compression.
Bitmap grayNoise(int width, int height) {
    std::mt19937 random(9);
    Bitmap bitmap(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The cast keeps the low 8 of the generator's 32 bits, so each of the 256 grays is
            // equally likely.
            bitmap.setPixel(x, y, Graufarbe(static_cast<std::uint8_t>(random())));
        }
    }
    return bitmap;
}

// Random bytes go straight into the pixel memory, so the three channels of a pixel are independent
// and the picture is almost surely not gray, which the quick PNG's colour case needs.
Bitmap noisyColour(int width, int height) {
    std::mt19937 random(8);
    Bitmap bitmap(width, height);
    for (std::uint8_t& byte : bitmap.bytes()) {
        byte = static_cast<std::uint8_t>(random());
    }
    return bitmap;
}

// The chunks of a PNG file as they stand, checked against zlib's checksum.
struct PngChunks {
    std::vector<std::string> types;
    std::vector<std::size_t> idatSizes;
    Bytes idat;  // joined
    // Starts true and is cleared by the first chunk whose checksum differs; later matches do not
    // set it again.
    bool checksumsMatch = true;
};

// Walks from chunk to chunk by their length fields. Each takes 12 bytes besides its data: four for
// the length, four for the type and four for the checksum.
PngChunks chunksOf(const Bytes& png) {
    const auto big32 = [&](std::size_t at) {
        // Most significant byte first, as PNG stores its numbers. The widening to 32 unsigned bits
        // comes before the shift, so a top byte of 128 or more does not turn the value negative.
        return std::uint32_t{png[at]} << 24 | std::uint32_t{png[at + 1]} << 16 |
               std::uint32_t{png[at + 2]} << 8 | png[at + 3];
    };
    PngChunks chunks;
    // The first chunk follows the 8 bytes of the PNG signature, which this walk skips without
    // comparing them.
    std::size_t at = 8;
    while (at + 12 <= png.size()) {
        const std::uint32_t length = big32(at);
        // A chunk that claims more bytes than the file has ends the walk with at short of the end,
        // and the check after the loop records it.
        if (at + 12 + length > png.size()) break;
        const auto type = png.begin() + static_cast<std::ptrdiff_t>(at + 4);
        const auto data = type + 4;
        chunks.types.emplace_back(type, data);
        if (chunks.types.back() == "IDAT") {
            chunks.idatSizes.push_back(length);
            chunks.idat.insert(chunks.idat.end(), data, data + length);
        }
        // The checksum covers the type and the data but not the length field, hence the start at
        // offset 4 and the 4 bytes added to the length.
        const uLong crc = crc32(0, png.data() + at + 4, length + 4);
        if (crc != big32(at + 8 + length)) chunks.checksumsMatch = false;
        at += 12 + length;
    }
    // This entry is no chunk type, so a cut-off or over-long file fails the comparison of the type
    // list in the tests.
    if (at != png.size()) chunks.types.emplace_back("(trailing bytes)");
    return chunks;
}

// What libpng makes of a PNG: the header's fields and the pixels as BGR.
struct LibpngView {
    int bitDepth = 0;
    int colourType = -1;
    int interlace = -1;
    Bitmap pixels;
};

bool readWithLibpng(png_structp png, png_infop info, const Bytes& file, LibpngView& view,
                    std::vector<png_bytep>& rows) {
    // libpng reports an error by jumping back to this line, which then returns false. The rows and
    // the view belong to the caller, so the jump does not skip their destructors.
    if (setjmp(png_jmpbuf(png))) return false;
    struct Source {
        const Bytes* bytes;
        std::size_t at;
    } source{&file, 0};
    png_set_read_fn(png, &source, [](png_structp p, png_bytep out, png_size_t wanted) {
        auto* s = static_cast<Source*>(png_get_io_ptr(p));
        // The position never passes the size, so the subtraction cannot wrap. png_error does not
        // return, so the copy below runs only with enough bytes left.
        if (wanted > s->bytes->size() - s->at) png_error(p, "truncated");
        std::copy_n(s->bytes->begin() + static_cast<std::ptrdiff_t>(s->at), wanted, out);
        s->at += wanted;
    });
    png_read_info(png, info);
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    png_get_IHDR(png, info, &width, &height, &view.bitDepth, &view.colourType, &view.interlace,
                 nullptr, nullptr);
    // Gray files and other depths stop here with their header fields filled in and the pixels left
    // empty. That still counts as read; the caller checks such pixels through our own reader.
    if (view.bitDepth != 8 || view.colourType != PNG_COLOR_TYPE_RGB) return true;
    // Must come before the rows are read: the file holds red first, the bitmap blue first, and
    // without this the two would be swapped.
    png_set_bgr(png);
    view.pixels = Bitmap(static_cast<int>(width), static_cast<int>(height));
    for (int y = 0; y < view.pixels.height(); ++y) {
        // The pointers lead into the view's own pixel memory, so libpng decodes straight into the
        // bitmap, which must not be replaced until the image is read.
        rows.push_back(view.pixels.row(y));
    }
    png_read_image(png, rows.data());
    // Reads on to the IEND chunk, so an error after the pixels is also reported.
    png_read_end(png, nullptr);
    return true;
}

LibpngView libpngView(const Bytes& file) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    LibpngView view;
    std::vector<png_bytep> rows;
    // The result is kept until the structures are freed, so they are released whether libpng
    // accepted the file or not.
    const bool read = readWithLibpng(png, info, file, view, rows);
    png_destroy_read_struct(&png, &info, nullptr);
    EXPECT_TRUE(read) << "libpng refused the file";
    return view;
}

TEST(PngWriter, WritesRgb8NotInterlacedWithSubOnEveryRow) {
    struct Case {
        const char* what;
        Bitmap input;
        // A lower limit rather than an exact count, so the case for several chunks does not fix
        // the size at which the writer splits its data.
        std::size_t leastIdatChunks = 1;
    };
    const Case cases[] = {
        {"1 x 1", patternBitmap(1, 1)},
        {"width 2", patternBitmap(2, 3)},
        {"width 3", patternBitmap(3, 2)},
        {"width 5", patternBitmap(5, 4)},
        {"width 16, one pixel short of a block after the first", noisyColour(16, 3)},
        {"width 17, the first pixel and one block", noisyColour(17, 3)},
        {"width 18, one pixel after the block", noisyColour(18, 3)},
        {"width 47, two blocks and 14 more", noisyColour(47, 5)},
        {"width 33, the first pixel and 32", noisyColour(33, 3)},
        {"width 66, the first pixel, 64 and one", noisyColour(66, 2)},
        {"gray", noisyGray(61, 9, 20)},
        {"Indexed8 as its colours", indexedPicture()},
        {"several IDAT chunks", noisyColour(300, 300), 3},
    };
    // The filter's vector loop, under every instruction set there is.
    testing_support::forEveryTarget([&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            const Bytes png = encodePng(c.input);
            const PngChunks chunks = chunksOf(png);
            EXPECT_GE(chunks.idatSizes.size(), c.leastIdatChunks);
            // The list is built from the number of IDAT chunks found, so the comparison demands
            // one unbroken run of them between IHDR and IEND and no other chunk.
            std::vector<std::string> expectedTypes{"IHDR"};
            expectedTypes.insert(expectedTypes.end(), chunks.idatSizes.size(), "IDAT");
            expectedTypes.emplace_back("IEND");
            EXPECT_EQ(chunks.types, expectedTypes);
            EXPECT_TRUE(chunks.checksumsMatch);
            // Adding 1 to i instead of subtracting 1 from the size keeps the loop from running
            // when there are no chunks at all.
            for (std::size_t i = 0; i + 1 < chunks.idatSizes.size(); ++i) {
                EXPECT_EQ(chunks.idatSizes[i], chunks.idatSizes.front())
                    << "only the last is shorter";
            }

            const LibpngView view = libpngView(png);
            EXPECT_EQ(view.bitDepth, 8);
            EXPECT_EQ(view.colourType, PNG_COLOR_TYPE_RGB);
            EXPECT_EQ(view.interlace, PNG_INTERLACE_NONE);
            EXPECT_EQ(view.pixels, c.input.toBgr24());

            // A row is its filter byte and three bytes a pixel, so 16 bytes at a width of 5.
            const std::size_t rowBytes = 1 + 3 * static_cast<std::size_t>(c.input.width());
            // The spare byte at the end exposes a stream that is too long: one extra byte makes
            // rawSize too large, and more than one makes uncompress fail. At 5 x 4 the buffer has
            // 65 bytes for the 64 expected.
            Bytes raw(rowBytes * static_cast<std::size_t>(c.input.height()) + 1);
            uLongf rawSize = raw.size();
            ASSERT_EQ(uncompress(raw.data(), &rawSize, chunks.idat.data(), chunks.idat.size()),
                      Z_OK);
            ASSERT_EQ(rawSize, raw.size() - 1) << "one filter byte per row and nothing more";
            for (std::size_t y = 0; y < static_cast<std::size_t>(c.input.height()); ++y) {
                // Filter type 1 is Sub, which stores each byte as the difference from the same
                // channel of the pixel to its left.
                ASSERT_EQ(raw[y * rowBytes], 1) << "filter of row " << y;
            }
        }
    });
}

TEST(PngWriter, IsNoLargerThanLibpngWithZlibLevel7) {
    struct Case {
        const char* what;
        Bitmap input;
    };
    const Case cases[] = {
        {"camera noise on a gradient", noisyGray(256, 256, 6)},
        {"independent gray levels", grayNoise(256, 256)},
        {"a clean gradient, which compresses very well", noisyGray(600, 400, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The reference uses the same colour type and the same filter as our writer, so the sizes
        // differ by the compression and the framing, not by the choice of filter.
        PngLayout layout{.width = c.input.width(),
                         .height = c.input.height(),
                         .colourType = PNG_COLOR_TYPE_RGB,
                         .filters = PNG_FILTER_SUB,
                         .compressionLevel = 7};
        for (const Colour colour : coloursOf(c.input)) {
            layout.samples.insert(layout.samples.end(),
                                  {redOf(colour), greenOf(colour), blueOf(colour)});
        }
        const Bytes reference = pngBytes(layout);
        // Stops the test if the reference holds other pixels, because the size comparison would
        // then mean nothing.
        ASSERT_EQ(decodePng(reference).bitmap, c.input) << "the reference holds the same pixels";
        EXPECT_LE(encodePng(c.input).size(), reference.size());
    }
}

// The clipboard's PNG: gray where every pixel is, Sub on every row, and
// stored blocks for noise that compression would hardly shrink.
TEST(PngWriter, QuickPngIsGrayWhereItCanAndStoresNoise) {
    struct Case {
        const char* what;
        Bitmap input;
        int colourType;
        bool stored;
    };
    const Case cases[] = {
        {"independent gray levels", grayNoise(256, 256), PNG_COLOR_TYPE_GRAY, true},
        {"a clean gradient", noisyGray(600, 400, 0), PNG_COLOR_TYPE_GRAY, false},
        {"gray as indices", indexedGrayPicture(), PNG_COLOR_TYPE_GRAY, true},
        {"colour noise over several chunks", noisyColour(300, 300), PNG_COLOR_TYPE_RGB, true},
        {"colours that compress", patternBitmap(400, 300), PNG_COLOR_TYPE_RGB, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes png = encodeQuickPng(c.input);
        const PngChunks chunks = chunksOf(png);
        EXPECT_TRUE(chunks.checksumsMatch);
        const LibpngView view = libpngView(png);
        EXPECT_EQ(view.bitDepth, 8);
        EXPECT_EQ(view.colourType, c.colourType);
        // Both sides are brought to 24 bits because our reader gives a gray PNG as 8-bit indices
        // while the input may be colours or another table.
        EXPECT_EQ(decodePng(png).bitmap.toBgr24(), c.input.toBgr24());
        // The first deflate block's type, after the two bytes of the zlib header.
        ASSERT_GT(chunks.idat.size(), 2u);
        // Bit 0 marks the last block and the next two bits hold its type, where 0 means stored. A
        // byte of 1 gives 0, a stored last block; a byte of 5 gives 2, a compressed one.
        EXPECT_EQ((chunks.idat[2] >> 1 & 3) == 0, c.stored);

        const std::size_t samples = c.colourType == PNG_COLOR_TYPE_GRAY ? 1 : 3;
        const std::size_t rowBytes = 1 + samples * static_cast<std::size_t>(c.input.width());
        // There is no spare byte here: a stream longer than the rows does not fit, and uncompress
        // then returns an error instead of Z_OK.
        Bytes raw(rowBytes * static_cast<std::size_t>(c.input.height()));
        uLongf rawSize = raw.size();
        ASSERT_EQ(uncompress(raw.data(), &rawSize, chunks.idat.data(), chunks.idat.size()), Z_OK);
        for (std::size_t y = 0; y < static_cast<std::size_t>(c.input.height()); ++y) {
            ASSERT_EQ(raw[y * rowBytes], 1) << "filter of row " << y;
        }
    }
}

TEST(PngWriter, OutOfMemoryIsASaveError) {
    // The picture is made before the limit is set up, since its own pixels take about 3 million
    // bytes, more than the 1 << 20 given below.
    const Bitmap input = noisyGray(1000, 1000, 6);
    const RefuseAllocations refuse(1 << 20);
    try {
        encodePng(input);
        ADD_FAILURE() << "no error";
    } catch (const SaveError& error) {
        EXPECT_STREQ(error.what(), "Das PNG-Bild kann nicht erzeugt werden: kein Speicher");
    }
}

TEST(Writers, RefuseWhatTheirFormatCannotHold) {
    EXPECT_THROW(encodeJpegGray(Bitmap()), SaveError);
    EXPECT_THROW(encodePng(Bitmap()), SaveError);
    EXPECT_THROW(encodeGif216(Bitmap()), SaveError);
    // GIF stores its width in 16 bits, so 65535 is the widest it can hold and this is one pixel
    // more.
    EXPECT_THROW(encodeGif216(Bitmap(65536, 1)), SaveError);
}

}  // namespace
}  // namespace orlenta

namespace orlenta {
namespace {

// A gray frame writes the bytes its gray colours would: the same file as the
// 24-bit picture with red = green = blue, a deep frame that of its 8-bit
// reduction.
TEST(Writers, GrayFramesWriteWhatTheirGrayColoursWould) {
    std::mt19937 rng(7);
    // The generator is captured by reference, so each frame continues the random sequence instead
    // of repeating the start of the last one.
    const auto noisyFrame = [&rng](PixelFormat format, int white, int width, int height) {
        Bitmap frame(width, height, format);
        frame.setWhiteLevel(white);
        std::uniform_int_distribution<int> sample(0, white);
        for (int y = 0; y < height; ++y) {
            // The first two pixels of the top row are 0 and the white level, so both ends of the
            // range occur in each frame at least two pixels wide. The 1 x 1 frame is just black.
            for (int x = 0; x < width; ++x)
                frame.setGray(x, y, y == 0 && x < 2 ? x * white : sample(rng));
        }
        return frame;
    };
    struct Writer {
        const char* what;
        std::function<Bytes(const Bitmap&)> encode;
    };
    const Writer writers[] = {
        {"24-bit bitmap", encodeBmp24},
        {"bitmap of its own format", encodeBmp},
        {"PNG", encodePng},
        {"GIF", encodeGif216},
        {"JPEG", encodeJpegGray},
    };
    struct Frame {
        PixelFormat format;
        int white;
        int width;
        int height;
    };
    // The white levels cover samples that are already 8-bit grays (255) and ones that must be
    // scaled down (4095, 65535) or up (100). The odd widths make the BMP rows need padding.
    for (const Frame f :
         {Frame{PixelFormat::Gray8, 255, 1, 1}, Frame{PixelFormat::Gray8, 255, 37, 9},
          Frame{PixelFormat::Gray16, 4095, 13, 6}, Frame{PixelFormat::Gray16, 65535, 8, 8},
          Frame{PixelFormat::Gray8, 100, 5, 4}}) {
        const Bitmap frame = noisyFrame(f.format, f.white, f.width, f.height);
        // This conversion does the reduction to 8 bits once for all writers; each writer given the
        // deep frame must arrive at the same values itself for the files to match.
        const Bitmap colour = frame.toBgr24();
        for (const Writer& writer : writers) {
            SCOPED_TRACE(testing::Message() << writer.what << ", white level " << f.white << ", "
                                            << f.width << "x" << f.height);
            EXPECT_EQ(writer.encode(frame), writer.encode(colour));
        }
    }
}

// A row longer than the buffer the written rows are made in comes out whole.
TEST(BmpWriter, MakesRowsLongerThanItsBufferWhole) {
    // At three bytes a pixel the row is at least 3001 bytes longer than the buffer, even when the
    // division by 3 drops a remainder of 2.
    const int width = static_cast<int>(FileBytes::kMadeBytesAtATime / 3) + 1001;
    Bitmap frame(width, 2, PixelFormat::Gray8);
    // The rows repeat with periods of 251 and 7 and differ from each other, so a piece that is
    // lost, shifted or put in the wrong row changes the file.
    for (int x = 0; x < width; ++x) {
        frame.setGray(x, 0, x % 251);
        frame.setGray(x, 1, 255 - x % 7);
    }
    // Compared as a plain condition, so a failure does not print the two long files.
    EXPECT_TRUE(encodeBmp24(frame) == encodeBmp24(frame.toBgr24()));
}

}  // namespace
}  // namespace orlenta

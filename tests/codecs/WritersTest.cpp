// The encoders, read back by our readers and checked with the libraries.

#include <algorithm>
#include <functional>
#include <set>

#include <gif_lib.h>
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <zlib.h>

#include "codecs/CodecTestSupport.h"
#include "codecs/Readers.h"
#include "codecs/Writers.h"

namespace orlenta {
namespace {

using namespace test;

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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Picture picture = c.decode(c.encode(c.input));
        EXPECT_EQ(picture.bitmap, c.expected);
        EXPECT_EQ(picture.bitsPerPixel, c.bitsPerPixel);
    }
}

TEST(BmpWriter, WritesTheClassicBottomUpLayout) {
    const Bitmap bitmap = patternBitmap(5, 3);
    const Bytes bmp = encodeBmp24(bitmap);
    const auto u32 = [&](std::size_t at) {
        return bmp[at] | (bmp[at + 1] << 8) | (bmp[at + 2] << 16) | (bmp[at + 3] << 24);
    };
    ASSERT_EQ(bmp.size(), 54u + 3 * 16);  // 15 bytes a row, padded to 16
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    EXPECT_EQ(u32(2), 102);
    EXPECT_EQ(u32(10), 54);  // pixels right after the two headers
    EXPECT_EQ(u32(14), 40);
    EXPECT_EQ(u32(22), 3);  // positive height: bottom row first
    EXPECT_EQ(bmp[28], 24);
    // The first stored row is the bottom one, in blue, green, red order.
    const Colour bottomLeft = bitmap.pixel(0, 2);
    EXPECT_EQ(bmp[54], blueOf(bottomLeft));
    EXPECT_EQ(bmp[55], greenOf(bottomLeft));
    EXPECT_EQ(bmp[56], redOf(bottomLeft));
    EXPECT_EQ(bmp[54 + 15], 0) << "padding";
}

// Reads a JPEG's header with libjpeg.
struct JpegFacts {
    int components = 0;
    bool progressive = true;
    J_COLOR_SPACE colourSpace = JCS_UNKNOWN;
    int firstQuantizer = 0;
};

JpegFacts jpegFacts(const Bytes& jpeg) {
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr errors{};
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, jpeg.data(), jpeg.size());
    jpeg_read_header(&cinfo, TRUE);
    const JpegFacts facts{cinfo.num_components, cinfo.progressive_mode == TRUE,
                          cinfo.jpeg_color_space, cinfo.quant_tbl_ptrs[0]->quantval[0]};
    jpeg_destroy_decompress(&cinfo);
    return facts;
}

TEST(JpegWriter, WritesOneGrayComponentBaselineAtQuality90) {
    Bitmap colour(16, 16);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            colour.setPixel(x, y, rgbColour(200, 100, 50));
        }
    }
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
        ASSERT_NEAR(redOf(c), 124, 2);
    }
}

TEST(GifWriter, ReducesToTheWebPaletteAndKeepsOnlyUsedColours) {
    struct GifFacts {
        int mapSize = 0;
        std::vector<Colour> map;
        std::vector<Colour> pixels;
    };
    const auto readGif = [](const Bytes& gif) {
        struct Source {
            const Bytes* bytes;
            std::size_t at;
        } source{&gif, 0};
        const auto read = [](GifFileType* file, GifByteType* out, int n) {
            auto* s = static_cast<Source*>(file->UserData);
            const int count = std::min<int>(n, static_cast<int>(s->bytes->size() - s->at));
            std::copy_n(s->bytes->begin() + static_cast<std::ptrdiff_t>(s->at), count, out);
            s->at += static_cast<std::size_t>(count);
            return count;
        };
        int error = 0;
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
        DGifCloseFile(file, &error);
        return facts;
    };

    Bitmap ramp(256, 1);
    for (int x = 0; x < 256; ++x) {
        ramp.setPixel(x, 0, Graufarbe(static_cast<std::uint8_t>(x)));
    }
    Bitmap twoColours(3, 1);
    twoColours.setPixel(0, 0, rgbColour(250, 10, 0));
    Bitmap threeColours = twoColours;
    threeColours.setPixel(2, 0, rgbColour(20, 40, 160));
    Bitmap indexed(2, 1, PixelFormat::Indexed8);
    indexed.setColourTable({rgbColour(130, 130, 130)});

    struct Case {
        const char* what;
        Bitmap input;
        int mapSize;
        std::vector<Colour> usedColours;  // in colour map order
    };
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
    for (int x = 0; x < 256; ++x) {
        ASSERT_EQ(rampFacts.pixels[x], Graufarbe(static_cast<std::uint8_t>((x + 25) / 51 * 51)))
            << x;
    }
    EXPECT_EQ(rampFacts.pixels[25], Graufarbe(0));
    EXPECT_EQ(rampFacts.pixels[26], Graufarbe(51));
}

TEST(GifWriter, WebColoursSurviveUnchanged) {
    const Bitmap input = webColourPicture();
    EXPECT_EQ(decodeGif(encodeGif216(input)).bitmap.toBgr24(), input);
}

TEST(PngWriter, WritesRgb8NotInterlacedWithSubFilterAtLevel7) {
    const Bitmap bitmap = patternBitmap(13, 6);
    const Bytes png = encodePng(bitmap);
    const auto big32 = [&](std::size_t at) {
        return std::uint32_t{png[at]} << 24 | std::uint32_t{png[at + 1]} << 16 |
               std::uint32_t{png[at + 2]} << 8 | png[at + 3];
    };
    Bytes compressed;
    std::size_t at = 8;
    while (at + 8 <= png.size()) {
        const std::uint32_t length = big32(at);
        const std::string type(png.begin() + static_cast<std::ptrdiff_t>(at + 4),
                               png.begin() + static_cast<std::ptrdiff_t>(at + 8));
        if (type == "IHDR") {
            EXPECT_EQ(png[at + 16], 8) << "bit depth";
            EXPECT_EQ(png[at + 17], 2) << "colour type RGB";
            EXPECT_EQ(png[at + 20], 0) << "interlace";
        }
        if (type == "IDAT") {
            compressed.insert(compressed.end(), png.begin() + static_cast<std::ptrdiff_t>(at + 8),
                              png.begin() + static_cast<std::ptrdiff_t>(at + 8 + length));
        }
        EXPECT_NE(type, "tRNS");
        at += 12 + length;
    }
    ASSERT_GE(compressed.size(), 2u);
    EXPECT_EQ(compressed[1] >> 6, 3) << "zlib marks levels 7 to 9 with 3";

    const std::size_t rowBytes = 1 + 3 * 13;
    Bytes raw(rowBytes * 6);
    uLongf rawSize = raw.size();
    ASSERT_EQ(uncompress(raw.data(), &rawSize, compressed.data(), compressed.size()), Z_OK);
    ASSERT_EQ(rawSize, raw.size());
    for (int y = 0; y < 6; ++y) {
        EXPECT_EQ(raw[y * rowBytes], 1) << "filter of row " << y;
    }
}

TEST(Writers, RefuseWhatTheirFormatCannotHold) {
    EXPECT_THROW(encodeJpegGray(Bitmap()), SaveError);
    EXPECT_THROW(encodePng(Bitmap()), SaveError);
    EXPECT_THROW(encodeGif216(Bitmap()), SaveError);
    EXPECT_THROW(encodeGif216(Bitmap(65536, 1)), SaveError);
}

}  // namespace
}  // namespace orlenta

// Frames of their own depth: TIFF, PGM, FITS and PNG files of 8 to 16-bit
// gray (and what has to be scaled into it), written by the libraries or by
// hand, and every gray format's round trip.

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include <gtest/gtest.h>
#include <png.h>
#include <tiffio.h>

#include "codecs/CodecTestSupport.h"
#include "codecs/Readers.h"
#include "codecs/Writers.h"
#include "image/GrayFrames.h"

namespace orlenta {
namespace {

using namespace test;

// Goes row by row from the top, the order in which Expected lists its samples.
std::vector<int> samplesOf(const Bitmap& bitmap) {
    std::vector<int> samples;
    for (int y = 0; y < bitmap.height(); ++y) {
        for (int x = 0; x < bitmap.width(); ++x)
            samples.push_back(bitmap.gray(x, y));
    }
    return samples;
}

// What a reader made of a file: its format, size, white level, samples and note.
struct Expected {
    PixelFormat format;
    int width;
    int height;
    int white;
    std::vector<int> samples;
    std::string note = {};  // a part of the note; empty: no note
};

// The sizes are asserted, so a mismatch ends the helper before the sample lists are compared; the
// calling test still goes on to its next case. An empty expected note demands an empty note, so a
// reader that reports a conversion where none was expected fails, while a given text need only
// occur somewhere in the note.
void expectPicture(const Picture& picture, const Expected& e) {
    EXPECT_EQ(picture.bitmap.format(), e.format);
    ASSERT_EQ(picture.bitmap.width(), e.width);
    ASSERT_EQ(picture.bitmap.height(), e.height);
    EXPECT_EQ(picture.bitmap.whiteLevel(), e.white);
    EXPECT_EQ(samplesOf(picture.bitmap), e.samples);
    if (e.note.empty()) {
        EXPECT_EQ(picture.note, "");
    } else {
        EXPECT_NE(picture.note.find(e.note), std::string::npos) << picture.note;
    }
}

// Three bytes a value, least significant first: 0x800000 becomes 00 00 80.
Bytes native24(const std::vector<std::uint32_t>& values) {
    Bytes bytes;
    for (const std::uint32_t v : values) {
        for (int i = 0; i < 3; ++i)
            bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    return bytes;
}

// Sends each layout through tiffBytes and decodeTiff. Depths of 10, 12 and 14 bits must come out
// unscaled with a white level of 2^n - 1, while 6-bit samples become 8-bit grays: 21 * 255 / 63 =
// 85. Where white is zero, the samples are turned round within their own range, so 100 becomes
// 4095 - 100 = 3995.
TEST(TiffReader, KeepsGraySamplesAtTheirDepth) {
    const TempDir scratch;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<int> tiled;
    // The largest product is 359 * 181 = 64979, so the remainder never wraps and all 360 samples
    // differ. A tile put in the wrong place therefore shows up in the comparison.
    for (int i = 0; i < 20 * 18; ++i)
        tiled.push_back(i * 181 % 65536);
    // Floating point expectations are rounded: 0.25 * 65535 = 16383.75 gives 16384. From -2 to 2.5
    // the range is 4.5, so 0 becomes 2 / 4.5 * 65535, about 29127. Wider integers lose their low
    // bits: 0x800000 of 24 bits is 32768 of 16. MaxSampleValue counts as the white level only when
    // no sample exceeds it, which is why 4095 is taken and 100 beside a sample of 200 is not.
    struct Case {
        const char* what;
        TiffLayout layout;
        Expected expected;
    };
    // clang-format off
    const Case cases[] = {
        {"10-bit gray, packed, LZW",
         {.width = 3, .height = 2, .bitsPerSample = 10,
          .samples = packedSamples({0, 1, 1023, 512, 300, 7}, 10, 3)},
         {PixelFormat::Gray16, 3, 2, 1023, {0, 1, 1023, 512, 300, 7}}},
        {"12-bit gray, uncompressed",
         {.width = 3, .height = 1, .bitsPerSample = 12, .samples = packedSamples({0, 4095, 2049}, 12, 3),
          .compression = COMPRESSION_NONE},
         {PixelFormat::Gray16, 3, 1, 4095, {0, 4095, 2049}}},
        {"14-bit gray, Deflate",
         {.width = 3, .height = 1, .bitsPerSample = 14, .samples = packedSamples({16383, 5, 8191}, 14, 3),
          .compression = COMPRESSION_ADOBE_DEFLATE},
         {PixelFormat::Gray16, 3, 1, 16383, {16383, 5, 8191}}},
        {"16-bit gray in PackBits tiles larger than the rest of the picture",
         {.width = 20, .height = 18, .bitsPerSample = 16, .tileSize = 16,
          .samples = nativeSamples16(tiled), .compression = COMPRESSION_PACKBITS},
         {PixelFormat::Gray16, 20, 18, 65535, tiled}},
        {"12-bit gray, white is zero",
         {.width = 3, .height = 1, .bitsPerSample = 12, .photometric = PHOTOMETRIC_MINISWHITE,
          .samples = packedSamples({0, 4095, 100}, 12, 3)},
         {PixelFormat::Gray16, 3, 1, 4095, {4095, 0, 3995}}},
        {"16-bit signed, moved up by 32768",
         {.width = 4, .height = 1, .bitsPerSample = 16,
          .samples = nativeSamples16({-32768, -1, 0, 32767}), .sampleFormat = SAMPLEFORMAT_INT},
         {PixelFormat::Gray16, 4, 1, 65535, {0, 32767, 32768, 65535}, "um 32768 verschoben"}},
        {"32-bit floating point within [0, 1]",
         {.width = 4, .height = 1, .bitsPerSample = 32,
          .samples = nativeFloats({0, 0.25f, 1, 0.5f}), .sampleFormat = SAMPLEFORMAT_IEEEFP},
         {PixelFormat::Gray16, 4, 1, 65535, {0, 16384, 65535, 32768},
          "Gleitkommawerte von 0 bis 1 auf 0 bis 65535 skaliert"}},
        {"32-bit floating point beyond [0, 1]: scaled from its range, NaN as 0",
         {.width = 4, .height = 1, .bitsPerSample = 32,
          .samples = nativeFloats({-2, 0, 2.5f, nan}), .sampleFormat = SAMPLEFORMAT_IEEEFP},
         {PixelFormat::Gray16, 4, 1, 65535, {0, 29127, 65535, 0},
          "Gleitkommawerte von -2 bis 2,5 auf 0 bis 65535 skaliert"}},
        {"16-bit gray, MaxSampleValue gives the white level",
         {.width = 2, .height = 1, .bitsPerSample = 16, .samples = nativeSamples16({4095, 7}),
          .maxSampleValue = 4095},
         {PixelFormat::Gray16, 2, 1, 4095, {4095, 7}}},
        {"16-bit gray, MaxSampleValue below a sample: not a white level",
         {.width = 2, .height = 1, .bitsPerSample = 16, .samples = nativeSamples16({200, 7}),
          .maxSampleValue = 100},
         {PixelFormat::Gray16, 2, 1, 65535, {200, 7}}},
        {"8-bit gray, MaxSampleValue 100: a frame of white level 100",
         {.width = 2, .height = 1, .samples = {100, 3}, .maxSampleValue = 100},
         {PixelFormat::Gray8, 2, 1, 100, {100, 3}}},
        {"24-bit gray, rounded to 16 bits",
         {.width = 3, .height = 1, .bitsPerSample = 24,
          .samples = native24({0, 0xFFFFFF, 0x800000}), .compression = COMPRESSION_NONE},
         {PixelFormat::Gray16, 3, 1, 65535, {0, 65535, 32768}, "24-Bit-Werte auf 16 Bit gerundet"}},
        {"32-bit gray, rounded to 16 bits",
         {.width = 2, .height = 1, .bitsPerSample = 32,
          .samples = {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x01, 0x00}},
         {PixelFormat::Gray16, 2, 1, 65535, {65535, 1}, "32-Bit-Werte"}},
        {"16-bit gray with alpha: alpha dropped",
         {.width = 2, .height = 1, .bitsPerSample = 16, .samplesPerPixel = 2,
          .samples = nativeSamples16({100, 0, 200, 65535}), .extraSample = EXTRASAMPLE_UNASSALPHA},
         {PixelFormat::Gray16, 2, 1, 65535, {100, 200}}},
        {"6-bit gray as 8-bit grays",
         {.width = 3, .height = 1, .bitsPerSample = 6, .samples = packedSamples({0, 63, 21}, 6, 3)},
         {PixelFormat::Indexed8, 3, 1, 255, {0, 255, 85}}},
    };
    // clang-format on
    for (const Case& c : cases) {
        // Adds the case's description to every failure reported inside this pass of the loop.
        SCOPED_TRACE(c.what);
        // All cases share one scratch folder; each file is read back into memory before the next
        // one overwrites it.
        expectPicture(decodeTiff(tiffBytes(c.layout, scratch)), c.expected);
    }
}

TEST(TiffReader, RefusesRowsTooLongToHold) {
    // Found by fuzzing: 65535 samples of 16 bits a pixel, rows of 8 GB.
    EXPECT_THROW(decodeTiff(tiffHeaderClaiming(65529, 3, 16, 65535)), LoadError);
    // At 1 bit a sample a row is 65529 * 65535 = 4294443015 bits, about 537 MB. That is just below
    // 2^32, so a check for overflow in unsigned 32-bit arithmetic alone would let it pass.
    EXPECT_THROW(decodeTiff(tiffHeaderClaiming(65529, 3, 1, 65535)), LoadError);
}

// Lays out all reds, then all greens, then all blues, as tiffBytes splits them. Multiplying by 257
// spreads 8 bits evenly over 16, so 255 becomes 65535 and 128 becomes 0x8080. Entries without a
// colour stay black, and there must not be more colours than entries.
std::vector<std::uint16_t> colourMapOf(const std::vector<Colour>& colours, std::size_t entries) {
    std::vector<std::uint16_t> map(3 * entries, 0);
    for (std::size_t i = 0; i < colours.size(); ++i) {
        map[i] = static_cast<std::uint16_t>(redOf(colours[i]) * 257);
        map[entries + i] = static_cast<std::uint16_t>(greenOf(colours[i]) * 257);
        map[2 * entries + i] = static_cast<std::uint16_t>(blueOf(colours[i]) * 257);
    }
    return map;
}

TEST(TiffReader, ReadsColourOfEveryDepthAndLayout) {
    const TempDir scratch;
    // Only entry 0 gets a colour here. Entry n has its red at n, its green at 65536 + n and its
    // blue at 131072 + n, which the indices below follow.
    std::vector<std::uint16_t> wideMap = colourMapOf({kRed}, 65536);
    wideMap[65535] = 0;  // entry 65535: blue
    wideMap[65536 + 65535] = 0;
    wideMap[2 * 65536 + 65535] = 65535;
    wideMap[1000] = 0x8080;  // entry 1000: gray 128
    wideMap[65536 + 1000] = 0x8080;
    wideMap[2 * 65536 + 1000] = 0x8080;
    // Reduction to 8 bits rounds: of 12 bits, 2048 becomes 127.5 and so 128, while 8 falls just
    // short of one half and becomes 0. For CMYK, ink and black multiply: magenta 255 with black
    // 128 leaves red and blue at 255 * 127 / 255 = 127 and green at 0. In separate planes the
    // samples list one channel of both pixels before the next, so 65535, 0, 0, 32896, 0, 65535
    // means red and then a pixel with green 128 and blue 255.
    struct Case {
        const char* what;
        TiffLayout layout;
        std::vector<Colour> expected;
    };
    // clang-format off
    const Case cases[] = {
        {"8-bit RGBA with unassociated alpha: alpha dropped, colours not darkened",
         {.width = 2, .height = 1, .samplesPerPixel = 4, .photometric = PHOTOMETRIC_RGB,
          .samples = {200, 100, 50, 0, 1, 2, 3, 128}, .extraSample = EXTRASAMPLE_UNASSALPHA},
         {rgbColour(200, 100, 50), rgbColour(1, 2, 3)}},
        {"12-bit RGB: each channel rounded to 8 bits",
         {.width = 1, .height = 1, .bitsPerSample = 12, .samplesPerPixel = 3,
          .photometric = PHOTOMETRIC_RGB, .samples = packedSamples({4095, 2048, 8}, 12, 3)},
         {rgbColour(255, 128, 0)}},
        {"16-bit RGB in separate planes",
         {.width = 2, .height = 1, .bitsPerSample = 16, .samplesPerPixel = 3,
          .photometric = PHOTOMETRIC_RGB,
          .samples = nativeSamples16({65535, 0, 0, 32896, 0, 65535}), .separatePlanes = true},
         {rgbColour(255, 0, 0), rgbColour(0, 128, 255)}},
        {"8-bit CMYK",
         {.width = 4, .height = 1, .samplesPerPixel = 4, .photometric = PHOTOMETRIC_SEPARATED,
          .samples = {0, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 255, 0, 255, 0, 128}},
         {kWhite, rgbColour(0, 255, 255), kBlack, rgbColour(127, 0, 127)}},
        {"16-bit CMYK in separate planes",
         {.width = 2, .height = 1, .bitsPerSample = 16, .samplesPerPixel = 4,
          .photometric = PHOTOMETRIC_SEPARATED,
          .samples = nativeSamples16({0, 65535, 0, 0, 65535, 0, 0, 0}), .separatePlanes = true},
         {rgbColour(255, 255, 0), rgbColour(0, 255, 255)}},
        {"16-bit palette",
         {.width = 3, .height = 1, .bitsPerSample = 16, .photometric = PHOTOMETRIC_PALETTE,
          .colourMap = wideMap, .samples = nativeSamples16({0, 65535, 1000})},
         {kRed, kBlue, Graufarbe(128)}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Picture picture = decodeTiff(tiffBytes(c.layout, scratch));
        // Holds for palette and 16-bit files too: whatever the stored form, these cases must
        // arrive as 24-bit colour.
        EXPECT_EQ(picture.bitmap.format(), PixelFormat::Bgr24);
        EXPECT_EQ(coloursOf(picture.bitmap), c.expected);
    }
}

// A stored picture of 3 x 2 pixels a b c / d e f, as each orientation shows it.
TEST(TiffReader, HonoursEveryOrientationInEveryPath) {
    // The table below lists, for each orientation, which stored pixel appears at each shown
    // position. Orientation 6 turns the picture clockwise: d a / e b / f c, hence 3, 0, 4, 1, 5,
    // 2.
    const TempDir scratch;
    // clang-format off
    const std::vector<std::vector<int>> shown = {
        {0, 1, 2, 3, 4, 5},  // 1 top left: 3 x 2
        {2, 1, 0, 5, 4, 3},  // 2 top right
        {5, 4, 3, 2, 1, 0},  // 3 bottom right
        {3, 4, 5, 0, 1, 2},  // 4 bottom left
        {0, 3, 1, 4, 2, 5},  // 5 left top: stored rows are columns, 2 x 3
        {3, 0, 4, 1, 5, 2},  // 6 right top
        {5, 2, 4, 1, 3, 0},  // 7 right bottom
        {2, 5, 1, 4, 0, 3},  // 8 left bottom
    };
    // clang-format on
    const std::vector<Colour> colours = {kRed, kGreen, kBlue, kWhite, rgbColour(1, 2, 3), kBlack};
    // Six different grays, as the six colours above also differ, so that two exchanged pixels
    // cannot go unnoticed.
    const std::vector<int> grays = {10, 20, 30, 40, 50, 60};
    std::vector<int> wide;
    Bytes rgb;
    Bytes ycbcr;
    for (int i = 0; i < 6; ++i) {
        // Times 257, so the 16-bit samples shown as 8-bit colours are exactly the same grays: 10
        // is stored as 2570.
        wide.push_back(grays[i] * 257);
        rgb.insert(rgb.end(), {redOf(colours[i]), greenOf(colours[i]), blueOf(colours[i])});
        // Chroma of 128 is neutral, so the conversion to RGB gives gray at the luminance value,
        // and the gray expectations serve this kind as well.
        ycbcr.insert(ycbcr.end(), {static_cast<std::uint8_t>(grays[i]), 128, 128});
    }
    // The colours are given in stored order, before the orientation is applied. The tolerance is
    // per channel: 1 where the YCbCr conversion may round, 0 elsewhere.
    struct Kind {
        const char* what;
        TiffLayout layout;
        std::vector<Colour> stored;
        int tolerance;
    };
    std::vector<Colour> grayColours;
    for (const int g : grays)
        grayColours.push_back(Graufarbe(static_cast<std::uint8_t>(g)));
    const Kind kinds[] = {
        {"8-bit gray",
         {.width = 3, .height = 2, .samples = Bytes(grays.begin(), grays.end())},
         grayColours,
         0},
        {"16-bit gray",
         {.width = 3, .height = 2, .bitsPerSample = 16, .samples = nativeSamples16(wide)},
         grayColours,
         0},
        {"8-bit palette",
         {.width = 3,
          .height = 2,
          .photometric = PHOTOMETRIC_PALETTE,
          .colourMap = colourMapOf(colours, 256),
          .samples = {0, 1, 2, 3, 4, 5}},
         colours,
         0},
        {"8-bit RGB",
         {.width = 3,
          .height = 2,
          .samplesPerPixel = 3,
          .photometric = PHOTOMETRIC_RGB,
          .samples = rgb},
         colours,
         0},
        {"YCbCr through libtiff's general reading",
         {.width = 3,
          .height = 2,
          .samplesPerPixel = 3,
          .photometric = PHOTOMETRIC_YCBCR,
          .samples = ycbcr,
          .compression = COMPRESSION_NONE},
         grayColours,
         1},
    };
    for (const Kind& kind : kinds) {
        for (int orientation = 1; orientation <= 8; ++orientation) {
            SCOPED_TRACE(std::string(kind.what) + ", orientation " + std::to_string(orientation));
            // A copy, because only the orientation changes between the eight files of one kind.
            TiffLayout layout = kind.layout;
            layout.orientation = orientation;
            const Picture picture = decodeTiff(tiffBytes(layout, scratch));
            // Orientations 5 to 8 exchange rows and columns, so 3 x 2 stored pixels are shown as 2
            // x 3.
            const bool across = orientation >= 5;
            // Asserted and not merely expected, because the loop below uses the decoded size to
            // index a table row of six entries.
            ASSERT_EQ(picture.bitmap.width(), across ? 2 : 3);
            ASSERT_EQ(picture.bitmap.height(), across ? 3 : 2);
            const std::vector<Colour> got = coloursOf(picture.bitmap);
            for (std::size_t i = 0; i < got.size(); ++i) {
                // Two steps of lookup: shown position to stored index, then stored index to
                // colour. For orientation 2 and position 0 that is index 2, the blue pixel of the
                // palette kind.
                const Colour want =
                    kind.stored[static_cast<std::size_t>(shown[orientation - 1][i])];
                // Each channel is compared by itself. On the packed value a difference of one step
                // in the highest byte would count as 65536, and the tolerance would mean nothing.
                for (const int shift : {0, 8, 16}) {
                    EXPECT_NEAR((got[i] >> shift) & 0xFF, (want >> shift) & 0xFF, kind.tolerance)
                        << "pixel " << i;
                }
            }
        }
    }
}

// A literal passed in ends at its first zero byte, so raster data that contains one has to be
// appended to the result afterwards.
Bytes text(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// A PGM as the decoder reads it in memory and as a file from disk, where a
// binary raster goes straight into the frame.
std::vector<Picture> bothWays(const Bytes& file) {
    // The folder disappears when the function returns while the two pictures live on, so
    // readPicture has to be done with the file by then. Callers expect the same result from both.
    const TempDir folder;
    return {decodePgm(file), readPicture(folder.write("bild.pgm", file))};
}

// Each file goes through both ways of reading. A maxval up to 255 means one byte a sample and an
// 8-bit frame, anything larger means two bytes and a 16-bit frame; in both cases the maxval itself
// becomes the white level and the samples stay unscaled.
TEST(PgmReader, ReadsTextAndBinaryOfEveryMaxval) {
    struct Case {
        const char* what;
        Bytes file;
        Expected expected;
    };
    Bytes binary16 = text("P5\n2 1\n4095\n");
    // High byte first: 0F FF is 4095 and 01 02 is 258. Read the other way round, the first sample
    // would be 65295 and lie above the maxval.
    binary16.insert(binary16.end(), {0x0F, 0xFF, 0x01, 0x02});
    // Exactly one blank ends the maxval, and the byte after it already belongs to the raster. A
    // second blank would be taken as a sample of 32.
    Bytes binary8 = text("P5 3 1 255 ");
    binary8.insert(binary8.end(), {0, 128, 255});
    Bytes maxval100 = text("P5\n# Kamera 3\n2 1\n# Tiefe\n100\n");
    maxval100.insert(maxval100.end(), {100, 0});
    // More header than the file reader looks at first: it reads the whole file.
    Bytes longComment = text("P5\n#" + std::string(70000, 'x') + "\n1 2\n65535\n");
    // The samples are 65534 and 1. Getting either byte order or raster start wrong would change
    // them, so they also show that the start was found behind a comment of 70000 characters.
    longComment.insert(longComment.end(), {0xFF, 0xFE, 0x00, 0x01});
    // clang-format off
    const Case cases[] = {
        {"P5, 8 bits", binary8, {PixelFormat::Gray8, 3, 1, 255, {0, 128, 255}}},
        {"P5, maxval 4095: two bytes a sample, most significant first",
         binary16, {PixelFormat::Gray16, 2, 1, 4095, {4095, 258}}},
        {"P5 with comments, maxval 100", maxval100, {PixelFormat::Gray8, 2, 1, 100, {100, 0}}},
        {"P2 with comments anywhere, maxval 1000",
         text("P2 # Text\n3 2\n1000 # Weiß\n0 1000 5\n# Zeile\n999\t1 2\n"),
         {PixelFormat::Gray16, 3, 2, 1000, {0, 1000, 5, 999, 1, 2}}},
        {"P2, maxval 65535", text("P2\n1 1\n65535\n65535"),
         {PixelFormat::Gray16, 1, 1, 65535, {65535}}},
        {"P5 whose comment runs past 64 KiB", longComment,
         {PixelFormat::Gray16, 1, 2, 65535, {65534, 1}}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const Picture& picture : bothWays(c.file))
            expectPicture(picture, c.expected);
    }
}

// Takes the writer's bytes through both readers and compares whole bitmaps. White 255 exercises
// the one-byte form, the other levels the two-byte form.
TEST(PgmReader, ReadsBackWhatItsWriterWrote) {
    // Odd sizes and every byte value in both halves of a sample.
    for (const int white : {255, 1023, 4095, 65535}) {
        SCOPED_TRACE(white);
        // Samples above 255 need the 16-bit format; the same condition below chooses the matching
        // sample type, and the two must agree.
        Bitmap frame(7, 5, white > 255 ? PixelFormat::Gray16 : PixelFormat::Gray8);
        frame.setWhiteLevel(white);
        for (int y = 0; y < frame.height(); ++y) {
            for (int x = 0; x < frame.width(); ++x) {
                // The remainder keeps every sample within 0 to white, since a reader refuses
                // anything above the maxval. With white 255 the second pixel is 104729 % 256 = 25.
                const int v = (y * 7919 + x * 104729) % (white + 1);
                if (white > 255) {
                    frame.samples<std::uint16_t>(y)[x] = static_cast<std::uint16_t>(v);
                } else {
                    frame.samples<std::uint8_t>(y)[x] = static_cast<std::uint8_t>(v);
                }
            }
        }
        for (const Picture& picture : bothWays(pgmFileBytes(frame).joined()))
            EXPECT_EQ(picture.bitmap, frame);
    }
}

// Every file must be refused with LoadError by the decoder in memory and by the path from disk.
// Any other exception type, or a picture, fails the test.
TEST(PgmReader, RefusesDamagedFiles) {
    Bytes aboveMaxval = text("P5\n2 1\n100\n");
    // Appended as bytes because of the zero. The first sample is 101 where the maxval is 100,
    // although it would fit its byte.
    aboveMaxval.insert(aboveMaxval.end(), {101, 0});
    const std::pair<const char*, Bytes> cases[] = {
        {"a colour PPM", text("P6\n1 1\n255\n\x01\x02\x03")},
        {"no number", text("P2\nzwei 1\n255\n1 2")},
        {"maxval 0", text("P2\n1 1\n0\n0")},
        {"maxval 70000", text("P2\n1 1\n70000\n0")},
        {"a text sample above maxval", text("P2\n2 1\n100\n100 101")},
        {"a binary sample above maxval", aboveMaxval},
        {"a binary raster cut short", text("P5\n4 4\n255\n\x01\x02")},
        {"a text raster cut short", text("P2\n3 1\n255\n1 2")},
        {"no size", text("P5\n")},
        {"zero width", text("P2\n0 1\n255\n")},
        {"larger than any picture", text("P5\n100000 100000\n255\n")},
    };
    const TempDir folder;
    for (const auto& [what, file] : cases) {
        SCOPED_TRACE(what);
        EXPECT_THROW(decodePgm(file), LoadError);
        // The disk path has its own handling of binary rasters, so its refusals are checked
        // separately. The file name is reused, and each write replaces the previous case.
        EXPECT_THROW(readPicture(folder.write("bild.pgm", file)), LoadError);
    }
}

// FITS by hand: 80-character cards in blocks of 2880 bytes, data big-endian.
std::string card(const std::string& keyword, const std::string& value) {
    // Keyword in the first 8 columns, then an equals sign and a blank, then the value set right so
    // that it ends in column 30, then blanks up to 80. The value 16 is thus preceded by 18 blanks.
    // An empty value leaves the equals sign out, as END needs it. Values longer than 20 characters
    // start in column 11, and 70 of them fill the card completely; more would be cut off.
    std::string c = keyword;
    c.resize(8, ' ');
    if (!value.empty()) {
        c += "= ";
        c += std::string(value.size() < 20 ? 20 - value.size() : 0, ' ') + value;
    }
    c.resize(80, ' ');
    return c;
}

// Rounds up to the next multiple: 2881 bytes become 5760, while 2880 and 0 stay as they are.
void padTo2880(Bytes& bytes, std::uint8_t fill) {
    bytes.resize((bytes.size() + 2879) / 2880 * 2880, fill);
}

// Adds the END card itself, so callers must not. Up to 35 cards fit with it into one block of 36 *
// 80 bytes, and the tests that cut files at 2880 plus a few bytes count on the data starting
// there.
Bytes fitsHeader(const std::vector<std::string>& cards) {
    std::string header;
    for (const std::string& c : cards)
        header += c;
    header += card("END", "");
    Bytes bytes = text(header);
    padTo2880(bytes, ' ');
    return bytes;
}

// The cast to unsigned before shifting keeps negative values in two's complement: -1 in two bytes
// is FF FF. Only the low bytesEach bytes of a value are kept.
Bytes bigEndian(const std::vector<std::int64_t>& values, int bytesEach) {
    Bytes bytes;
    for (const std::int64_t v : values) {
        for (int i = bytesEach - 1; i >= 0; --i)
            bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(v) >> (8 * i)));
    }
    return bytes;
}

// Copies the bit pattern and not the number, so NaN survives: 1.0 becomes 3F 80 00 00.
Bytes bigEndianFloats(const std::vector<float>& values) {
    std::vector<std::int64_t> bits;
    for (const float v : values) {
        std::uint32_t b;
        std::memcpy(&b, &v, 4);
        bits.push_back(b);
    }
    return bigEndian(bits, 4);
}

// A primary image of width x height, file row 1 first.
Bytes fitsFile(int bitpix, int width, int height, const std::vector<std::string>& extra,
               const Bytes& data) {
    // FITS demands these cards first and in this order, so extra ones such as BZERO follow them.
    // The data is not compared with the stated size; callers may pass too little or none to
    // describe a damaged file.
    std::vector<std::string> cards = {card("SIMPLE", "T"), card("BITPIX", std::to_string(bitpix)),
                                      card("NAXIS", "2"), card("NAXIS1", std::to_string(width)),
                                      card("NAXIS2", std::to_string(height))};
    cards.insert(cards.end(), extra.begin(), extra.end());
    Bytes bytes = fitsHeader(cards);
    bytes.insert(bytes.end(), data.begin(), data.end());
    padTo2880(bytes, 0);
    return bytes;
}

// Decodes each file and compares format, white level, samples and note. FITS counts rows from the
// bottom, so file rows 1 2 and 3 4 are expected as 3 4 above 1 2.
TEST(FitsReader, AppliesScaleAndShowsTheFirstRowAtTheBottom) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The FITS way to store unsigned 16-bit samples: the file holds the value less 32768 as a
    // signed number. The data below is therefore written as, for example, 65535 - 32768.
    const std::string bzero32768 = card("BZERO", "32768");
    // An empty primary HDU, then the picture as an image extension.
    Bytes extension = fitsHeader(
        {card("SIMPLE", "T"), card("BITPIX", "8"), card("NAXIS", "0"), card("EXTEND", "T")});
    const Bytes image = fitsHeader({card("XTENSION", "'IMAGE   '"), card("BITPIX", "16"),
                                    card("NAXIS", "2"), card("NAXIS1", "2"), card("NAXIS2", "1"),
                                    card("PCOUNT", "0"), card("GCOUNT", "1"), bzero32768});
    extension.insert(extension.end(), image.begin(), image.end());
    const Bytes extensionData = bigEndian({65535 - 32768, 1 - 32768}, 2);
    extension.insert(extension.end(), extensionData.begin(), extensionData.end());
    padTo2880(extension, 0);
    // Found by fuzzing: cfitsio read a whole block past such a file's end.
    Bytes unpadded = fitsFile(16, 2, 1, {bzero32768}, bigEndian({1 - 32768, 2 - 32768}, 2));
    // One header block and the two 16-bit samples, with nothing behind them. The reader must
    // accept a file that ends before its block is full.
    unpadded.resize(2880 + 4);
    // Three axes: the first of two planes.
    Bytes cube = fitsHeader({card("SIMPLE", "T"), card("BITPIX", "8"), card("NAXIS", "3"),
                             card("NAXIS1", "2"), card("NAXIS2", "1"), card("NAXIS3", "2")});
    cube.insert(cube.end(), {7, 8, 9, 10});
    padTo2880(cube, 0);
    // Values without a natural range are stretched from their smallest to their largest: 150000
    // between 100000 and 200000 is 32767.5 and rounds to 32768. BSCALE applies first, so 0, 1, 4
    // are 0, 0.5, 2, and the middle one gives 16383.75 and so 16384. BLANK stays out of the range:
    // -1 is marked as blank, the range is 10 to 20, and both -1 and 10 come out as 0.
    struct Case {
        const char* what;
        Bytes file;
        Expected expected;
    };
    // clang-format off
    const Case cases[] = {
        {"BITPIX 8: file row 1 at the bottom",
         fitsFile(8, 2, 2, {}, {1, 2, 3, 4}), {PixelFormat::Gray8, 2, 2, 255, {3, 4, 1, 2}}},
        {"BITPIX 16 with BZERO 32768: unsigned",
         fitsFile(16, 3, 1, {bzero32768}, bigEndian({-32768, 0, 32767}, 2)),
         {PixelFormat::Gray16, 3, 1, 65535, {0, 32768, 65535}}},
        {"BITPIX 16 signed, moved up by 32768",
         fitsFile(16, 3, 1, {}, bigEndian({-32768, -1, 32767}, 2)),
         {PixelFormat::Gray16, 3, 1, 65535, {0, 32767, 65535}, "um 32768 verschoben"}},
        {"BITPIX 8 with BZERO -128: signed bytes, moved up by 128",
         fitsFile(8, 2, 1, {card("BZERO", "-128")}, {0, 255}),
         {PixelFormat::Gray8, 2, 1, 255, {0, 255}, "um 128 verschoben"}},
        {"DATAMAX gives the white level",
         fitsFile(16, 2, 1, {bzero32768, card("DATAMAX", "4095")}, bigEndian({4095 - 32768, -32768}, 2)),
         {PixelFormat::Gray16, 2, 1, 4095, {4095, 0}}},
        {"DATAMAX below a sample: not a white level",
         fitsFile(16, 2, 1, {bzero32768, card("DATAMAX", "100")}, bigEndian({200 - 32768, -32768}, 2)),
         {PixelFormat::Gray16, 2, 1, 65535, {200, 0}}},
        {"BITPIX -32 within [0, 1]",
         fitsFile(-32, 4, 1, {}, bigEndianFloats({0, 0.25f, 1, nan})),
         {PixelFormat::Gray16, 4, 1, 65535, {0, 16384, 65535, 0}, "von 0 bis 1"}},
        {"BITPIX -32 beyond [0, 1]: from its range",
         fitsFile(-32, 3, 1, {}, bigEndianFloats({-100, 0, 100})),
         {PixelFormat::Gray16, 3, 1, 65535, {0, 32768, 65535}, "Gleitkommawerte von -100 bis 100"}},
        {"BITPIX 32: from its range",
         fitsFile(32, 3, 1, {}, bigEndian({100000, 150000, 200000}, 4)),
         {PixelFormat::Gray16, 3, 1, 65535, {0, 32768, 65535}, "Werte von 100000 bis 200000"}},
        {"BITPIX 16 with BSCALE 0.5: from its range",
         fitsFile(16, 3, 1, {card("BSCALE", "0.5")}, bigEndian({0, 1, 4}, 2)),
         {PixelFormat::Gray16, 3, 1, 65535, {0, 16384, 65535}, "von 0 bis 2"}},
        {"BITPIX 64: from its range, BLANK as 0",
         fitsFile(64, 3, 1, {card("BLANK", "-1")}, bigEndian({-1, 10, 20}, 8)),
         {PixelFormat::Gray16, 3, 1, 65535, {0, 0, 65535}, "Werte von 10 bis 20"}},
        {"no image in the primary HDU: the first image extension",
         extension, {PixelFormat::Gray16, 2, 1, 65535, {65535, 1}}},
        {"three axes: the first plane", cube, {PixelFormat::Gray8, 2, 1, 255, {7, 8}}},
        {"the last block without its padding", unpadded,
         {PixelFormat::Gray16, 2, 1, 65535, {1, 2}}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expectPicture(decodeFits(c.file), c.expected);
    }
}

TEST(FitsReader, RefusesDamagedFiles) {
    // The header claims 100 x 100 samples of two bytes, 20000 in all, while the cut leaves 100
    // bytes of data.
    Bytes cut = fitsFile(16, 100, 100, {}, bigEndian({1, 2, 3}, 2));
    cut.resize(2880 + 100);
    // The two bytes that start a gzip stream, enough to recognise it by.
    Bytes gzipped = {0x1F, 0x8B, 8, 0};
    Bytes oneAxis = fitsHeader(
        {card("SIMPLE", "T"), card("BITPIX", "8"), card("NAXIS", "1"), card("NAXIS1", "2")});
    // Adds a full block of data, so the missing second axis is the one thing wrong with the file.
    oneAxis.resize(2 * 2880, 0);
    const std::pair<const char*, Bytes> cases[] = {
        {"data cut short", cut},
        {"not FITS", text("SIMPLY = T")},
        {"compressed", gzipped},
        {"no image anywhere",
         fitsHeader({card("SIMPLE", "T"), card("BITPIX", "8"), card("NAXIS", "0")})},
        {"only one axis", oneAxis},
        {"larger than any picture", fitsFile(8, 100000, 100000, {}, {})},
    };
    for (const auto& [what, file] : cases) {
        SCOPED_TRACE(what);
        EXPECT_THROW(decodeFits(file), LoadError);
    }
}

TEST(FitsReader, RefusesGroupParametersAndDataPastTheFile) {
    // Found by fuzzing: cfitsio read the pixels after PCOUNT parameters,
    // past the end of the bytes it had.
    const std::string groups =
        "FITS: Bilder mit Gruppenparametern (PCOUNT, GCOUNT) werden nicht gelesen";
    // One sample of value 7, scaled by BSCALE 2, and any card under test. The cut leaves 4 bytes
    // after the header, more than the sample needs but far fewer than 4095 parameters would take.
    const auto primary = [](const std::string& extra) {
        Bytes file = fitsFile(16, 1, 1, {card("BSCALE", "2"), extra}, bigEndian({7}, 2));
        file.resize(2880 + 4);
        return file;
    };
    // Pads a card without formatting it, for spellings that card cannot produce, such as an equals
    // sign with no blank after it.
    const auto asIs = [](std::string c) {
        c.resize(80, ' ');
        return c;
    };
    // The second plane of a cube cut off: cfitsio's data would reach past the file.
    Bytes cube = fitsHeader({card("SIMPLE", "T"), card("BITPIX", "8"), card("NAXIS", "3"),
                             card("NAXIS1", "2880"), card("NAXIS2", "1"), card("NAXIS3", "2")});
    // The header asks for 2880 * 1 * 2 = 5760 bytes of data and the file has 2880. The first
    // plane, the one that would be shown, is complete, and the file must still be refused.
    cube.resize(2 * 2880, 1);
    const std::pair<Bytes, std::string> cases[] = {
        {primary(card("PCOUNT", "4095")), groups}, {primary(asIs("PCOUNT  =4095")), groups},
        {primary(card("GCOUNT", "2")), groups},    {cube, "Die Datei ist abgeschnitten"},
    };
    for (const auto& [file, refusal] : cases) {
        // Caught by hand so that the exact message can be compared. Reaching the line after the
        // call means the file was read, which is the failure; other exceptions leave the test and
        // fail it too.
        try {
            decodeFits(file);
            ADD_FAILURE() << "read";
        } catch (const LoadError& e) {
            EXPECT_EQ(std::string(e.what()), refusal);
        }
    }
    // A PCOUNT of 0 is no refusal, so the count decides and not the presence of the card. The
    // sample is 7 * 2 = 14, and a range from 14 to 14 must give 0 despite its zero width.
    expectPicture(decodeFits(primary(card("PCOUNT", "0"))),
                  {PixelFormat::Gray16, 1, 1, 65535, {0}, "Werte von 14 bis 14"});
}

// A binary table of one 4-byte column and one row, its size cards replaced
// or extended as given.
Bytes fitsTable(const std::vector<std::pair<std::size_t, std::string>>& changed) {
    // The positions matter, because callers name cards by index: 0 is XTENSION, 3 is NAXIS1, 8 is
    // TFORM1. Moving a card here would silently change what the cases replace.
    std::vector<std::string> cards = {card("XTENSION", "'BINTABLE'"),
                                      card("BITPIX", "8"),
                                      card("NAXIS", "2"),
                                      card("NAXIS1", "4"),
                                      card("NAXIS2", "1"),
                                      card("PCOUNT", "0"),
                                      card("GCOUNT", "1"),
                                      card("TFIELDS", "1"),
                                      card("TFORM1", "'1J      '")};
    for (const auto& [index, replacement] : changed) {
        // Indices inside the list replace a card; any index from 9 on appends, in the order given,
        // whatever the exact number.
        if (index < cards.size()) {
            cards[index] = replacement;
        } else {
            cards.push_back(replacement);
        }
    }
    Bytes table = fitsHeader(cards);
    // The single row: one 32-bit big-endian integer, 7, as NAXIS1 and TFORM1 describe it.
    table.insert(table.end(), {0, 0, 0, 7});
    padTo2880(table, 0);
    return table;
}

// An empty primary HDU, then the parts in turn.
Bytes fitsExtensions(const std::vector<Bytes>& parts) {
    Bytes file = fitsHeader(
        {card("SIMPLE", "T"), card("BITPIX", "8"), card("NAXIS", "0"), card("EXTEND", "T")});
    // The parts are joined without padding, so each must already end on a 2880-byte boundary for
    // the next header to be found.
    for (const Bytes& part : parts)
        file.insert(file.end(), part.begin(), part.end());
    return file;
}

// The order of the extensions decides. An image in front of a table is read and the table ignored,
// while with the table in front the search ends there with one of three messages, even though a
// good image follows.
TEST(FitsReader, ReadsAnImageBeforeATableAndStopsAtATable) {
    Bytes image = fitsHeader({card("XTENSION", "'IMAGE   '"), card("BITPIX", "8"),
                              card("NAXIS", "2"), card("NAXIS1", "2"), card("NAXIS2", "1"),
                              card("PCOUNT", "0"), card("GCOUNT", "1")});
    image.insert(image.end(), {5, 6});
    padTo2880(image, 0);
    expectPicture(decodeFits(fitsExtensions({image, fitsTable({})})),
                  {PixelFormat::Gray8, 2, 1, 255, {5, 6}});
    // Found by fuzzing: cfitsio's table code overran its buffers on damaged
    // keywords, went on with an unset column count where a size was wrong,
    // and its decompressors read past damaged tiles and divided by zero.
    const std::string tableFirst = "FITS: eine Tabelle vor dem ersten Bild";
    const std::string tiles = "FITS: kachelweise komprimierte Bilder werden nicht gelesen";
    const std::string noImage = "FITS: kein Bild mit zwei Achsen";
    // Needed for XTENSION cards in odd spellings: no blank after the equals sign, two strings in
    // one card, or no value at all.
    const auto asIs = [](std::string c) {
        c.resize(80, ' ');
        return c;
    };
    // Index 3 spoils NAXIS1 or removes it by putting a comment card in its place, and index 9 adds
    // a card behind the regular ones. The TTYPE1 value of 70 bytes outside ASCII fills its card to
    // the last column and has no quotes. Whatever the damage, the refusal is the one for a sound
    // table; only ZIMAGE, which marks tiled compression, and extensions of another kind have
    // messages of their own.
    const std::pair<Bytes, std::string> cases[] = {
        {fitsTable({}), tableFirst},
        {fitsTable({{3, card("NAXIS1", "x")}}), tableFirst},
        {fitsTable({{3, card("COMMENT", "")}}), tableFirst},
        {fitsTable({{9, card("TTYPE1", std::string(70, '\xC8'))}}), tableFirst},
        {fitsTable({{9, card("ZIMAGE", "T")}}), tiles},
        // The search goes on only at the first card of an image extension,
        // however a table's is spelt (cfitsio reads the first as a table).
        {fitsTable(
             {{0, asIs("XTENSION='BINTABLE'")}, {9, card("TTYPE1", std::string(70, '\xC8'))}}),
         tableFirst},
        {fitsTable({{0, asIs("XTENSION= 'IMAGE' 'BINTABLE'")}}), tableFirst},
        {fitsTable({{0, card("XTENSION", "'FOREIGN '")}}), noImage},
        {fitsTable({{0, asIs("XTENSION")}}), noImage},
    };
    for (const auto& [table, refusal] : cases) {
        try {
            // The sound image comes second on purpose: a reader that skipped the table would find
            // it and return a picture, and the next line would report that.
            decodeFits(fitsExtensions({table, image}));
            ADD_FAILURE() << "read after a table";
        } catch (const LoadError& e) {
            EXPECT_EQ(std::string(e.what()), refusal);
        }
    }
}

// Left-bit replication of n bits to depth bits, as PNG writers scale samples.
int replicated(int v, int bits, int depth) {
    // Repeats the n bits until depth is covered and cuts off the surplus at the low end. From 12
    // to 16 bits, 2048 or 0x800 becomes 0x800800 and, shifted by 8, 0x8008; 4095 becomes 65535 and
    // 0 stays 0. The value must fit in bits, or its upper bits would spoil the copy before it.
    int filled = 0;
    int count = 0;
    while (count < depth) {
        filled = (filled << bits) | v;
        count += bits;
    }
    return filled >> (count - depth);
}

// When sBIT names fewer bits than the depth, the reader must shift the samples back and take 2^n -
// 1 as the white level. An sBIT equal to the depth changes nothing: 40000 stays 40000 of 65535,
// and an 8-bit picture remains indexed. Alpha is dropped without darkening, so 1023 with alpha 0
// is still 1023.
TEST(PngReader, KeepsDeepGrayAndUndoesSignificantBits) {
    const std::vector<int> twelve = {0, 4095, 2048, 1};
    std::vector<int> replicated12;
    std::vector<int> shifted12;
    for (const int v : twelve) {
        // The two lists differ only in the low four bits: 2048 is stored as 0x8008 when replicated
        // and as 0x8000 when merely shifted. Both must come back as 2048 once those bits are
        // dropped.
        replicated12.push_back(replicated(v, 12, 16));
        shifted12.push_back(v << 4);
    }
    struct Case {
        const char* what;
        PngLayout layout;
        Expected expected;
    };
    // clang-format off
    const Case cases[] = {
        {"16-bit gray",
         {.width = 3, .height = 1, .colourType = PNG_COLOR_TYPE_GRAY, .bitDepth = 16,
          .samples = {0, 65535, 12345}},
         {PixelFormat::Gray16, 3, 1, 65535, {0, 65535, 12345}}},
        {"16-bit gray, sBIT 12, samples replicated",
         {.width = 4, .height = 1, .colourType = PNG_COLOR_TYPE_GRAY, .bitDepth = 16,
          .samples = replicated12, .significantGrayBits = 12},
         {PixelFormat::Gray16, 4, 1, 4095, twelve}},
        {"16-bit gray, sBIT 12, samples only shifted",
         {.width = 4, .height = 1, .colourType = PNG_COLOR_TYPE_GRAY, .bitDepth = 16,
          .samples = shifted12, .significantGrayBits = 12},
         {PixelFormat::Gray16, 4, 1, 4095, twelve}},
        {"16-bit gray, sBIT 16: as it is",
         {.width = 1, .height = 1, .colourType = PNG_COLOR_TYPE_GRAY, .bitDepth = 16,
          .samples = {40000}, .significantGrayBits = 16},
         {PixelFormat::Gray16, 1, 1, 65535, {40000}}},
        {"16-bit gray with alpha, sBIT 10: alpha dropped",
         {.width = 2, .height = 1, .colourType = PNG_COLOR_TYPE_GRAY_ALPHA, .bitDepth = 16,
          .samples = {replicated(1023, 10, 16), 0, replicated(5, 10, 16), 65535},
          .significantGrayBits = 10},
         {PixelFormat::Gray16, 2, 1, 1023, {1023, 5}}},
        {"16-bit gray, interlaced",
         {.width = 3, .height = 3, .colourType = PNG_COLOR_TYPE_GRAY, .bitDepth = 16,
          .samples = {1, 2, 3, 4, 5, 6, 7, 8, 9}, .interlaced = true},
         {PixelFormat::Gray16, 3, 3, 65535, {1, 2, 3, 4, 5, 6, 7, 8, 9}}},
        {"8-bit gray, sBIT 6",
         {.width = 2, .height = 1, .colourType = PNG_COLOR_TYPE_GRAY, .bitDepth = 8,
          .samples = {replicated(63, 6, 8), replicated(10, 6, 8)}, .significantGrayBits = 6},
         {PixelFormat::Gray8, 2, 1, 63, {63, 10}}},
        {"8-bit gray, sBIT 8: indexed grays as before",
         {.width = 1, .height = 1, .colourType = PNG_COLOR_TYPE_GRAY, .bitDepth = 8,
          .samples = {77}, .significantGrayBits = 8},
         {PixelFormat::Indexed8, 1, 1, 255, {77}}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expectPicture(decodePng(pngBytes(c.layout)), c.expected);
    }
}

// A frame of odd size whose samples run over 0 .. white, both ends included.
Bitmap noisyFrame(int white) {
    // 37 and 23 are odd, so rows of one-byte samples have an odd length and padding or stride
    // mistakes can show.
    Bitmap frame(37, 23, white > 255 ? PixelFormat::Gray16 : PixelFormat::Gray8);
    frame.setWhiteLevel(white);
    // Seeded with the white level, so the frame is the same on each run. The exact numbers may
    // differ between standard libraries, which does no harm, as results are compared with the
    // frame itself.
    std::mt19937 random(static_cast<std::uint32_t>(white));
    std::uniform_int_distribution<int> sample(0, white);
    for (int y = 0; y < frame.height(); ++y) {
        for (int x = 0; x < frame.width(); ++x)
            frame.setGray(x, y, sample(random));
    }
    // The random samples might miss the ends of the range; the first and the last pixel are set so
    // that 0 and white are certain to occur.
    frame.setGray(0, 0, 0);
    frame.setGray(36, 22, white);
    return frame;
}

// Saves a frame in each of the four formats for each level, reads it back and demands identical
// samples. The levels 100 and 1000 are not of the form 2^n - 1, so a format that can state only a
// number of bits shows itself here.
TEST(GrayWriters, RoundTripEveryWhiteLevelLosslessly) {
    const TempDir dir;
    const char* extensions[] = {".png", ".tif", ".pgm", ".fits"};
    for (const int white : {100, 255, 1000, 1023, 4095, 16383, 65535}) {
        const Bitmap frame = noisyFrame(white);
        for (const char* extension : extensions) {
            SCOPED_TRACE("white " + std::to_string(white) + ", " + extension);
            // Level and extension are both in the name, so no file is overwritten or read for
            // another case.
            const std::filesystem::path file =
                dir.path() / ("frame-" + std::to_string(white) + extension);
            savePicture(file, frame, Picture::fromBitmap(frame));
            const Picture read = readPicture(file);
            // Only a bitmap's own bytes are written back; a deep file's would
            // sit beside its frame, as large as it.
            EXPECT_FALSE(read.source.has_value());
            // Some files come back as indexed grays, as the 8-bit PNG cases show, so the picture
            // is first turned into a gray frame and the comparison then has one form to deal with.
            const Bitmap back = asGrayFrame(read.bitmap);
            ASSERT_TRUE(back.isGray());
            // Compared unscaled, also where PNG raises the white level: a sample of 100 stays 100
            // although white has become 127.
            EXPECT_EQ(samplesOf(back), samplesOf(frame));
            // PNG says a white level only as a count of bits: 2^n - 1 of the fewest n holding it.
            const bool pngRoundsUp = std::string(extension) == ".png";
            // 100 needs 7 bits, so PNG gives back 127; 1000 needs 10 and gives 1023. Levels such
            // as 4095 are already 2^12 - 1 and return unchanged.
            const int bits = std::bit_width(static_cast<unsigned>(white));
            EXPECT_EQ(back.whiteLevel(), pngRoundsUp ? (1 << bits) - 1 : white);
        }
    }
}

// Looks at the written bytes themselves and reads the TIFF with libtiff, so an error shared by our
// writer and reader, which a round trip would hide, is found here.
TEST(GrayWriters, WriteWhatTheFormatsSay) {
    const Bitmap frame = noisyFrame(4095);
    const Bytes png = encodePngGray(frame);
    // IHDR: depth 16, gray; then sBIT 12 before the data.
    EXPECT_EQ(png[24], 16);
    EXPECT_EQ(png[25], 0);
    // The IHDR chunk ends at 8 + 4 + 4 + 13 + 4 = 33. The next chunk's length takes 33 to 36, its
    // type 37 to 40, and its first data byte is at 41. The check thus also fixes the order of the
    // chunks.
    EXPECT_EQ(std::string(png.begin() + 37, png.begin() + 41), "sBIT");
    EXPECT_EQ(png[41], 12);
    const Bytes pgm = pgmFileBytes(frame).joined();
    EXPECT_EQ(std::string(pgm.begin(), pgm.begin() + 14), "P5\n37 23\n4095\n");
    // The header is 3 + 6 + 5 = 14 characters, and 37 * 23 samples of two bytes follow with no
    // padding between rows.
    EXPECT_EQ(pgm.size(), 14 + 2 * 37 * 23);
    const Bytes fits = encodeFits(frame);
    const std::string header(fits.begin(), fits.begin() + 2880);
    // The number of blanks is part of the check: fixed-format FITS values end in column 30.
    EXPECT_NE(header.find("BITPIX  =                   16"), std::string::npos);
    // The samples are stored signed and less 32768, and readers need this card to get them back;
    // DATAMAX below carries the white level.
    EXPECT_NE(header.find("BZERO   =                32768"), std::string::npos);
    EXPECT_NE(header.find("DATAMAX =                 4095"), std::string::npos);
    EXPECT_EQ(fits.size() % 2880, 0u);
    const TempDir scratch;
    const std::filesystem::path tif = scratch.write("frame.tif", encodeTiff(frame));
    TIFF* t = TIFFOpen(tif.c_str(), "r");
    // Asserted, because the calls below need an open file.
    ASSERT_NE(t, nullptr);
    // TIFFGetField leaves its target alone when a tag is absent, so starting from 0 makes a
    // missing tag fail the comparison and not read as an accidental value.
    std::uint16_t bits = 0, maxSample = 0, compression = 0;
    TIFFGetField(t, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetField(t, TIFFTAG_MAXSAMPLEVALUE, &maxSample);
    TIFFGetField(t, TIFFTAG_COMPRESSION, &compression);
    TIFFClose(t);
    EXPECT_EQ(bits, 16);
    // The samples are 16 bits wide, so this tag is what carries the white level of 4095.
    EXPECT_EQ(maxSample, 4095);
    EXPECT_EQ(compression, COMPRESSION_ADOBE_DEFLATE);
}

// Formats that hold only gray must receive the luminance of colour pictures, whether their pixels
// are 24-bit or indices into a palette. TIFF keeps the colour and is checked for that at the end.
TEST(GrayWriters, TakeColourPicturesAsTheirGrayOrKeepColour) {
    Bitmap colour(2, 1);
    colour.setPixel(0, 0, kRed);
    colour.setPixel(1, 0, rgbColour(10, 200, 30));
    const TempDir dir;
    // libjpeg's luminance, as the gray JPEG holds it: 0.299 R + 0.587 G + 0.114 B.
    const std::vector<int> gray = {76, 124};
    // The same colours as a palette picture (a coloured result of
    // orlenta-cli), and an index past its table's end, black.
    Bitmap palette(3, 1, PixelFormat::Indexed8);
    // Only entries 0 and 1 exist, so the index 7 set below points past the table and must count as
    // black, which gives the third expected gray of 0.
    palette.setColourTable({kRed, rgbColour(10, 200, 30)});
    palette.row(0)[0] = 0;
    palette.row(0)[1] = 1;
    palette.row(0)[2] = 7;
    // Pure red is 0.299 * 255 = 76.2 and so 76. The other colour is 2.99 + 117.4 + 3.42 = 123.8,
    // rounded to 124.
    const std::vector<int> paletteGray = {76, 124, 0};
    for (const auto& [picture, expected] :
         {std::pair{colour, gray}, std::pair{palette, paletteGray}}) {
        SCOPED_TRACE(picture.format() == PixelFormat::Indexed8 ? "palette" : "24 bits");
        for (const char* extension : {".pgm", ".fits", ".png"}) {
            SCOPED_TRACE(extension);
            const auto file = dir.path() / (std::string("colour") + extension);
            if (std::string(extension) == ".png") {
                // A colour PNG stays colour; only a gray frame goes to the gray writer.
                EXPECT_EQ(samplesOf(decodePng(encodePngGray(picture)).bitmap), expected);
                // For PNG the gray encoder is called directly, since saving would keep the colour;
                // the save and read below are for the gray formats alone.
                continue;
            }
            // The name depends only on the extension, so the palette picture replaces the file of
            // the 24-bit one, which has been read by then.
            savePicture(file, picture, Picture::fromBitmap(picture));
            EXPECT_EQ(samplesOf(readPicture(file).bitmap), expected);
        }
    }
    const auto tif = dir.path() / "colour.tif";
    savePicture(tif, colour, Picture::fromBitmap(colour));
    EXPECT_EQ(coloursOf(readPicture(tif).bitmap), coloursOf(colour));
}

}  // namespace
}  // namespace orlenta

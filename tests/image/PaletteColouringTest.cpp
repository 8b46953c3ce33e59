/*
 * Tests two steps that build on each other: toHalftone, which turns a picture into indices of a
 * fixed table of 256 colours, and colourBelowThreshold, which gives the gray entries below
 * Grenzwert new colours. The first tests fix the table, then hold halftoneIndex to a full search,
 * and after that measure toHalftone by halftoneIndex, so a fault in the lookup shows up in its own
 * test first. The colouring draws its blues from a source passed in by the caller; the tests pass
 * counted or seeded ones, because the number and order of the draws belong to the result.
 */
#include "image/PaletteColouring.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "image/EveryTarget.h"
#include "image/GrayFrames.h"
#include "image/HalftonePalette.h"
#include "image/reference/RandomImages.h"
#include "image/reference/ReferenceOperations.h"

namespace orlenta {
namespace {

using testing_support::forEveryTarget;

// Hands out blues from a fixed sequence and counts the draws.
struct CountingBlues {
    int draws = 0;
    // The returned function holds a pointer to this object, which must outlive it and stay in
    // place. The blues run 3, 10, 17 and so on, taken modulo 256, so a colour tells which draw it
    // came from.
    BlueSource source() {
        return [this] { return static_cast<std::uint8_t>(7 * draws++ + 3); };
    }
};

// Entry i of the table is gray i, so index and gray level are the same number. As 37 is odd, the
// indices i * 37 modulo 256 repeat only after 256 pixels, and a 16 x 16 picture holds each index
// once.
Bitmap grayScaleIndexed(int width, int height) {
    Bitmap bmp(width, height, PixelFormat::Indexed8);
    std::vector<Colour> table;
    for (int i = 0; i < 256; ++i)
        table.push_back(Graufarbe(static_cast<std::uint8_t>(i)));
    bmp.setColourTable(table);
    for (int i = 0; i < width * height; ++i)
        bmp.bytes()[i] = static_cast<std::uint8_t>(i * 37);
    return bmp;
}

// The first 216 entries are a cube of six levels a channel, 51 apart, at 36 * red + 6 * green +
// blue: entry 36 + 12 + 3 is (51, 102, 153). The other 40 are grays. Together with the six grays
// of the cube they make 46, spaced 255 / 45 = 5.67 apart and rounded, hence 0, 6, 11, 17, 23, 28.
TEST(HalftonePalette, CubeAndEvenGraysIn256DistinctEntries) {
    const std::vector<Colour>& table = halftoneTable();
    ASSERT_EQ(table.size(), 256u);
    EXPECT_EQ(std::set<Colour>(table.begin(), table.end()).size(), 256u);
    int grays = 0;
    // A colour is gray exactly if it equals the gray made from its own red.
    for (const Colour c : table)
        grays += c == Graufarbe(redOf(c));
    EXPECT_EQ(grays, 46);
    for (const int low : {0, 6, 11, 17, 23, 28}) {
        EXPECT_NE(std::find(table.begin(), table.end(), Graufarbe(static_cast<std::uint8_t>(low))),
                  table.end())
            << low;
    }
    EXPECT_EQ(table[0], 0x000000u);
    EXPECT_EQ(table[215], 0xFFFFFFu);
    EXPECT_EQ(table[36 * 1 + 6 * 2 + 3], rgbColour(51, 102, 153));
}

TEST(HalftonePalette, LookupGivesExactlyTheNearestEntry) {
    const std::vector<Colour>& table = halftoneTable();
    auto check = [&](int r, int g, int b) {
        const Colour c = rgbColour(static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                                   static_cast<std::uint8_t>(b));
        // Indices are compared, not distances, so a tie must go to the same entry as in the
        // search. ASSERT leaves only this lambda; the loops below go on with the next colour.
        ASSERT_EQ(halftoneIndex(c), nearestIndex(table, c)) << std::hex << c;
    };
    for (int v = 0; v < 256; ++v)
        check(v, v, v);
    // Around the midpoints of the cube levels and of the grays, ties included.
    const int near[] = {0,  2,   3,   5,   8,   14,  20,  25,  26,  31,  45,  48,  51,  54,  76,
                        77, 100, 127, 128, 130, 150, 178, 179, 200, 229, 230, 240, 252, 253, 255};
    for (const int r : near) {
        for (const int g : near) {
            for (const int b : near)
                check(r, g, b);
        }
    }
    for (int r = 0; r < 256; r += 5) {
        for (int g = 0; g < 256; g += 5) {
            for (int b = 0; b < 256; b += 5)
                check(r, g, b);
        }
    }
    std::mt19937 engine(3);
    for (int i = 0; i < 100000; ++i) {
        // Red and green stay within 10 of each other while blue is free.
        const int v = static_cast<int>(engine() % 256);
        check(v, std::clamp(v + static_cast<int>(engine() % 21) - 10, 0, 255),
              static_cast<int>(engine() % 256));
    }
}

// Gray pixels go through faster paths in blocks of 16 and 32, which compute
// the entry instead of searching: every gray value must land on its entry.
TEST(HalftonePalette, ConversionGivesEveryGrayItsNearestEntry) {
    forEveryTarget([] {
        // The shift moves each gray to another place within its block. The widths 256, 257 and 273
        // also end differently: the first fills its blocks, the other two leave one pixel over
        // after blocks of 16.
        for (const int shift : {0, 1, 17}) {
            Bitmap image(256 + shift, 2);
            for (int x = 0; x < image.width(); ++x) {
                // The cast wraps, so the columns before the shift hold the top grays: with a shift
                // of 17, column 0 is gray 239. The second row runs downward and wraps to 255 again
                // after column 255.
                image.setPixel(x, 0, Graufarbe(static_cast<std::uint8_t>(x - shift)));
                image.setPixel(x, 1, Graufarbe(static_cast<std::uint8_t>(255 - x)));
            }
            const Bitmap indexed = toHalftone(image);
            for (int y = 0; y < 2; ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    ASSERT_EQ(indexed.row(y)[x], halftoneIndex(image.pixel(x, y)))
                        << "gray " << redOf(image.pixel(x, y));
                }
            }
        }
    });
}

// Gray pixels go through a faster path in blocks; one pixel that is
// gray in only two channels, anywhere in a block or in the last pixel of the
// image, must still take its own nearest entry.
TEST(HalftonePalette, ConversionFindsTheOneColouredPixelInAGrayRow) {
    forEveryTarget([] {
        // Widths with and without a rest after the blocks: 16 and 64 come out even, 50 is 32 + 16
        // + 2, and 17, 33, 65 and 97 leave a single pixel.
        for (const int width : {16, 17, 33, 50, 64, 65, 97}) {
            for (int x = 0; x < width; ++x) {
                for (const int channel : {0, 1, 2}) {
                    Bitmap image(width, 2);
                    for (int i = 0; i < width * 2; ++i)
                        image.setPixel(i % width, i / width,
                                       Graufarbe(static_cast<std::uint8_t>(7 * i)));
                    // Writes one byte of the 24-bit pixel directly. Adding 40 modulo 256 always
                    // changes the byte, so the pixel surely stops being gray, also where the sum
                    // wraps.
                    std::uint8_t* pixel = image.row(1) + 3 * x;
                    pixel[channel] = static_cast<std::uint8_t>(pixel[channel] + 40);
                    const Bitmap indexed = toHalftone(image);
                    for (int y = 0; y < 2; ++y) {
                        for (int i = 0; i < width; ++i) {
                            ASSERT_EQ(indexed.row(y)[i], halftoneIndex(image.pixel(i, y)))
                                << width << " wide, changed " << x << "/" << channel << ", at "
                                << i;
                        }
                    }
                }
            }
        }
    });
}

// A gray frame converts as its 8-bit reduction would: every sample of
// white levels met in files, in rows of odd lengths so the vector loops
// leave tails.
TEST(HalftonePalette, GrayFramesTakeTheEntryOfTheirReduction) {
    struct Case {
        PixelFormat format;
        int white;
    };
    forEveryTarget([] {
        for (const Case c : {Case{PixelFormat::Gray8, 255}, Case{PixelFormat::Gray8, 100},
                             Case{PixelFormat::Gray16, 4095}, Case{PixelFormat::Gray16, 65535},
                             Case{PixelFormat::Gray16, 1}}) {
            // 67 is 64 + 3, so a row leaves three samples after its blocks. The height is white /
            // 67 + 1, enough for the white + 1 samples: 4 rows hold 268 places for the 256 samples
            // of white level 255. The places left over are never compared.
            const int width = 67;
            const int height = (c.white + width) / width;
            Bitmap frame(width, height, c.format);
            frame.setWhiteLevel(c.white);
            for (int v = 0; v <= c.white; ++v)
                frame.setGray(v % width, v / width, v);
            const Bitmap indexed = toHalftone(frame);
            ASSERT_EQ(indexed.format(), PixelFormat::Indexed8);
            for (int v = 0; v <= c.white; ++v) {
                ASSERT_EQ(indexed.row(v / width)[v % width],
                          halftoneIndex(Graufarbe(eightBitGray(v, c.white))))
                    << "sample " << v << " of " << c.white;
            }
        }
    });
}

// Only the table changes. Level i below Grenzwert gets red i, green 255 - i and the blue of draw
// number i, so the draws must come in rising order of the levels, one for each. Level 32 itself is
// not below Grenzwert and stays gray.
TEST(PaletteColouring, GivesEachLevelBelowGrenzwertItsOwnColour) {
    const Bitmap gray = grayScaleIndexed(16, 16);
    CountingBlues blues;
    const Bitmap result = colourBelowThreshold(gray, 32, blues.source());
    EXPECT_EQ(blues.draws, 32);
    ASSERT_EQ(result.format(), PixelFormat::Indexed8);
    EXPECT_TRUE(std::equal(result.bytes().begin(), result.bytes().end(), gray.bytes().begin()))
        << "pixels keep their indices";
    const std::vector<Colour>& table = result.colourTable();
    ASSERT_EQ(table.size(), 256u);
    EXPECT_EQ(table[0], rgbColour(0, 255, 3));
    for (int i = 0; i < 32; ++i) {
        const auto level = static_cast<std::uint8_t>(i);
        EXPECT_EQ(table[i], rgbColour(level, static_cast<std::uint8_t>(255 - i),
                                      static_cast<std::uint8_t>(7 * i + 3)));
    }
    for (int i = 32; i < 256; ++i)
        EXPECT_EQ(table[i], Graufarbe(static_cast<std::uint8_t>(i)));
}

TEST(PaletteColouring, GrenzwertOutsideTheGrayRange) {
    const Bitmap gray = grayScaleIndexed(4, 4);
    struct Case {
        int grenzwert;
        int draws;
    };
    // Grenzwert acts as if limited to 0 to 256: nothing is coloured at 0 or below, and from 256 on
    // every entry is.
    for (const Case c : {Case{0, 0}, Case{-7, 0}, Case{reference::kIntMin, 0}, Case{256, 256},
                         Case{300, 256}, Case{reference::kIntMax, 256}}) {
        CountingBlues blues;
        const Bitmap result = colourBelowThreshold(gray, c.grenzwert, blues.source());
        EXPECT_EQ(blues.draws, c.draws) << c.grenzwert;
        int changed = 0;
        // Counting changed entries is exact, because a new colour can never equal the gray it
        // replaces: red i and green 255 - i would have to be the same, and 255 is odd.
        for (int i = 0; i < 256; ++i)
            changed += result.colourTable()[i] != gray.colourTable()[i];
        EXPECT_EQ(changed, c.draws) << c.grenzwert;
    }
}

TEST(PaletteColouring, ColourImagesPassThroughTheHalftoneTable) {
    Bitmap picture(3, 1);
    picture.setPixel(0, 0, Graufarbe(5));            // nearest gray 6
    picture.setPixel(1, 0, rgbColour(200, 10, 90));  // a cube colour
    picture.setPixel(2, 0, Graufarbe(51));           // a cube gray, at or above Grenzwert
    CountingBlues blues;
    const Bitmap result = colourBelowThreshold(picture, 51, blues.source());
    // One draw for each level below 51, although the halftone table has only 46 grays in all.
    // Levels without an entry of their own use up a blue too, which keeps draw number i tied to
    // level i.
    EXPECT_EQ(blues.draws, 51);
    // Gray 5 has already become entry gray 6 when the colouring starts, so it takes the colour of
    // level 6: green 255 - 6 = 249 and the blue of draw 6, which is 45.
    EXPECT_EQ(result.pixel(0, 0), rgbColour(6, 249, 6 * 7 + 3));
    EXPECT_EQ(result.pixel(1, 0), rgbColour(204, 0, 102));
    EXPECT_EQ(result.pixel(2, 0), Graufarbe(51));
    EXPECT_EQ(result.toBgr24().pixel(0, 0), rgbColour(6, 249, 45));
}

// Grenzwert comes in the frame's scale and counts in 8-bit levels, rounded
// halves up: 1 of white level 510 is level 0.5, so level 0 is coloured.
TEST(PaletteColouring, GrenzwertOfADeepFrameInItsOwnScale) {
    struct Case {
        int white;
        int grenzwert;
        int draws;
    };
    // 513 of 4095 is level 31.94 and counts as 32, while 505 is 31.45 and counts as 31. With white
    // level 1 a Grenzwert of 1 is level 255, which leaves white itself gray. The int limits times
    // 255 do not fit into an int, so scaling them must not be done in plain int.
    for (const Case c : {Case{4095, 514, 32}, Case{4095, 513, 32}, Case{4095, 505, 31},
                         Case{510, 1, 1}, Case{510, 0, 0}, Case{510, -1, 0}, Case{1, 1, 255},
                         Case{65535, reference::kIntMax, 256}, Case{1, reference::kIntMin, 0}}) {
        // The samples do not matter here: only the draws and the format are checked.
        Bitmap frame(4, 1, PixelFormat::Gray16);
        frame.setWhiteLevel(c.white);
        CountingBlues blues;
        const Bitmap result = colourBelowThreshold(frame, c.grenzwert, blues.source());
        EXPECT_EQ(blues.draws, c.draws) << c.grenzwert << " of " << c.white;
        EXPECT_EQ(result.format(), PixelFormat::Indexed8);
    }
}

// 16-bit samples 257 times the 8-bit ones with Grenzwert 257 times as high
// give the very same picture.
TEST(PaletteColouring, ADeepFrameColoursAsItsEightBitOriginal) {
    reference::RandomImages random(98);
    for (int i = 0; i < 50; ++i) {
        const Bitmap eight =
            asGrayFrame(random.grayImage(random.between(1, 40), random.between(1, 9), 0, 255));
        Bitmap deep(eight.width(), eight.height(), PixelFormat::Gray16);
        for (int y = 0; y < eight.height(); ++y) {
            // 257 * 255 is 65535, so the 8-bit range covers the 16-bit one from end to end.
            for (int x = 0; x < eight.width(); ++x)
                deep.setGray(x, y, 257 * eight.gray(x, y));
        }
        const int grenzwert = random.pick({0, 1, 6, 17, 32, 100, 255});
        // Two engines with the same seed, one for each call. A shared one would go on where the
        // first call stopped and give the second picture other blues.
        std::mt19937 shallowBlues(7);
        std::mt19937 deepBlues(7);
        const Bitmap fromEight = colourBelowThreshold(
            eight, grenzwert, [&] { return static_cast<std::uint8_t>(shallowBlues()); });
        const Bitmap fromDeep = colourBelowThreshold(
            deep, 257 * grenzwert, [&] { return static_cast<std::uint8_t>(deepBlues()); });
        ASSERT_TRUE(fromEight == fromDeep) << grenzwert;
    }
}

TEST(PaletteColouring, MatchesThePixelByPixelVersion) {
    forEveryTarget([] {
        using reference::kIntMax;
        using reference::kIntMin;
        reference::RandomImages random(99);
        for (int i = 0; i < 400; ++i) {
            Bitmap picture = random.chance(50)
                                 ? random.image()
                                 : random.colourImage(random.between(1, 40), random.between(1, 30));
            // A case takes at most one of the two replacements below, else the picture stays as
            // drawn. Both keep only its size and fill in new content.
            if (random.chance(20)) {
                // A gray frame of some white level, its samples spread over it.
                const bool deep = random.chance(50);
                Bitmap frame(picture.width(), picture.height(),
                             deep ? PixelFormat::Gray16 : PixelFormat::Gray8);
                frame.setWhiteLevel(deep ? random.pick({256, 1023, 4095, 65535})
                                         : random.pick({255, 100, 7}));
                for (int y = 0; y < frame.height(); ++y) {
                    for (int x = 0; x < frame.width(); ++x)
                        frame.setGray(x, y, random.between(0, frame.whiteLevel()));
                }
                picture = frame;
            } else if (random.chance(40)) {
                Bitmap indexed(picture.width(), picture.height(), PixelFormat::Indexed8);
                std::vector<Colour> table(random.between(1, 256));
                for (Colour& c : table) {
                    const auto v = static_cast<std::uint8_t>(random.between(0, 255));
                    // In the second colour red and blue are equal and only green is drawn anew, so
                    // a test for gray that compared just those two would be fooled.
                    c = random.chance(70)
                            ? Graufarbe(v)
                            : rgbColour(v, static_cast<std::uint8_t>(random.between(0, 255)), v);
                }
                indexed.setColourTable(table);
                // The indices cover 0 to 255 whatever the length of the table, so a pixel may
                // point past the entries given, and both versions have to agree there as well.
                for (std::uint8_t& b : indexed.bytes())
                    b = static_cast<std::uint8_t>(random.between(0, 255));
                picture = indexed;
            }
            // 1000 lies beyond every level of an 8-bit picture but inside the scale of the deeper
            // frames: at white level 4095 it is level 62.
            const int grenzwert =
                random.pick({kIntMin, -1, 0, 1, 7, 32, 100, 255, 256, 1000, kIntMax});
            const std::uint32_t seed = random.engine()();
            std::mt19937 fastBlues(seed);
            std::mt19937 slowBlues(seed);
            SCOPED_TRACE(testing::Message() << "case " << i << " grenzwert " << grenzwert);
            const Bitmap fast = colourBelowThreshold(
                picture, grenzwert, [&] { return static_cast<std::uint8_t>(fastBlues()); });
            const Bitmap slow = reference::colourBelowThreshold(
                picture, grenzwert, [&] { return static_cast<std::uint8_t>(slowBlues()); });
            ASSERT_TRUE(fast == slow);
            // Takes the next number from each engine, which tells whether both stand at the same
            // place. This also catches a blue that was drawn but never reached the picture.
            ASSERT_EQ(fastBlues(), slowBlues()) << "drew a different number of blues";
        }
    });
}

}  // namespace
}  // namespace orlenta

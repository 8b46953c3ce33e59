// The operations against their frozen versions from before gray frames
// (legacy/), on pictures of every kind the window loads: palettes with and
// without colours, 24-bit gray and colour, odd widths. The new code runs on
// the working frame a picture gives (one sample a pixel where it holds only
// grays), the old one on the picture as it was; what the user would see, the
// 24-bit pixels, and the counts must be the same.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "EveryTarget.h"
#include "TestImages.h"
#include "image/BrightnessStretch.h"
#include "image/DefectDetection.h"
#include "image/DefectRemoval.h"
#include "image/Errors.h"
#include "image/EveryTarget.h"
#include "image/GrayFrames.h"
#include "image/LineErrorElimination.h"
#include "image/Mask.h"
#include "image/MissingPixelCompletion.h"
#include "image/PaletteColouring.h"
#include "image/PixelErrorElimination.h"
#include "image/Rotation.h"
#include "image/RowFilling.h"
#include "legacy/LegacyOperations.h"

namespace orlenta {
namespace {

using testing_support::pick;

// Hands the frozen code a picture in one of the two forms it knows, palette indices or 24-bit
// pixels. Whatever is not Indexed8 goes through toBgr24 first, so the indexed flag alone tells how
// the bytes are to be read.
legacy_ops::Frame frameOf(const Bitmap& picture) {
    // Kept as a named local because the bytes are read from it until the vector below has copied
    // them.
    const Bitmap plain = picture.format() == PixelFormat::Indexed8 ? picture : picture.toBgr24();
    const auto bytes = plain.bytes();
    return {plain.width(), plain.height(), plain.format() == PixelFormat::Indexed8,
            std::vector<std::uint8_t>(bytes.begin(), bytes.end()), plain.colourTable()};
}

// The way back from frameOf. The bytes are copied as one block, rows and any padding together, so
// the frame must use the same layout as a Bitmap of that size and format and must not hold more
// bytes than it.
Bitmap bitmapOf(const legacy_ops::Frame& frame) {
    Bitmap bitmap(frame.width, frame.height,
                  frame.indexed ? PixelFormat::Indexed8 : PixelFormat::Bgr24);
    std::copy(frame.bytes.begin(), frame.bytes.end(), bitmap.bytes().begin());
    bitmap.setColourTable(frame.colourTable);
    return bitmap;
}

::testing::AssertionResult samePixels(const Bitmap& fresh, const legacy_ops::Frame& frozen) {
    // Both sides are brought to 24 bits before comparing, so a Gray8 result and an indexed one
    // with the same visible colours count as equal.
    return testing_support::sameBitmap(fresh.toBgr24(), bitmapOf(frozen).toBgr24());
}

// Spreads the levels evenly from 0 to 255 with integer division: 4 levels give 0, 85, 170, 255,
// and 3 give 0, 127, 255. With 256 levels each index equals its gray. There must be at least 2
// levels, since 1 would divide by zero.
std::vector<Colour> grayTable(int levels) {
    std::vector<Colour> table;
    for (int i = 0; i < levels; ++i)
        table.push_back(Graufarbe(static_cast<std::uint8_t>(i * 255 / (levels - 1))));
    return table;
}

// The pictures of a case: what a file of each kind loads as.
class Pictures {
  public:
    // The seed fixes the whole run. Pictures and parameters come from one generator, so adding,
    // dropping or reordering a draw in a test changes the cases after it.
    explicit Pictures(std::uint32_t seed) : rng_(seed) {}

    // Draws the size, then random content, then one of five kinds with equal chance: 24-bit
    // colour, 24-bit gray, a palette of all 256 grays, a palette of 2 to 16 grays, or grays mixed
    // with random colours.
    Bitmap next() {
        // Many widths sit on or beside a power of two, so that rows both fill whole vectors and
        // leave a remainder. The random width is drawn even when a fixed one is picked.
        const int width = pick(rng_, std::vector<int>{1, 2, 3, 4, 5, 7, 16, 17, 31, 33, 63, 65, 67,
                                                      129, between(1, 40)});
        const int height = pick(rng_, std::vector<int>{1, 2, 3, 4, 9, between(1, 30)});
        const Bitmap colour = testing_support::randomImage(rng_, width, height);
        switch (between(0, 4)) {
            case 0:
                return colour;
            case 1:
                return grayOf(colour);
            case 2:
                return indexedOf(grayOf(colour), grayTable(256));
            case 3:
                return indexedOf(colour, grayTable(between(2, 16)));
            default:
                return indexedOf(colour, paletteWithColours());
        }
    }

    // Both ends are included, so between(-1, n) can return n itself.
    int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }
    // Draws 0 to 99, so 20 is true for the twenty values 0 to 19, 0 is never true and 100 always
    // is.
    bool chance(int percent) { return between(0, 99) < percent; }
    // Returned by reference so that the tests' own picks advance the same sequence as the
    // pictures.
    std::mt19937& rng() { return rng_; }

  private:
    // Takes the red channel as the gray value and writes it into a copy, so the picture keeps its
    // format and only its content becomes gray.
    static Bitmap grayOf(const Bitmap& colour) {
        Bitmap gray = colour;
        for (int y = 0; y < gray.height(); ++y) {
            for (int x = 0; x < gray.width(); ++x)
                gray.setPixel(x, y, Graufarbe(redOf(colour.pixel(x, y))));
        }
        return gray;
    }

    static Bitmap indexedOf(const Bitmap& picture, std::vector<Colour> table) {
        Bitmap indexed(picture.width(), picture.height(), PixelFormat::Indexed8);
        // The table has to be in place before the pixels: setPixel is given a colour, while the
        // image stores an index into this table.
        indexed.setColourTable(std::move(table));
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x)
                indexed.setPixel(x, y, picture.pixel(x, y));
        }
        return indexed;
    }

    // 2 to 200 grays followed by 1 to 20 random colours, so at most 220 entries and always within
    // 8-bit indices. The loop draws its length once, at the start.
    std::vector<Colour> paletteWithColours() {
        std::vector<Colour> table = grayTable(between(2, 200));
        for (int i = between(1, 20); i > 0; --i)
            table.push_back(static_cast<Colour>(between(0, 0xFFFFFF)));
        return table;
    }

    std::mt19937 rng_;
};

// Names a failing case in the trace. The names are looked up by the numeric value of PixelFormat,
// so their order must follow the enumerators, and a further format needs a further name.
std::string described(const Bitmap& picture) {
    const char* kinds[] = {"Bgr24", "Indexed8", "Gray8", "Gray16"};
    return std::to_string(picture.width()) + "x" + std::to_string(picture.height()) + " " +
           kinds[static_cast<int>(picture.format())];
}

// Enough for the sizes, picture kinds and parameter corners to meet in many combinations. Mask and
// Defects run half as many.
constexpr int kCases = 1500;

// Values where comparisons tip over: both sides of 0, of 128 and of 255, and some ordinary ones
// between. The int limits catch arithmetic that leaves the range of int; the smallest one, for
// example, cannot be negated.
const std::vector<int> kGrayCorners = {std::numeric_limits<int>::min(),
                                       -1,
                                       0,
                                       1,
                                       2,
                                       7,
                                       10,
                                       16,
                                       32,
                                       64,
                                       127,
                                       128,
                                       200,
                                       254,
                                       255,
                                       256,
                                       300,
                                       std::numeric_limits<int>::max()};

TEST(Differential, PixelErrors) {
    Pictures pictures(101);
    for (int i = 0; i < kCases; ++i) {
        const Bitmap picture = pictures.next();
        // Braced initialisers are evaluated in the order written, so the draws come in a fixed
        // order. Radius 50 is larger than any height drawn here, and -1 and 0 are the degenerate
        // ends.
        const PixelErrorParams params{
            .abweichung = pick(pictures.rng(), kGrayCorners),
            .averaging = static_cast<Averaging>(pictures.between(0, 2)),
            .radius = pick(pictures.rng(), std::vector<int>{-1, 0, 1, 2, 3, 7, 50}),
            .preview = pictures.chance(20)};
        SCOPED_TRACE(testing::Message() << "case " << i << " " << described(picture));
        // Computed once per case and then compared with the result of each instruction set. The
        // averaging crosses over as a plain int, so the values 0 to 2 must keep their meaning on
        // both sides.
        const legacy_ops::Result frozen = legacy_ops::pixelErrors(
            frameOf(picture), params.abweichung, static_cast<int>(params.averaging), params.radius,
            params.preview);
        testing_support::forEveryTarget([&] {
            const Repaired fresh = eliminatePixelErrors(asWorkingFrame(picture), params);
            ASSERT_EQ(fresh.count, frozen.count);
            ASSERT_TRUE(samePixels(fresh.image, frozen.frame));
        });
        // A failed ASSERT leaves only the lambda, not the test. Without this check the loop would
        // go on to the next case and bury the first failure under later ones.
        if (HasFatalFailure()) return;
    }
}

TEST(Differential, MissingPixels) {
    testing_support::forEveryTarget([] {
        // Created inside the lambda, so each instruction set starts from the same seed and sees
        // the same cases. The frozen result is computed anew each time.
        Pictures pictures(102);
        for (int i = 0; i < kCases; ++i) {
            const Bitmap picture = pictures.next();
            const bool extended = pictures.chance(50);
            const bool preview = pictures.chance(20);
            SCOPED_TRACE(testing::Message() << "case " << i << " " << described(picture));
            const Repaired fresh = completeMissingPixels(
                asWorkingFrame(picture),
                {.method = extended ? CompletionMethod::Extended : CompletionMethod::Simple,
                 .preview = preview});
            const legacy_ops::Result frozen =
                legacy_ops::missingPixels(frameOf(picture), extended, preview);
            ASSERT_EQ(fresh.count, frozen.count);
            ASSERT_TRUE(samePixels(fresh.image, frozen.frame));
        }
    });
}

TEST(Differential, LineErrors) {
    Pictures pictures(103);
    for (int i = 0; i < kCases; ++i) {
        const Bitmap picture = pictures.next();
        // Half the cases put maxpixels close to the width, where a limit on pixels per line tips
        // over: a width of 17 gives 14 to 19. The rest use the general corners. Only the chosen
        // branch draws from the generator.
        const LineErrorParams params{.maxpixels = pictures.chance(50)
                                                      ? picture.width() - pictures.between(-2, 3)
                                                      : pick(pictures.rng(), kGrayCorners),
                                     .abweichung = pick(pictures.rng(), kGrayCorners),
                                     .preview = pictures.chance(20)};
        SCOPED_TRACE(testing::Message() << "case " << i << " " << described(picture));
        const Repaired fresh = eliminateLineErrors(asWorkingFrame(picture), params);
        const legacy_ops::Result frozen = legacy_ops::lineErrors(frameOf(picture), params.maxpixels,
                                                                 params.abweichung, params.preview);
        ASSERT_EQ(fresh.count, frozen.count);
        ASSERT_TRUE(samePixels(fresh.image, frozen.frame));
    }
}

TEST(Differential, RowFilling) {
    testing_support::forEveryTarget([] {
        Pictures pictures(104);
        for (int i = 0; i < kCases; ++i) {
            const Bitmap picture = pictures.next();
            // The three limits are drawn independently, so contradictory sets such as a smallest
            // grenzwert with a largest differenz occur too. Both versions must agree on those as
            // well.
            const RowFillingParams params{.grenzwert = pick(pictures.rng(), kGrayCorners),
                                          .anstieg = pick(pictures.rng(), kGrayCorners),
                                          .differenz = pick(pictures.rng(), kGrayCorners),
                                          .anstiegskriterium = pictures.chance(50),
                                          .gesamteZeile = pictures.chance(50),
                                          .linksrechts = pictures.chance(50),
                                          .preview = pictures.chance(20)};
            SCOPED_TRACE(testing::Message() << "case " << i << " " << described(picture));
            const Repaired fresh = fillRows(asWorkingFrame(picture), params);
            const legacy_ops::Result frozen = legacy_ops::rowFilling(
                frameOf(picture), params.grenzwert, params.anstieg, params.differenz,
                params.anstiegskriterium, params.gesamteZeile, params.linksrechts, params.preview);
            ASSERT_EQ(fresh.count, frozen.count);
            ASSERT_TRUE(samePixels(fresh.image, frozen.frame));
        }
    });
}

TEST(Differential, Stretch) {
    testing_support::forEveryTarget([] {
        Pictures pictures(105);
        for (int i = 0; i < kCases; ++i) {
            const Bitmap picture = pictures.next();
            SCOPED_TRACE(testing::Message() << "case " << i << " " << described(picture));
            const std::optional<legacy_ops::Frame> frozen = legacy_ops::stretch(frameOf(picture));
            // An empty frozen result means that the old code had nothing to stretch. The new code
            // reports this by throwing UserError, so the exception is the expected match and there
            // are no pixels to compare.
            if (!frozen) {
                ASSERT_THROW(stretchBrightness(asWorkingFrame(picture)), UserError);
                continue;
            }
            ASSERT_TRUE(samePixels(stretchBrightness(asWorkingFrame(picture)), *frozen));
        }
    });
}

TEST(Differential, Rotation) {
    testing_support::forEveryTarget([] {
        Pictures pictures(106);
        for (int i = 0; i < kCases; ++i) {
            const Bitmap picture = pictures.next();
            SCOPED_TRACE(testing::Message() << "case " << i << " " << described(picture));
            // A rotation has no count, so the pixels are the whole comparison. Most sizes drawn
            // are not square, which shows up swapped sides.
            ASSERT_TRUE(samePixels(rotateClockwise(asWorkingFrame(picture)),
                                   legacy_ops::rotate(frameOf(picture))));
        }
    });
}

// Palette colouring starts from the displayed picture, as it was read.
TEST(Differential, PaletteColouring) {
    testing_support::forEveryTarget([] {
        Pictures pictures(107);
        for (int i = 0; i < kCases; ++i) {
            const Bitmap picture = pictures.next();
            const int grenzwert = pick(pictures.rng(), kGrayCorners);
            // Handed to both versions. They can agree only if each draws its blues from a
            // generator seeded this way, with the same distribution and in the same order; one
            // extra draw would shift the blues that follow.
            const auto seed = static_cast<std::uint32_t>(pictures.between(0, 1 << 30));
            SCOPED_TRACE(testing::Message() << "case " << i << " " << described(picture));
            std::mt19937 generator(seed);
            // Drawn as int and narrowed afterwards, because the standard distribution is not
            // defined for 8-bit types.
            std::uniform_int_distribution<int> blue(0, 255);
            const Bitmap fresh = colourBelowThreshold(
                picture, grenzwert, [&] { return static_cast<std::uint8_t>(blue(generator)); });
            ASSERT_TRUE(samePixels(fresh, legacy_ops::palette(frameOf(picture), grenzwert, seed)));
        }
    });
}

TEST(Differential, Mask) {
    testing_support::forEveryTarget([] {
        Pictures pictures(108);
        for (int i = 0; i < kCases / 2; ++i) {
            const Bitmap picture = pictures.next();
            // Mostly the picture as its own reference, sometimes another of another size.
            const Bitmap reference = pictures.chance(70) ? picture : pictures.next();
            const int comparison = pick(pictures.rng(), kGrayCorners);
            const int presses = pick(pictures.rng(), std::vector<int>{0, 1, 2, 5});
            SCOPED_TRACE(testing::Message() << "case " << i << " " << described(picture) << " from "
                                            << described(reference));
            // The new mask is grown press by press, while the frozen calls take the number of
            // presses and rebuild their mask from the reference each time. Zero presses checks the
            // mask as first built.
            Mask mask = buildMask(asWorkingFrame(reference), comparison);
            for (int p = 0; p < presses; ++p)
                growMask(mask);
            // Compared before the removal, so a mask that already differs is reported here and not
            // as a wrong repair.
            ASSERT_TRUE(samePixels(
                mask.picture(), legacy_ops::maskPicture(frameOf(reference), comparison, presses)));
            const Repaired fresh = removeMask(asWorkingFrame(picture), mask);
            const legacy_ops::Result frozen =
                legacy_ops::maskRemoval(frameOf(picture), frameOf(reference), comparison, presses);
            ASSERT_EQ(fresh.count, frozen.count);
            ASSERT_TRUE(samePixels(fresh.image, frozen.frame));
        }
    });
}

TEST(Differential, Defects) {
    Pictures pictures(109);
    for (int i = 0; i < kCases / 2; ++i) {
        const Bitmap dark = pictures.next();
        const bool withBright = pictures.chance(50);
        Bitmap bright = withBright ? pictures.next() : Bitmap();
        // The bright picture is drawn first even when it is then replaced. The cases not replaced
        // usually differ in size and lead to the error path below.
        if (withBright && pictures.chance(80)) bright = dark;  // mostly the same size
        const std::optional<int> schwelle =
            pictures.chance(50) ? std::optional<int>(pictures.between(1, 255)) : std::nullopt;
        SCOPED_TRACE(testing::Message() << "case " << i << " " << described(dark));
        DefectSearch search{asWorkingFrame(dark), std::nullopt, schwelle};
        std::optional<legacy_ops::Frame> frozenBright;
        if (withBright) {
            search.bright = asWorkingFrame(bright);
            frozenBright = frameOf(bright);
        }
        // Two pictures of different sizes cannot be searched together, so UserError is expected
        // and the case ends. Independent draws can also match in size by chance, hence the test on
        // the sizes and not on how bright was chosen.
        if (withBright && (bright.width() != dark.width() || bright.height() != dark.height())) {
            ASSERT_THROW(findDefects(search), UserError);
            continue;
        }
        const DefectList found = findDefects(search);
        const legacy_ops::Defects frozen =
            legacy_ops::findDefects(frameOf(dark), frozenBright, schwelle);
        // Compared as whole vectors, so the order of the entries has to agree too. The pixels need
        // the loop below because one side holds structs and the other pairs; their sizes are
        // checked first to keep k in range.
        ASSERT_EQ(found.rows, frozen.rows);
        ASSERT_EQ(found.columns, frozen.columns);
        ASSERT_EQ(found.pixels.size(), frozen.pixels.size());
        for (std::size_t k = 0; k < found.pixels.size(); ++k) {
            ASSERT_EQ(found.pixels[k].x, frozen.pixels[k].first);
            ASSERT_EQ(found.pixels[k].y, frozen.pixels[k].second);
        }

        // Removal of what was found, plus a few entries of every kind.
        legacy_ops::Defects listed = frozen;
        // Up to four extra entries of each kind. The ranges run from -1 to the width or height,
        // one step outside at both ends, and may repeat entries already found, so the removal also
        // meets invalid and duplicate ones.
        for (int k = pictures.between(0, 4); k > 0; --k) {
            listed.pixels.emplace_back(pictures.between(-1, dark.width()),
                                       pictures.between(-1, dark.height()));
            listed.rows.push_back(pictures.between(-1, dark.height()));
            listed.columns.push_back(pictures.between(-1, dark.width()));
        }
        // The same entries in the same order in the new type, so that a difference below can come
        // only from the removal.
        DefectList list;
        for (const auto& [x, y] : listed.pixels)
            list.pixels.push_back({x, y});
        list.rows = listed.rows;
        list.columns = listed.columns;
        const Repaired fresh = removeDefects(asWorkingFrame(dark), list);
        const legacy_ops::Result frozenRemoval = legacy_ops::defectRemoval(frameOf(dark), listed);
        ASSERT_EQ(fresh.count, frozenRemoval.count);
        ASSERT_TRUE(samePixels(fresh.image, frozenRemoval.frame));
    }
}

}  // namespace
}  // namespace orlenta

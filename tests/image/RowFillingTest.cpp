/*
 * Checks fillRows, which repaints dark stretches of a row from the rows above and below it, in
 * three ways: against small pictures with written-out results, against the slower
 * reference::fillRows on random pictures, and against itself on the same frame at another depth.
 * The helpers edges and wholeRow build the settings for the two scan modes, and the tests change
 * single fields from there. Most tests compare both the returned image and its count of rows. The
 * random generators start from fixed seeds.
 */
#include "image/RowFilling.h"

#include <gtest/gtest.h>

#include <string>

#include "image/DepthInvariant.h"
#include "image/EveryTarget.h"
#include "image/reference/GrayFrameCases.h"
#include "image/reference/GrayRows.h"
#include "image/reference/RandomImages.h"
#include "image/reference/ReferenceOperations.h"

namespace orlenta {
namespace {

using reference::grayFrame;
using reference::grayFrameOf;
using reference::GrayRows;
using reference::imageOf;
using reference::row;
using reference::rowsOf;
using reference::sameFrame;
using reference::scaledGray;
using testing_support::forEveryTarget;

// Leaves gesamteZeile and the gray limits at the defaults of RowFillingParams, and the expected
// pictures lean on those: with them a 32 stays while a 31 is filled.
RowFillingParams edges(bool linksrechts = false, bool anstiegskriterium = false) {
    RowFillingParams s;
    s.linksrechts = linksrechts;
    s.anstiegskriterium = anstiegskriterium;
    return s;
}

// Sets anstieg itself, so the rise limit in these cases does not follow a changed default. With
// 255 no rise between 8-bit grays can exceed the limit, so the scan runs through to x = 0.
RowFillingParams wholeRow(int anstieg = 8, bool anstiegskriterium = false) {
    RowFillingParams s;
    s.gesamteZeile = true;
    s.anstieg = anstieg;
    s.anstiegskriterium = anstiegskriterium;
    return s;
}

TEST(RowFilling, FillsDarkPixelsFromTheRowsAround) {
    struct Case {
        std::string what;
        RowFillingParams settings;
        GrayRows before;
        GrayRows after;
        int count;
    };
    // Seen from the right, the dark run ends at the 60 at x = 3. Only x = 4 to 13 become (100 +
    // 200) / 2 = 150; the 5s to its left change only when linksrechts adds the scan from the other
    // end.
    const std::vector<int> darkEnds = {5, 5, 5, 60, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5};
    const std::vector<int> rightFilled = {5,   5,   5,   60,  150, 150, 150,
                                          150, 150, 150, 150, 150, 150, 150};
    // The mean is rounded down and uses the rows as they stand at that moment. In the in-place
    // case row 1 becomes (100 + 5) / 2 = 52, and row 2 then reads that 52, giving (52 + 200) / 2 =
    // 126. Below the bottom row 255 is read, hence (100 + 255) / 2 = 177 there. Whole-row cases
    // take the gray of the row below instead of the mean: between 100 and 40 the pixel becomes 40.
    const Case cases[] = {
        {"edge mode fills the dark right end with the vertical mean",
         edges(),
         {row(14, 100), darkEnds, row(14, 200)},
         {row(14, 100), rightFilled, row(14, 200)},
         1},
        {"both ends with linksrechts; the row still counts once",
         edges(true),
         {row(14, 100), darkEnds, row(14, 200)},
         {row(14, 100),
          {150, 150, 150, 60, 150, 150, 150, 150, 150, 150, 150, 150, 150, 150},
          row(14, 200)},
         1},
        {"dark end with a dark neighbour: nothing written, yet counted",
         edges(),
         {row(4, 16), {90, 90, 5, 5}, row(4, 200)},
         {row(4, 16), {90, 90, 5, 5}, row(4, 200)},
         1},
        {"neighbour test only at the pixels it fails for",
         edges(),
         {{90, 90, 16, 17}, {90, 5, 5, 5}, row(4, 200)},
         {{90, 90, 16, 17}, {90, 145, 5, 108}, row(4, 200)},
         1},
        {"gray equal to Grenzwert is not dark",
         edges(),
         {row(3, 100), {90, 32, 31}, row(3, 100)},
         {row(3, 100), {90, 32, 100}, row(3, 100)},
         1},
        {"the right scan never reaches x = 0",
         edges(),
         {row(3, 100), row(3, 5), row(3, 200)},
         {row(3, 100), {5, 150, 150}, row(3, 200)},
         1},
        {"rows run top to bottom in place: the row above holds its filled values",
         edges(false, true),
         {row(3, 100), {90, 5, 5}, {90, 5, 5}, row(3, 200)},
         {row(3, 100), {90, 52, 52}, {90, 126, 126}, row(3, 200)},
         3},
        {"threshold-only edge mode counts every processed row",
         edges(false, true),
         {row(3, 100), row(3, 100), row(3, 100), row(3, 100)},
         {row(3, 100), row(3, 100), row(3, 100), row(3, 100)},
         3},
        {"row 0 never changes; the bottom row reads white below",
         edges(),
         {row(3, 5), row(3, 100), row(3, 5)},
         {row(3, 5), row(3, 100), {5, 177, 177}},
         1},
        {"a one-row image is filled from white on both sides",
         edges(true),
         {{5, 90, 5}},
         {{255, 90, 255}},
         1},
        {"whole row: a rise of more than Anstieg at a written pixel ends the scan",
         wholeRow(),
         {row(5, 100), {5, 200, 10, 10, 10}, row(5, 40)},
         {row(5, 100), {5, 200, 40, 40, 40}, row(5, 40)},
         1},
        {"whole row: the rise is tested on the pixel before it is written",
         wholeRow(8, true),
         {row(4, 100), {30, 20, 25, 5}, row(4, 40)},
         {row(4, 100), {30, 20, 25, 40}, row(4, 40)},
         1},
        {"whole row: a rise of exactly Anstieg goes on, one more ends the scan",
         wholeRow(),
         {row(4, 100), {30, 20, 12, 4}, row(4, 60)},
         {row(4, 100), {30, 60, 60, 60}, row(4, 60)},
         1},
        {"whole row: dark pixels without bright neighbours are passed over",
         wholeRow(255),
         {{100, 10, 100, 100}, {5, 5, 5, 90}, row(4, 60)},
         {{100, 10, 100, 100}, {60, 5, 60, 90}, row(4, 60)},
         1},
        {"whole row: the bottom row becomes white",
         wholeRow(255),
         {row(3, 100), row(3, 100), {5, 90, 5}},
         {row(3, 100), row(3, 100), {255, 90, 255}},
         1},
        {"whole row: nothing dark, nothing counted",
         wholeRow(),
         {row(3, 100), row(3, 100), row(3, 100)},
         {row(3, 100), row(3, 100), row(3, 100)},
         0},
    };
    // The rise cases follow the old grays from right to left. In 30, 20, 12, 4 the steps from 4 to
    // 12 and from 12 to 20 are exactly 8 and pass; 20 to 30 is 10, so the scan stops once x = 1 is
    // written, and x = 0 keeps its 30. In 30, 20, 25, 5 a test on the written value would see a
    // fall from 40 to 25 and miss the end at x = 3.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Repaired result = fillRows(imageOf(c.before), c.settings);
        // Compares the whole picture, so a pixel changed outside the filled run fails the case
        // too.
        EXPECT_EQ(rowsOf(result.image), c.after);
        // The count is of rows, not pixels: ten filled pixels in one row give 1, and a row can
        // count with nothing written.
        EXPECT_EQ(result.count, c.count);
    }
}

TEST(RowFilling, PreviewWritesWhiteWhereItWouldFill) {
    Bitmap before = imageOf({row(4, 100), {5, 90, 5, 5}, row(4, 200)});
    // One of the pixels to be filled is a dark colour with unequal channels; it has to come out
    // white like the gray ones.
    before.setPixel(3, 1, rgbColour(5, 1, 2));
    // Both modes must mark the same pixels here. The whole-row scan gets 255 as its limit, since
    // with 8 the rise from 5 to 90 would end it before x = 0. The settings are copied for each
    // pass because the elements of an initializer list are const and preview is set on them.
    for (RowFillingParams settings : {edges(true), wholeRow(255)}) {
        settings.preview = true;
        const Repaired result = fillRows(before, settings);
        EXPECT_EQ(rowsOf(result.image), (GrayRows{row(4, 100), {255, 90, 255, 255}, row(4, 200)}));
        EXPECT_EQ(result.count, 1);
    }
}

// Colour pictures as they are, and their grays carried to every white level
// with the settings scaled.
TEST(RowFilling, MatchesThePixelByPixelVersion) {
    using reference::kIntMax;
    using reference::kIntMin;
    forEveryTarget([] {
        // Created inside the lambda, so each call starts again from the same seeds.
        reference::RandomImages random(77);
        std::mt19937 rng(8);
        for (int i = 0; i < 6000; ++i) {
            // Even cases keep the picture as drawn, marked by 0; odd ones step through
            // kWhiteLevels, as i = 1, 3, 5 give 0, 1, 2 before the modulo wraps them.
            const int white = i % 2 == 0 ? 0
                                         : reference::kWhiteLevels[static_cast<std::size_t>(i / 2) %
                                                                   reference::kWhiteLevels.size()];
            const Bitmap picture = random.image();
            const Bitmap image = white == 0 ? picture : grayFrameOf(picture, white, rng);
            // The limits below are picked in 8-bit units, so they are scaled by 255 for an
            // unconverted picture and by its own white level for a converted one.
            const int scale = white == 0 ? 255 : white;
            RowFillingParams s;
            s.grenzwert = scaledGray(random.pick({kIntMin, -1, 0, 1, 6, 10, 32, 33, 41, 100, 200,
                                                  255, 256, 300, kIntMax}),
                                     scale);
            s.anstieg =
                scaledGray(random.pick({kIntMin, -1, 0, 5, 8, 30, 200, 255, 256, kIntMax}), scale);
            s.differenz = scaledGray(
                random.pick({kIntMin, -1, 0, 5, 16, 100, 254, 255, 256, kIntMax}), scale);
            s.anstiegskriterium = random.chance(50);
            s.gesamteZeile = random.chance(50);
            s.linksrechts = random.chance(50);
            s.preview = random.chance(20);
            SCOPED_TRACE(testing::Message()
                         << "case " << i << ": " << image.width() << "x" << image.height() << " W "
                         << image.whiteLevel() << " grenzwert " << s.grenzwert << " anstieg "
                         << s.anstieg << " differenz " << s.differenz << " anstiegskriterium "
                         << s.anstiegskriterium << " gesamteZeile " << s.gesamteZeile
                         << " linksrechts " << s.linksrechts << " preview " << s.preview);
            const Repaired fast = fillRows(image, s);
            const Repaired slow = reference::fillRows(image, s);
            // A failed ASSERT returns from the lambda only, so the first mismatch skips the
            // remaining cases of this call. The count comes first because it is the cheaper check.
            ASSERT_EQ(fast.count, slow.count);
            ASSERT_TRUE(sameFrame(fast.image, slow.image));
        }
    });
}

// Wide rows: the dark pixels of a whole-row scan are found a word at a time.
TEST(RowFilling, WholeRowsOfManyWordsMatchThePixelByPixelVersion) {
    forEveryTarget([] {
        reference::RandomImages random(78);
        std::mt19937 rng(9);
        // Rows end just below, at and just above 64 pixels, and a little past a multiple of it:
        // 130 = 2 * 64 + 2 and 257 = 4 * 64 + 1.
        for (const int width : {63, 64, 65, 130, 257}) {
            for (const int white : {255, 4095}) {
                Bitmap picture = random.grayImage(width, 4, 20, 255);
                // At most twelve dark pixels over four rows, since positions may repeat; most of a
                // wide row is left for the scan to skip.
                for (int k = 0; k < 12; ++k)
                    picture.setPixel(random.between(0, width - 1), random.between(0, 3),
                                     Graufarbe(static_cast<std::uint8_t>(random.between(0, 31))));
                const Bitmap image = grayFrameOf(picture, white, rng);
                RowFillingParams s = wholeRow(scaledGray(30, white), true);
                s.grenzwert = scaledGray(32, white);
                SCOPED_TRACE(testing::Message() << width << " W " << white);
                const Repaired fast = fillRows(image, s);
                const Repaired slow = reference::fillRows(image, s);
                ASSERT_EQ(fast.count, slow.count);
                ASSERT_TRUE(sameFrame(fast.image, slow.image));
            }
        }
    });
}

// White is W: outside rows read it, and the preview writes it, so a gray
// frame stays gray.
TEST(RowFilling, GrayFrames) {
    RowFillingParams settings = edges(true);
    // The 100s lie under 514 and become (30000 + 3000) / 2 = 16500, a sum that does not fit in 16
    // bits unsigned once both neighbours are bright enough, as 40000 + 30000 would show.
    settings.grenzwert = 514;
    settings.differenz = 257;
    const Repaired filled =
        fillRows(grayFrame(65535, {row(3, 30000), {100, 9000, 100}, row(3, 3000)}), settings);
    EXPECT_TRUE(sameFrame(filled.image,
                          grayFrame(65535, {row(3, 30000), {16500, 9000, 16500}, row(3, 3000)})));
    EXPECT_EQ(filled.count, 1);

    // The same limits serve the 12-bit frame, where 5 is dark and 900 is not. The preview has to
    // write 4095 there, not 255.
    settings.preview = true;
    const Repaired shown =
        fillRows(grayFrame(4095, {row(3, 3000), {5, 900, 5}, row(3, 3000)}), settings);
    EXPECT_TRUE(
        sameFrame(shown.image, grayFrame(4095, {row(3, 3000), {4095, 900, 4095}, row(3, 3000)})));
}

TEST(RowFilling, KeepsTheDepthInvariant) {
    std::mt19937 rng(10);
    reference::RandomImages random(11);
    const Bitmap frames[] = {testing_support::grayScene(301, 203, 12),
                             grayFrameOf(random.image(120, 80), 255, rng)};
    RowFillingParams whole = wholeRow();
    RowFillingParams bothEnds = edges(true);
    RowFillingParams darkOnly = wholeRow(30, true);
    darkOnly.grenzwert = 100;
    for (const Bitmap& frame : frames) {
        for (const RowFillingParams& settings : {edges(), bothEnds, whole, darkOnly}) {
            SCOPED_TRACE(testing::Message()
                         << frame.width() << "x" << frame.height() << " " << settings.gesamteZeile
                         << settings.linksrechts << settings.anstiegskriterium);
            testing_support::expectDepthInvariant(frame, [&settings](const Bitmap& f, int scale) {
                // Grenzwert, Anstieg and Differenz are in gray units and must grow with the frame,
                // or other pixels would count as dark. Scaling a copy keeps the captured settings
                // as they were for the next call, which may bring another scale.
                RowFillingParams scaled = settings;
                scaled.grenzwert *= scale;
                scaled.anstieg *= scale;
                scaled.differenz *= scale;
                return fillRows(f, scaled);
            });
        }
    }
}

}  // namespace
}  // namespace orlenta

// The shortcuts the tool takes where the window goes through files must give
// the window's pixels.

#include <gtest/gtest.h>

#include "cli/CliTestSupport.h"
#include "cli/RunOperation.h"
#include "codecs/Readers.h"
#include "codecs/Writers.h"
#include "image/Mask.h"

namespace orlenta::cli::test {
namespace {

// The window writes the commit file and loads it back; the tool keeps the bitmap.
TEST(CommitInMemory, GivesWhatTheCommitFileLoadsAs) {
    Bitmap colour(5, 3);  // rows of 15 bytes: the file pads them
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x) {
            colour.setPixel(
                x, y,
                rgbColour(static_cast<std::uint8_t>(40 * x), 7, static_cast<std::uint8_t>(90 * y)));
        }
    }
    Bitmap gray(3, 2, PixelFormat::Indexed8);
    std::vector<Colour> grays;
    for (int i = 0; i < 256; ++i)
        grays.push_back(Graufarbe(static_cast<std::uint8_t>(i)));
    gray.setColourTable(grays);
    gray.row(0)[1] = 200;
    gray.row(1)[2] = 3;
    Bitmap shortTable(3, 1, PixelFormat::Indexed8);
    shortTable.setColourTable({0x123456u, 0xABCDEFu});
    shortTable.row(0)[1] = 1;
    shortTable.row(0)[2] = 9;  // past the table's end: black

    for (const Bitmap& bitmap : {colour, gray, shortTable}) {
        const Bitmap reloaded = decodeBmp(encodeBmp24(bitmap)).bitmap.toBgr24();
        EXPECT_EQ(commitInMemory(bitmap), reloaded);
    }
}

// Growth stops once it cannot change the mask any more; the result must be
// that of every press made.
TEST(MaskGrowth, LimitedPressesGiveTheResultOfAllPresses) {
    const Bitmap image = grayImage(5, {
                                          100, 100, 100, 100, 100,  //
                                          100, 100, 100, 100, 100,  //
                                          100, 100, 100, 100, 10,   //
                                      });
    for (const int presses : {0, 1, 2, 3, 4, 5, 6, 9, 40}) {
        Mask mask = buildMask(image, 32);
        for (int i = 0; i < presses; ++i) {
            growMask(mask);
        }
        const Repaired expected = removeMask(image, mask);

        MaskJob job;
        job.wachsen = presses;
        const Outcome outcome = runOperation(Picture::fromBitmap(image), job);

        EXPECT_EQ(outcome.image, expected.image) << presses;
        EXPECT_EQ(outcome.status, std::to_string(expected.count) + " Pixel korrigiert") << presses;
    }
}

}  // namespace
}  // namespace orlenta::cli::test

// Operations and recipes run as the window runs its menu commands.

#include "commands/RunOperation.h"

#include <gtest/gtest.h>

#include "codecs/Readers.h"
#include "codecs/Writers.h"
#include "commands/DefectListFile.h"
#include "image/GrayFrames.h"
#include "image/Mask.h"
#include "image/reference/GrayRows.h"

namespace orlenta::commands {
namespace {

using reference::imageOf;
using reference::rowsOf;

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

    // The same pixels; a picture of grays as one sample a pixel.
    const std::pair<Bitmap, PixelFormat> cases[] = {
        {colour, PixelFormat::Bgr24}, {gray, PixelFormat::Gray8}, {shortTable, PixelFormat::Bgr24}};
    for (const auto& [bitmap, format] : cases) {
        const Bitmap reloaded = decodeBmp(encodeBmp24(bitmap)).bitmap.toBgr24();
        const Bitmap committed = commitInMemory(bitmap);
        EXPECT_EQ(committed.toBgr24(), reloaded);
        EXPECT_EQ(committed.format(), format);
    }
}

// Growth stops once it cannot change the mask any more; the result must be
// that of every press made.
TEST(MaskGrowth, LimitedPressesGiveTheResultOfAllPresses) {
    const Bitmap image = imageOf({
        {100, 100, 100, 100, 100},
        {100, 100, 100, 100, 100},
        {100, 100, 100, 100, 10},
    });
    for (const int presses : {0, 1, 2, 3, 4, 5, 6, 9, 40}) {
        Mask mask = buildMask(image, 32);
        for (int i = 0; i < presses; ++i) {
            growMask(mask);
        }
        // The step works on the picture's gray frame, and so does its removal.
        const Repaired expected = removeMask(asWorkingFrame(image), mask);

        MaskParams job;
        job.wachsen = presses;
        const Outcome outcome = runOperation(Picture::fromBitmap(image), job);

        EXPECT_EQ(outcome.image, expected.image) << presses;
        EXPECT_EQ(outcome.status, std::to_string(expected.count) + " Pixel korrigiert") << presses;
    }
}

// A step's list may come loaded or be read when it runs; entries outside the
// picture are skipped with a warning naming their line.
TEST(DefectRemovalStep, SkipsEntriesOutsideThePictureWithAWarning) {
    const DefectListFile list = parseDefectList("1 0 0\n\nzeile 5\n9 9 0\n", "liste.txt");
    const Bitmap image = imageOf({{10, 250, 30}, {10, 20, 30}});
    DefectRemovalParams job;
    job.liste = "liste.txt";
    job.loaded = std::make_shared<const DefectListFile>(list);

    const Outcome outcome = runOperation(Picture::fromBitmap(image), job);

    EXPECT_EQ(rowsOf(outcome.image), (reference::GrayRows{{10, 20, 30}, {10, 20, 30}}));
    EXPECT_EQ(outcome.status, "1 Pixel korrigiert");
    EXPECT_EQ(outcome.warnings,
              (std::vector<std::string>{
                  "liste.txt, Zeile 3: Zeile 5 liegt außerhalb des Bildes (3 x 2) und wird "
                  "übersprungen",
                  "liste.txt, Zeile 4: Pixel 9 9 liegt außerhalb des Bildes (3 x 2) und wird "
                  "übersprungen"}));
}

// One status text for the whole recipe; warnings and errors say their step.
TEST(RunSteps, ReportsTheRecipeAndNamesTheStepOfEachMessage) {
    const Bitmap image = imageOf({{10, 20, 30}, {40, 50, 60}});
    const auto list =
        std::make_shared<const DefectListFile>(parseDefectList("0 0 0\nzeile 9\n", "l.txt"));
    const std::vector<Step> steps = {{RotationParams{}},
                                     {DefectRemovalParams{.liste = "l.txt", .loaded = list}},
                                     {LineErrorParams{}},
                                     {StretchParams{}}};

    const Outcome outcome = runSteps(Picture::fromBitmap(image), steps);

    EXPECT_EQ(outcome.status,
              "Rezept mit 4 Schritten angewandt: 1 Pixel korrigiert; 0 Zeilen korrigiert");
    EXPECT_EQ(outcome.warnings,
              std::vector<std::string>{"Schritt 2 (defekte-entfernen): l.txt, Zeile 2: Zeile 9 "
                                       "liegt außerhalb des Bildes (2 x 3) und wird übersprungen"});
    EXPECT_EQ(outcome.image.width(), 2);

    const std::vector<Step> failing = {{RotationParams{}}, {StretchParams{}}, {StretchParams{}}};
    const Bitmap uniform = imageOf({{7, 7}});
    try {
        runSteps(Picture::fromBitmap(uniform), failing);
        FAIL() << "a uniform image cannot be stretched";
    } catch (const UserError& error) {
        EXPECT_STREQ(error.what(),
                     "Schritt 2 (helligkeit-strecken): Gleitkommadivision durch Null");
    }
}

}  // namespace
}  // namespace orlenta::commands

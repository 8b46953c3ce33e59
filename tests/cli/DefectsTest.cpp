// defekte-finden and defekte-entfernen: the list found in calibration frames,
// and the frames repaired from it.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cli/CliTestSupport.h"
#include "codecs/Readers.h"
#include "codecs/Writers.h"

namespace orlenta::cli::test {
namespace {

namespace fs = std::filesystem;

// The sides differ, so swapped coordinates get noticed: (10, 8) lies inside 12 x 10, (8, 10) does
// not.
constexpr int kWidth = 12;
constexpr int kHeight = 10;

// Dark 30 with a hot pixel at (3, 2) and (10, 8), a bright column 6 and a
// dead row 4; bright 180 with a dead pixel at (9, 1).
std::vector<int> darkGrays() {
    std::vector<int> grays(kWidth * kHeight, 30);
    for (int y = 0; y < kHeight; ++y)
        grays[y * kWidth + 6] = 90;
    // Written after the column, so the crossing at (6, 4) ends at 0, not 90.
    for (int x = 0; x < kWidth; ++x)
        grays[4 * kWidth + x] = 0;
    grays[2 * kWidth + 3] = 250;
    // 99 is 69 above the ground of 30, so this pixel still counts at threshold 60, where column 6
    // no longer does.
    grays[8 * kWidth + 10] = 99;
    return grays;
}

std::vector<int> brightGrays() {
    std::vector<int> grays(kWidth * kHeight, 180);
    grays[1 * kWidth + 9] = 12;
    return grays;
}

// The exact file expected: rows first, then columns, then single pixels from top to bottom. (9, 1)
// comes from the bright frame yet stands before (3, 2) from the dark one, so the finds of both
// frames are merged and ordered by row. The removal test reads the same text back.
const std::string kFoundList =
    "# Defektliste: Pixel als \"SPALTE ZEILE 0\", ganze Zeilen und Spalten als \"zeile N\" und "
    "\"spalte N\"\n"
    "zeile 4\n"
    "spalte 6\n"
    "9 1 0\n"
    "3 2 0\n"
    "10 8 0\n";

TEST(Defects, FindsTheListOfDarkAndBrightFrames) {
    const TempDir dir;
    writeFile(dir / "dunkel.bmp", encodeBmp24(grayImage(kWidth, darkGrays())));
    writeFile(dir / "hell.png", encodePng(grayImage(kWidth, brightGrays())));

    const CliResult result =
        runCli({"defekte-finden", "--dunkel", "dunkel.bmp", "--hell", "hell.png", "liste.txt"},
               dir.path());

    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "3 Pixel, 1 Zeile, 1 Spalte defekt\n");
    EXPECT_EQ(readText(dir / "liste.txt"), kFoundList);

    // A threshold above the column's step leaves it out.
    const CliResult higher = runCli(
        {"defekte-finden", "--schwelle", "60", "--dunkel", "dunkel.bmp", "liste.txt"}, dir.path());
    // Column 6 is 90 - 30 = 60 above its surroundings, and a step equal to the threshold does not
    // count. The dead row is only 30 off and drops out too. The two hot pixels, 220 and 69 above,
    // stay; (9, 1) is missing because no bright frame was given.
    EXPECT_EQ(higher.out, "2 Pixel, 0 Zeilen, 0 Spalten defekt\n");
}

// A cosmic-ray hit in one dark of three is no defect; what all three share is.
TEST(Defects, SeveralDarksAreCombinedByTheirMedian) {
    const TempDir dir;
    std::vector<std::string> arguments = {"defekte-finden"};
    // Column and row of one hit per frame. All three lie off row 4 and column 6 and on different
    // pixels, so no hit is shared by two frames.
    const int hits[][2] = {{8, 1}, {1, 7}, {9, 5}};
    for (int i = 0; i < 3; ++i) {
        std::vector<int> grays = darkGrays();
        grays[hits[i][1] * kWidth + hits[i][0]] = 255;
        const std::string name = "dunkel" + std::to_string(i + 1) + ".bmp";
        writeFile(dir / name, encodeBmp24(grayImage(kWidth, grays)));
        // The option is repeated once per frame rather than taking a list of names.
        arguments.insert(arguments.end(), {"--dunkel", name});
    }

    const CliResult one =
        runCli({"defekte-finden", "--dunkel", "dunkel1.bmp", "eins.txt"}, dir.path());
    // A single frame has nothing to vote against its hit: (3, 2), (10, 8) and the hit at (8, 1)
    // make three.
    EXPECT_EQ(one.out, "3 Pixel, 1 Zeile, 1 Spalte defekt\n");

    arguments.push_back("liste.txt");
    const CliResult three = runCli(arguments, dir.path());
    EXPECT_EQ(three.exitCode, 0) << three.err;
    // At (8, 1) the frames hold 255, 30 and 30, whose median is 30, so the hit vanishes. At (3, 2)
    // all three hold 250 and the pixel stays listed.
    EXPECT_EQ(three.out, "2 Pixel, 1 Zeile, 1 Spalte defekt\n");
    EXPECT_EQ(
        readText(dir / "liste.txt"),
        "# Defektliste: Pixel als \"SPALTE ZEILE 0\", ganze Zeilen und Spalten als \"zeile N\" "
        "und \"spalte N\"\n"
        "zeile 4\n"
        "spalte 6\n"
        "3 2 0\n"
        "10 8 0\n");
}

// Removing what was found gives the flat frame back; entries outside the
// picture are skipped with a warning.
TEST(Defects, RemovesTheListedDefects) {
    const TempDir dir;
    writeFile(dir / "dunkel.bmp", encodeBmp24(grayImage(kWidth, darkGrays())));
    writeText(dir / "liste.txt", kFoundList + "spalte 12\n");

    const CliResult result =
        runCli({"defekte-entfernen", "--liste", "liste.txt", "dunkel.bmp", "out.bmp"}, dir.path());

    EXPECT_EQ(result.exitCode, 0);
    // Row 4 has 12 pixels and column 6 has 10, sharing (6, 4): 21, plus three single pixels gives
    // 24. (9, 1) counts although it is already 30 in the dark frame.
    EXPECT_EQ(result.out, "24 Pixel korrigiert\n");
    EXPECT_EQ(result.err,
              "liste.txt, Zeile 7: Spalte 12 liegt außerhalb des Bildes (12 x 10) und wird "
              "übersprungen\n");
    EXPECT_EQ(readPicture(dir / "out.bmp").bitmap,
              grayImage(kWidth, std::vector<int>(kWidth * kHeight, 30)));
}

// A list for a far larger sensor: a few of its entries outside the picture
// are named, the rest counted, not one line each.
TEST(Defects, ManyEntriesOutsideAreCountedNotListed) {
    const TempDir dir;
    writeFile(dir / "dunkel.bmp", encodeBmp24(grayImage(kWidth, darkGrays())));
    std::string list = "3 2 0\n";
    // Columns run from 5000 to 5999 and rows from 0 to 199. No entry repeats, and each is outside
    // by its column alone.
    for (int i = 0; i < 200000; ++i)
        list += std::to_string(5000 + i % 1000) + " " + std::to_string(i / 1000) + " 0\n";
    writeText(dir / "gross.txt", list);

    const CliResult result =
        runCli({"defekte-entfernen", "--liste", "gross.txt", "dunkel.bmp", "out.bmp"}, dir.path());

    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, "1 Pixel korrigiert\n");
    // Twelve entries are named and one line sums up the rest: 200000 - 12 = 199988.
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 13);
    EXPECT_EQ(result.err.substr(0, result.err.find('\n')),
              "gross.txt, Zeile 2: Pixel 5000 0 liegt außerhalb des Bildes (12 x 10) und wird "
              "übersprungen");
    EXPECT_TRUE(result.err.ends_with(
        "\ngross.txt: 199988 weitere Einträge liegen außerhalb des Bildes (12 x 10) und werden "
        "übersprungen\n"))
        << result.err;
}

TEST(Defects, FramesThatCannotBeUsed) {
    const TempDir dir;
    writeInputs(dir.path());

    const CliResult missing =
        runCli({"defekte-finden", "--dunkel", "fehlt.bmp", "liste.txt"}, dir.path());
    // Unusable frames end with 1, whereas a faulty recipe or defect list ends with 2.
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.err, "fehlt.bmp kann nicht geladen werden !\n");

    const CliResult sizes =
        runCli({"defekte-finden", "--dunkel", "defects.bmp", "--hell", "gray8.bmp", "liste.txt"},
               dir.path());
    EXPECT_EQ(sizes.exitCode, 1);
    EXPECT_EQ(sizes.err, "Dunkelbild und Hellbild haben unterschiedliche Abmessungen\n");
    // Both runs name the same list, so this shows that neither left one behind.
    EXPECT_FALSE(fs::exists(dir / "liste.txt"));
}

}  // namespace
}  // namespace orlenta::cli::test

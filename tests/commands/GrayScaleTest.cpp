// Gray levels between white levels: the one rounding rule, which options it
// applies to, and recipes replayed on frames of other white levels.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "commands/GrayLevel.h"
#include "commands/LineWords.h"
#include "commands/OperationWords.h"
#include "commands/Recipe.h"
#include "commands/RunOperation.h"
#include "commands/Step.h"
#include "image/MaskMarks.h"
#include "image/reference/GrayRows.h"

namespace orlenta::commands {
namespace {

constexpr int kMax = std::numeric_limits<std::int32_t>::max();
constexpr int kMin = std::numeric_limits<std::int32_t>::min();

TEST(ScaledGray, RoundsHalvesAwayFromZeroAndClamps) {
    struct Case {
        int v, from, to, expected;
    };
    const Case cases[] = {
        {64, 255, 4095, 1028},     // 1027.76
        {64, 255, 65535, 16448},   // exactly 257 times
        {1028, 4095, 255, 64},     // and back
        {10274, 65535, 255, 40},   // 39.98
        {1027, 4095, 4095, 1027},  // the same white level: as it is
        {1, 2, 1, 1},              // halves away from zero
        {3, 2, 1, 2},
        {-1, 2, 1, -1},
        {-3, 2, 1, -2},
        {-10, 255, 4095, -161},  // -160.59
        {0, 1, 65535, 0},
        {kMax, 255, 65535, kMax},  // clamped to 32 bits
        {kMin, 255, 65535, kMin},
        {kMax, 1, 65535, kMax},
        {kMin, 65535, 1, -32769},  // -32768.500007...
        {kMax, 65535, 255, 8355967},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(scaledGray(c.v, c.from, c.to), c.expected)
            << c.v << " from " << c.from << " to " << c.to;
    }
    for (const int wrong : {0, -1, 65536}) {
        EXPECT_THROW(scaledGray(5, wrong, 255), std::invalid_argument) << wrong;
        EXPECT_THROW(scaledGray(5, 255, wrong), std::invalid_argument) << wrong;
    }
}

std::vector<std::string> words(std::initializer_list<const char*> list) {
    return {list.begin(), list.end()};
}

// As on the command line: given gray levels are the frame's own, those left
// out the 8-bit defaults scaled; no other option scales.
TEST(StepScale, GivenGrayLevelsStayAndLeftOutOnesScaleFrom255) {
    struct Case {
        std::vector<std::string> words;
        int whiteLevel;
        Operation expected;
    };
    const Case cases[] = {
        {words({"pixelfehler", "--mittelwert", "0"}), 4095, PixelErrorParams{.abweichung = 1028}},
        {words({"pixelfehler", "--mittelwert", "0"}), 255, PixelErrorParams{.abweichung = 64}},
        {words({"pixelfehler", "--mittelwert", "2", "--radius", "3"}), 65535,
         PixelErrorParams{.abweichung = 16448, .averaging = Averaging::Radius, .radius = 3}},
        {words({"pixelfehler", "--mittelwert", "0", "--abweichung", "100"}), 65535,
         PixelErrorParams{.abweichung = 100}},
        {words({"zeilenfehler"}), 4095, LineErrorParams{.maxpixels = 800, .abweichung = 161}},
        {words({"zeilenfehler", "--maxpixels", "9", "--abweichung", "-3"}), 4095,
         LineErrorParams{.maxpixels = 9, .abweichung = -3}},
        {words({"zeilen-auffuellen", "--anstieg", "9"}), 4095,
         RowFillingParams{.grenzwert = 514, .anstieg = 9, .differenz = 257}},
        {words({"zeilen-auffuellen", "--gesamte-zeile"}), 65535,
         RowFillingParams{
             .grenzwert = 8224, .anstieg = 2056, .differenz = 4112, .gesamteZeile = true}},
        {words({"maske", "--wachsen", "2"}), 4095, MaskParams{.vergleich = 514, .wachsen = 2}},
        {words({"farbpalette", "--seed", "7"}), 1023, PaletteParams{.grenzwert = 128, .seed = 7}},
        {words({"farbpalette", "--grenzwert", "2000", "--seed", "7"}), 1023,
         PaletteParams{.grenzwert = 2000, .seed = 7}},
        {words({"rotieren"}), 65535, RotationParams{}},
    };
    for (const Case& c : cases) {
        const Step step = parseStep(c.words, std::nullopt);
        EXPECT_EQ(inScaleOf(step, c.whiteLevel), c.expected)
            << joinWords(c.words) << " at " << c.whiteLevel;
    }
}

// A recipe of 4095 with one gray level left out, as it runs on frames of
// three white levels; on its own, bit for bit.
TEST(RecipeWhiteLevel, StepsScaleFromTheRecipesWhiteLevelToTheFrames) {
    const Recipe recipe = parseRecipe(
        "orlenta-rezept 1\n"
        "# 12 Bit\n"
        "weisswert 4095\n"
        "pixelfehler --mittelwert 2 --radius 3 --abweichung 642\n"
        "zeilen-auffuellen --grenzwert 514 --anstieg 129\n"
        "maske --vergleich 1027 --wachsen 2\n",
        "r");
    ASSERT_EQ(recipe.whiteLevel, 4095);
    ASSERT_EQ(recipe.steps.size(), 3u);
    struct Case {
        int whiteLevel;
        std::vector<Operation> expected;
    };
    const auto pixels = [](int abweichung) {
        return PixelErrorParams{
            .abweichung = abweichung, .averaging = Averaging::Radius, .radius = 3};
    };
    const Case cases[] = {
        {4095,
         {pixels(642), RowFillingParams{.grenzwert = 514, .anstieg = 129, .differenz = 257},
          MaskParams{.vergleich = 1027, .wachsen = 2}}},
        {65535,
         {pixels(10274), RowFillingParams{.grenzwert = 8226, .anstieg = 2064, .differenz = 4112},
          MaskParams{.vergleich = 16436, .wachsen = 2}}},
        {255,
         {pixels(40), RowFillingParams{.grenzwert = 32, .anstieg = 8, .differenz = 16},
          MaskParams{.vergleich = 64, .wachsen = 2}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(operationsAt(recipe.steps, c.whiteLevel), c.expected) << c.whiteLevel;

    // Older recipes have no such line: they are at 255.
    const Recipe old =
        parseRecipe("orlenta-rezept 1\npixelfehler --mittelwert 0 --abweichung 40\n", "r");
    EXPECT_EQ(old.whiteLevel, 255);
    EXPECT_EQ(operationsAt(old.steps, 255),
              std::vector<Operation>{PixelErrorParams{.abweichung = 40}});
    EXPECT_EQ(operationsAt(old.steps, 65535),
              std::vector<Operation>{PixelErrorParams{.abweichung = 10280}});
}

// Recorded on a frame of one white level and saved, as the window does,
// then replayed on the next: 255, 4095, 65535 and back to 255 gives the
// values it started with.
TEST(RecipeWhiteLevel, SavedAndReplayedAcrossWhiteLevelsComesBack) {
    const std::string start =
        "orlenta-rezept 1\n"
        "weisswert 255\n"
        "pixelfehler --mittelwert 0 --radius 2 --abweichung 40\n"
        "zeilenfehler --maxpixels 800 --abweichung 10\n"
        "farbpalette --grenzwert 80 --seed 5\n";
    Recipe recipe = parseRecipe(start, "r");
    const std::vector<std::pair<int, std::string>> stages = {
        {4095,
         "orlenta-rezept 1\n"
         "weisswert 4095\n"
         "pixelfehler --mittelwert 0 --radius 2 --abweichung 642\n"
         "zeilenfehler --maxpixels 800 --abweichung 161\n"
         "farbpalette --grenzwert 1285 --seed 5\n"},
        {65535,
         "orlenta-rezept 1\n"
         "weisswert 65535\n"
         "pixelfehler --mittelwert 0 --radius 2 --abweichung 10274\n"
         "zeilenfehler --maxpixels 800 --abweichung 2577\n"
         "farbpalette --grenzwert 20565 --seed 5\n"},
        {255, start},
    };
    for (const auto& [whiteLevel, text] : stages) {
        // Each step as the window records it: in the scale of its frame.
        std::vector<Step> recorded;
        for (const Operation& operation : operationsAt(recipe.steps, whiteLevel))
            recorded.push_back({operation, {whiteLevel, {}}});
        const std::string saved = recipeText(operationsAt(recorded, whiteLevel), whiteLevel);
        EXPECT_EQ(saved, text) << whiteLevel;
        recipe = parseRecipe(saved, "r");
    }
}

Bitmap grayFrame(int whiteLevel, const reference::GrayRows& rows) {
    Bitmap frame(static_cast<int>(rows.front().size()), static_cast<int>(rows.size()),
                 whiteLevel > 255 ? PixelFormat::Gray16 : PixelFormat::Gray8);
    frame.setWhiteLevel(whiteLevel);
    for (int y = 0; y < frame.height(); ++y) {
        for (int x = 0; x < frame.width(); ++x)
            frame.setGray(x, y, rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)]);
    }
    return frame;
}

// Each step takes the white level of the frame it runs on: the loaded one,
// 255 once a step has made it colour; on the recipe's own, as written.
TEST(RecipeWhiteLevel, EachStepRunsInTheScaleOfItsFrame) {
    const Bitmap frame =
        grayFrame(4095, {{100, 4000, 100, 300}, {2000, 1027, 3000, 0}, {4095, 17, 900, 1500}});
    const Recipe recipe = parseRecipe(
        "orlenta-rezept 1\n"
        "weisswert 4095\n"
        "farbpalette --grenzwert 1027 --seed 3\n"
        "pixelfehler --mittelwert 1 --abweichung 1285\n"
        "maske --vergleich 514\n",
        "r");

    const Outcome outcome = runSteps(Picture::fromBitmap(frame), recipe.steps);

    ASSERT_EQ(outcome.ran.size(), 3u);
    EXPECT_EQ(outcome.ran[0], (Step{PaletteParams{.grenzwert = 1027, .seed = 3}, {4095, {}}}));
    EXPECT_EQ(outcome.ran[1],
              (Step{PixelErrorParams{.abweichung = 80, .averaging = Averaging::FourNeighbours},
                    {255, {}}}));
    EXPECT_EQ(outcome.ran[2], (Step{MaskParams{.vergleich = 32}, {255, {}}}));

    // The steps as they ran give the same pixels, run one by one.
    Bitmap image = frame;
    for (const Step& step : outcome.ran)
        image = runOperation(Picture::fromBitmap(image), step.operation).image;
    EXPECT_EQ(image, outcome.image);
}

// A reference of another white level is compared in its own scale.
TEST(MaskStep, ComparesAReferenceInItsOwnScale) {
    const Bitmap frame = grayFrame(4095, {{100, 2000, 3000}, {4000, 50, 1000}});
    const auto reference =
        std::make_shared<const Bitmap>(reference::imageOf({{200, 200, 200}, {32, 10, 31}}));
    const auto withMarks = [&](int comparison) {
        return MaskParams{
            .vergleich = 514,
            .marks = std::make_shared<const MaskMarks>(findMarks(*reference, comparison))};
    };

    const Outcome outcome = runOperation(Picture::fromBitmap(frame),
                                         MaskParams{.vergleich = 514, .inMemory = reference});

    EXPECT_EQ(outcome.image, runOperation(Picture::fromBitmap(frame), withMarks(32)).image);
    EXPECT_NE(outcome.image, runOperation(Picture::fromBitmap(frame), withMarks(514)).image);
    EXPECT_EQ(outcome.status, "2 Pixel korrigiert");
}

}  // namespace
}  // namespace orlenta::commands

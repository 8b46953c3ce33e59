// orlenta-cli rezept: a recipe gives the pixels of its steps run one by one
// with separate calls, and a faulty recipe or defect list stops the run
// before anything is written.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/CliTestSupport.h"

namespace orlenta::cli::test {
namespace {

namespace fs = std::filesystem;

using Step = std::vector<std::string>;

// Writes the heading line and then one line per step, its words separated by blanks. Nothing is
// quoted, so a word with a blank in it would be read as two.
std::string recipeOf(const std::vector<Step>& steps) {
    std::string text = "orlenta-rezept 1\n";
    for (const Step& step : steps) {
        for (const std::string& word : step)
            text += word + " ";
        text += "\n";
    }
    return text;
}

// The same step as the recipe in the folder "rezepte" names it: its files
// are taken from there.
Step inRecipeFolder(Step step) {
    // Starts at 1 because each word is judged by the one before it; word 0 is the operation's
    // name. The step is a copy, so the caller's sequence keeps the plain names needed for the
    // separate calls: "liste.txt" there, "../liste.txt" in the recipe.
    for (std::size_t i = 1; i < step.size(); ++i) {
        if (step[i - 1] == "--vorlage" || step[i - 1] == "--liste") step[i] = "../" + step[i];
    }
    return step;
}

TEST(Recipe, GivesThePixelsOfItsStepsRunOneByOne) {
    // Every palette step here has a seed. Without one the recipe and the separate call would each
    // draw their own colours, and the files could not be compared.
    const std::vector<std::vector<Step>> sequences = {
        {{"pixelfehler", "--mittelwert", "2", "--radius", "1", "--abweichung", "40"},
         {"fehlende-pixel", "--methode", "einfach"},
         {"zeilenfehler", "--maxpixels", "5"}},
        {{"farbpalette", "--seed", "7", "--grenzwert", "40"},
         {"rotieren"},
         {"maske", "--vorlage", "reference-9x8.bmp", "--wachsen", "1"},
         {"helligkeit-strecken"}},
        {{"defekte-entfernen", "--liste", "liste.txt"},
         {"zeilen-auffuellen", "--gesamte-zeile", "--vorschau"},
         {"fehlende-pixel", "--methode", "erweitert"},
         {"farbpalette", "--seed", "3"},
         {"pixelfehler", "--mittelwert", "1"}},
        {{"maske", "--vergleich", "50"},
         {"zeilen-auffuellen", "--links-rechts"},
         {"rotieren"},
         {"rotieren"},
         {"defekte-entfernen", "--liste", "liste.txt"}},
    };
    const TempDir dir;
    writeInputs(dir.path());
    fs::copy_file(dir / "reference.bmp", dir / "reference-9x8.bmp");
    writeText(dir / "liste.txt", "4 1 0\nzeile 3\nspalte 8\n");
    fs::create_directory(dir / "rezepte");

    // For each pair of sequence and input, the recipe runs once into rezept.bmp, then the same
    // steps run as a chain of calls. Only exit codes and files are compared, so warnings, such as
    // for list entries outside the picture, do no harm.
    for (std::size_t s = 0; s < sequences.size(); ++s) {
        for (const std::string input : {"defects.bmp", "gray8.bmp"}) {
            SCOPED_TRACE("sequence " + std::to_string(s) + ", " + input);
            std::vector<Step> recipeSteps;
            for (const Step& step : sequences[s])
                recipeSteps.push_back(inRecipeFolder(step));
            writeText(dir / "rezepte" / "r.txt", recipeOf(recipeSteps));
            const CliResult whole =
                runCli({"rezept", "rezepte/r.txt", input, "rezept.bmp"}, dir.path());
            ASSERT_EQ(whole.exitCode, 0) << whole.err;

            // Each call reads what the last one wrote: defects.bmp to schritt0.bmp, that to
            // schritt1.bmp, and so on. BMP suits this because it stores the pixels exactly; a
            // lossy format would change them between steps, which the recipe does not do.
            std::string previous = input;
            for (std::size_t i = 0; i < sequences[s].size(); ++i) {
                const std::string next = "schritt" + std::to_string(i) + ".bmp";
                std::vector<std::string> arguments = sequences[s][i];
                arguments.insert(arguments.end(), {previous, next});
                const CliResult one = runCli(arguments, dir.path());
                // Has to stop the test: the names are reused by later sequences, so after a failed
                // call the next one could read an old picture.
                ASSERT_EQ(one.exitCode, 0) << one.err;
                previous = next;
            }
            // For the first sequence, with three steps, this compares rezept.bmp with
            // schritt2.bmp.
            EXPECT_EQ(readFile(dir / "rezept.bmp"), readFile(dir / previous));
        }
    }
}

TEST(Recipe, ReportsOneLinePerInput) {
    const TempDir dir;
    writeInputs(dir.path());
    writeText(dir / "r.txt",
              "orlenta-rezept 1\n"
              "fehlende-pixel --methode einfach\n"
              "rotieren\n"
              "maske --vorlage reference-4x4.bmp\n");

    const CliResult result = runCli({"rezept", "r.txt", "defects.bmp", "out.bmp"}, dir.path());

    EXPECT_EQ(result.exitCode, 0);
    // Three steps but two counts: the rotation has no status text and leaves no gap between the
    // semicolons.
    EXPECT_EQ(result.out,
              "Rezept mit 3 Schritten angewandt: 3 Pixel korrigiert; 2 Pixel korrigiert\n");
    EXPECT_EQ(
        result.err,
        "Schritt 3 (maske): Maskenbild und Originalbild haben unterschiedliche Abmessungen\n");
}

// Palette steps without a seed draw one per run: every input of the run gets
// the same blues.
TEST(Recipe, PaletteWithoutSeedColoursEveryInputAlike) {
    const TempDir dir;
    writeInputs(dir.path());
    fs::create_directory(dir / "aus");
    // Two inputs with the same bytes, so the outputs can differ only through the colours drawn.
    fs::copy_file(dir / "gray8.bmp", dir / "gray8-kopie.bmp");
    writeText(dir / "r.txt", "orlenta-rezept 1\nfarbpalette --grenzwert 200\n");

    const CliResult result =
        runCli({"rezept", "r.txt", "gray8.bmp", "gray8-kopie.bmp", "--ausgabe", "aus"}, dir.path());

    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(readFile(dir / "aus" / "gray8.bmp"), readFile(dir / "aus" / "gray8-kopie.bmp"));
}

// Recipes and lists are read in full before the first picture is touched. The faulty recipes have
// a valid "rotieren" before the bad line, so a tool that worked line by line would get as far as
// that step.
TEST(Recipe, FaultyFilesStopTheRunBeforeAnythingIsWritten) {
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    // The message points at the file to mend. A list with a bad line is named with its own line,
    // even when a recipe refers to it; a list that cannot be found is reported with the recipe's
    // line, since that is where the name stands. A folder or a device in place of a list is
    // refused, not read as an empty one.
    const Case cases[] = {
        {{"rezept", "fehlt.txt", "defects.bmp", "--ausgabe", "aus"},
         "fehlt.txt kann nicht gelesen werden (Datei oder Ordner nicht gefunden)"},
        {{"rezept", "kaputt.txt", "defects.bmp", "gray8.bmp", "--ausgabe", "aus"},
         "kaputt.txt, Zeile 3: „0x10“ ist keine ganze Zahl (Option --grenzwert)"},
        {{"rezept", "mit-liste.txt", "defects.bmp", "--ausgabe", "aus"},
         "kaputt-liste.txt, Zeile 2: „-4“ ist keine Spaltennummer von 0 bis 2147483647"},
        {{"defekte-entfernen", "--liste", "kaputt-liste.txt", "defects.bmp", "--ausgabe", "aus"},
         "kaputt-liste.txt, Zeile 2: „-4“ ist keine Spaltennummer von 0 bis 2147483647"},
        {{"defekte-entfernen", "--liste", "aus", "defects.bmp", "out.bmp"},
         "aus kann nicht gelesen werden (dort steht ein Ordner)"},
        {{"defekte-entfernen", "--liste", "/dev/null", "defects.bmp", "out.bmp"},
         "/dev/null ist keine gewöhnliche Datei"},
        {{"rezept", "ohne-liste.txt", "defects.bmp", "--ausgabe", "aus"},
         "ohne-liste.txt, Zeile 3: fehlt.txt kann nicht gelesen werden (Datei oder Ordner nicht "
         "gefunden)"},
    };
    const TempDir dir;
    writeInputs(dir.path());
    // Serves as the output folder and, in one case, as a list path that is really a folder.
    fs::create_directory(dir / "aus");
    writeText(dir / "kaputt.txt", "orlenta-rezept 1\nrotieren\nfarbpalette --grenzwert 0x10\n");
    writeText(dir / "kaputt-liste.txt", "1 1 0\n-4 2 0\n");
    writeText(dir / "mit-liste.txt",
              "orlenta-rezept 1\nrotieren\ndefekte-entfernen --liste kaputt-liste.txt\n");
    writeText(dir / "ohne-liste.txt",
              "orlenta-rezept 1\nrotieren\ndefekte-entfernen --liste fehlt.txt\n");

    for (const Case& c : cases) {
        const CliResult result = runCli(c.arguments, dir.path());

        // 2 marks faulty arguments files, unlike the 1 for a picture that cannot be loaded.
        EXPECT_EQ(result.exitCode, 2) << c.message;
        EXPECT_EQ(result.err, c.message + "\n");
        EXPECT_EQ(result.out, "");
        // All cases share one folder, so a file left by one would fail the later ones as well.
        EXPECT_TRUE(fs::is_empty(dir / "aus"));
        EXPECT_FALSE(fs::exists(dir / "out.bmp"));
    }
}

}  // namespace
}  // namespace orlenta::cli::test

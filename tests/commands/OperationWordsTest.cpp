/*
 * Checks the two directions between an Operation value and its command words: operationWords
 * writes the words, parseOperation reads them back. The first test sends values through both and
 * compares the ends, so it would miss a mistake the two make alike. The second pins the exact
 * words to close that gap. The third feeds parseOperation word lists it must refuse and compares
 * the full German message, so rewording a message means changing this table as well.
 */
#include "commands/OperationWords.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orlenta::commands {
namespace {

using Words = std::vector<std::string>;

// Every setting survives the way to words and back, the defaults included,
// so a recipe does not depend on the defaults of the day it is run.
TEST(OperationWords, GiveBackEveryValue) {
    // Each setting is given here, with anstieg at the largest int, so a setting lost on the way to
    // words would show as a difference.
    const RowFillingParams rows{.grenzwert = -5,
                                .anstieg = 2147483647,
                                .differenz = 0,
                                .anstiegskriterium = true,
                                .gesamteZeile = true,
                                .linksrechts = true,
                                .preview = true};
    // The numbers sit on the edges of their types: -2147483647 - 1 is the smallest int, spelled as
    // a subtraction because 2147483648 alone does not fit an int, and 4294967295u is the largest
    // 32-bit seed. The vorlage starting with a dash checks that the word after an option is taken
    // as its value and not as another option.
    const std::vector<Operation> operations = {
        PixelErrorParams{},
        PixelErrorParams{.abweichung = -1,
                         .averaging = Averaging::Radius,
                         .radius = -2147483647 - 1,
                         .preview = true},
        PixelErrorParams{.abweichung = 300, .averaging = Averaging::FourNeighbours},
        MissingPixelParams{},
        MissingPixelParams{.method = CompletionMethod::Extended, .preview = true},
        MaskParams{},
        MaskParams{.vergleich = 0, .vorlage = "-staub auf dem sensor #2.png", .wachsen = 7},
        LineErrorParams{},
        LineErrorParams{.maxpixels = -1, .abweichung = 255, .preview = true},
        RowFillingParams{},
        rows,
        StretchParams{},
        PaletteParams{},
        PaletteParams{.grenzwert = 256, .seed = 4294967295u},
        PaletteParams{.grenzwert = 1, .seed = 0},
        RotationParams{},
        DefectRemovalParams{.liste = "kamera 3/defekte.txt", .loaded = nullptr},
    };
    for (const Operation& operation : operations) {
        const Words words = operationWords(operation);
        EXPECT_EQ(parseOperation(words), operation) << ::testing::PrintToString(words);
    }
}

// The order of the words is not the order of the fields: abweichung is set first here but written
// last. A preview that is false leaves no word.
TEST(OperationWords, WriteTheNameThenTheOptionsInTheirOrder) {
    EXPECT_EQ(operationWords(PixelErrorParams{
                  .abweichung = 40, .averaging = Averaging::Radius, .radius = 3, .preview = false}),
              (Words{"pixelfehler", "--mittelwert", "2", "--radius", "3", "--abweichung", "40"}));
    EXPECT_EQ(operationWords(PaletteParams{.grenzwert = 32, .seed = 17}),
              (Words{"farbpalette", "--grenzwert", "32", "--seed", "17"}));
    EXPECT_EQ(operationWords(RotationParams{}), Words{"rotieren"});
}

TEST(OperationWords, RefuseWhatIsNotAnOperation) {
    struct Case {
        Words words;
        std::string message;
    };
    // Limits are missed by one: the seed 4294967296 is one past the largest, and -1 is one below
    // the smallest count. The -1 is still read as the value of --wachsen, so the message is about
    // its range and not about an unknown option. Giving --wachsen twice is refused even when both
    // values agree.
    const Case cases[] = {
        {{}, "Keine Operation angegeben"},
        {{"schaerfen"}, "Unbekannte Operation „schaerfen“"},
        {{"rotieren", "--ausgabe", "aus"}, "Unbekannte Option --ausgabe für rotieren"},
        {{"rotieren", "bild.png"},
         "„bild.png“ ist keine Option von rotieren; ein Schritt nennt keine Bilddateien"},
        {{"rotieren", "-"},
         "„-“ ist keine Option von rotieren; ein Schritt nennt keine Bilddateien"},
        {{"maske", "--wachsen"}, "Der Option --wachsen fehlt ihr Wert"},
        {{"maske", "--wachsen", "1", "--wachsen", "1"},
         "Die Option --wachsen ist mehrfach angegeben"},
        {{"maske", "--wachsen", "-1"}, "--wachsen erwartet eine Anzahl ab 0, nicht -1"},
        {{"zeilenfehler", "--maxpixels", "8e2"}, "„8e2“ ist keine ganze Zahl (Option --maxpixels)"},
        {{"farbpalette", "--seed", "4294967296"},
         "„4294967296“ liegt nicht im Bereich von 0 bis 4294967295 (Option --seed)"},
        {{"pixelfehler", "--radius", "2"},
         "pixelfehler braucht die Option --mittelwert: 0 (links und rechts), 1 (links, rechts, "
         "oben, unten) oder 2 (Radius)"},
        {{"defekte-entfernen"},
         "defekte-entfernen braucht die Option --liste: die Datei der "
         "Defektliste"},
    };
    for (const Case& c : cases) {
        try {
            parseOperation(c.words);
            // Reached only if nothing was thrown. It records the failure and lets the loop go on,
            // so one run shows every wrong row.
            ADD_FAILURE() << "accepted: " << ::testing::PrintToString(c.words);
        } catch (const WordError& error) {
            EXPECT_EQ(error.what(), c.message);
        }
    }
}

}  // namespace
}  // namespace orlenta::commands

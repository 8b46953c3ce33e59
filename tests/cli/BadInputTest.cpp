// Every kind of bad input ends with a German message on standard error and a
// non-zero exit code, and writes nothing where it should not.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cli/CliTestSupport.h"
#include "codecs/Writers.h"

namespace orlenta::cli::test {
namespace {

namespace fs = std::filesystem;

// Runs the command line tool in a fresh temporary folder and judges it by exit code, standard
// error, standard output and the files left behind. A table of wrong command lines and unusable
// inputs drives one parameterised test: a row supplies the arguments, which run against files laid
// out beforehand, and the outcome to compare with. Separate tests cover outputs that cannot be
// written, because of their path or a size limit, and unusual spellings of numbers that must be
// accepted. File names in the arguments are relative and resolve in the folder passed to the run.
struct BadCase {
    // Becomes the last part of the test's name, so it must be unique in the table and consist of
    // letters, digits and underscores, as GoogleTest demands.
    std::string name;
    // What follows the program name on the command line; an empty list is a call without
    // arguments.
    std::vector<std::string> arguments;
    // 2 for a command line that is refused, 1 for an input that fails afterwards.
    int exitCode;
    std::string message;  // a line of standard error, complete
};

// Usage errors (2) stop before anything is read; failures of one input (1)
// come after the command line was accepted.
const std::vector<BadCase>& badCases() {
    // Built on the first call, so the table is ready whenever GoogleTest asks for the parameters
    // and does not depend on the order in which globals are initialised.
    static const std::vector<BadCase> cases = {
        {"NoArguments", {}, 2, "Keine Operation angegeben"},
        {"UnknownOperation",
         {"schaerfen", "defects.bmp", "out.bmp"},
         2,
         "Unbekannte Operation „schaerfen“"},
        {"UnknownOption",
         {"rotieren", "--schnell", "defects.bmp", "out.bmp"},
         2,
         "Unbekannte Option --schnell für rotieren"},
        {"OptionOfAnotherOperation",
         {"rotieren", "--radius", "2", "defects.bmp", "out.bmp"},
         2,
         "Unbekannte Option --radius für rotieren"},
        {"ShortOption",
         {"rotieren", "-v", "defects.bmp", "out.bmp"},
         2,
         "Unbekannte Option -v für rotieren"},
        {"NumberWithLetters",
         {"pixelfehler", "--mittelwert", "0", "--abweichung", "12a", "defects.bmp", "out.bmp"},
         2,
         "„12a“ ist keine ganze Zahl (Option --abweichung)"},
        {"NumberWithFraction",
         {"zeilenfehler", "--maxpixels", "1.5", "defects.bmp", "out.bmp"},
         2,
         "„1.5“ ist keine ganze Zahl (Option --maxpixels)"},
        {"NumberInHex",
         {"farbpalette", "--grenzwert", "0x10", "defects.bmp", "out.bmp"},
         2,
         "„0x10“ ist keine ganze Zahl (Option --grenzwert)"},
        {"NumberWithBlank",
         {"maske", "--vergleich", " 5", "defects.bmp", "out.bmp"},
         2,
         "„ 5“ ist keine ganze Zahl (Option --vergleich)"},
        {"EmptyNumber",
         {"zeilen-auffuellen", "--anstieg", "", "defects.bmp", "out.bmp"},
         2,
         "„“ ist keine ganze Zahl (Option --anstieg)"},
        {"LoneSign",
         {"zeilen-auffuellen", "--differenz", "-", "defects.bmp", "out.bmp"},
         2,
         "„-“ ist keine ganze Zahl (Option --differenz)"},
        {"NumberBeyond32Bits",
         {"pixelfehler", "--mittelwert", "2", "--radius", "2147483648", "defects.bmp", "out.bmp"},
         2,
         "„2147483648“ liegt nicht im Bereich von -2147483648 bis 2147483647 (Option --radius)"},
        {"NumberFarBeyond32Bits",
         {"zeilenfehler", "--abweichung", "-99999999999999999999999", "defects.bmp", "out.bmp"},
         2,
         "„-99999999999999999999999“ liegt nicht im Bereich von -2147483648 bis 2147483647 "
         "(Option --abweichung)"},
        {"MissingValue",
         {"pixelfehler", "defects.bmp", "out.bmp", "--mittelwert"},
         2,
         "Der Option --mittelwert fehlt ihr Wert"},
        {"MissingAveraging",
         {"pixelfehler", "defects.bmp", "out.bmp"},
         2,
         "pixelfehler braucht die Option --mittelwert: 0 (links und rechts), 1 (links, rechts, "
         "oben, unten) oder 2 (Radius)"},
        {"MissingMethod",
         {"fehlende-pixel", "--vorschau", "defects.bmp", "out.bmp"},
         2,
         "fehlende-pixel braucht die Option --methode: einfach oder erweitert"},
        {"AveragingOutOfChoice",
         {"pixelfehler", "--mittelwert", "3", "defects.bmp", "out.bmp"},
         2,
         "--mittelwert erwartet 0, 1 oder 2, nicht 3"},
        {"UnknownMethod",
         {"fehlende-pixel", "--methode", "schnell", "defects.bmp", "out.bmp"},
         2,
         "--methode erwartet einfach oder erweitert, nicht „schnell“"},
        {"NegativeGrowth",
         {"maske", "--wachsen", "-1", "defects.bmp", "out.bmp"},
         2,
         "--wachsen erwartet eine Anzahl ab 0, nicht -1"},
        {"NegativeSeed",
         {"farbpalette", "--seed", "-1", "defects.bmp", "out.bmp"},
         2,
         "„-1“ liegt nicht im Bereich von 0 bis 4294967295 (Option --seed)"},
        {"RepeatedOption",
         {"zeilenfehler", "--maxpixels", "5", "--maxpixels", "6", "defects.bmp", "out.bmp"},
         2,
         "Die Option --maxpixels ist mehrfach angegeben"},
        {"MissingOutput", {"rotieren", "defects.bmp"}, 2, "Die Ausgabedatei fehlt"},
        {"MissingInputAndOutput", {"rotieren"}, 2, "Eingabe- und Ausgabedatei fehlen"},
        {"TooManyFiles",
         {"rotieren", "defects.bmp", "gray8.bmp", "out.bmp"},
         2,
         "Zu viele Dateien: erwartet sind EINGABE und AUSGABE; für mehrere Eingaben --ausgabe "
         "ORDNER angeben"},
        {"NoInputForFolder", {"rotieren", "--ausgabe", "."}, 2, "Keine Eingabedatei angegeben"},
        {"MissingOutputFolder",
         {"rotieren", "defects.bmp", "--ausgabe", "fehlt"},
         2,
         "Der Ausgabeordner „fehlt“ existiert nicht"},
        {"InputsOfTheSameName",
         {"rotieren", "defects.bmp", "./defects.bmp", "--ausgabe", "sub"},
         2,
         "Mehrere Eingaben heißen „defects.bmp“; ihre Ausgaben im Ordner würden sich "
         "überschreiben"},
        {"NoJobs",
         {"rotieren", "--jobs", "0", "defects.bmp", "--ausgabe", "sub"},
         2,
         "„0“ liegt nicht im Bereich von 1 bis 256 (Option --jobs)"},
        {"JobsInWords",
         {"rotieren", "defects.bmp", "--ausgabe", "sub", "--jobs", "zwei"},
         2,
         "„zwei“ ist keine ganze Zahl (Option --jobs)"},
        {"RecipeWithoutFiles", {"rezept"}, 2, "Die Rezeptdatei fehlt"},
        {"RecipeWithoutOutput", {"rezept", "r.txt", "defects.bmp"}, 2, "Die Ausgabedatei fehlt"},
        {"RecipeWithAnOperationsOption",
         {"rezept", "--radius", "2", "r.txt", "defects.bmp", "out.bmp"},
         2,
         "Unbekannte Option --radius für rezept"},
        {"RemoveDefectsWithoutList",
         {"defekte-entfernen", "defects.bmp", "out.bmp"},
         2,
         "defekte-entfernen braucht die Option --liste: die Datei der Defektliste"},
        {"FindDefectsWithoutDarkFrame",
         {"defekte-finden", "liste.txt"},
         2,
         "defekte-finden braucht die Option --dunkel: das Dunkelbild"},
        {"FindDefectsWithoutList",
         {"defekte-finden", "--dunkel", "defects.bmp"},
         2,
         "Die Datei für die Defektliste fehlt"},
        {"FindDefectsWithTwoLists",
         {"defekte-finden", "--dunkel", "defects.bmp", "a.txt", "b.txt"},
         2,
         "Zu viele Dateien: erwartet ist nur die LISTE, in die geschrieben wird"},
        {"FindDefectsInABatch",
         {"defekte-finden", "--dunkel", "defects.bmp", "--ausgabe", "sub"},
         2,
         "Unbekannte Option --ausgabe für defekte-finden"},
        {"ThresholdAboveGray",
         {"defekte-finden", "--schwelle", "256", "--dunkel", "defects.bmp", "liste.txt"},
         2,
         "„256“ liegt nicht im Bereich von 1 bis 255, dem Weißwert der Bilder (Option --schwelle)"},
        {"ThresholdZero",
         {"defekte-finden", "--dunkel", "defects.bmp", "--schwelle", "0", "liste.txt"},
         2,
         "„0“ liegt nicht im Bereich von 1 bis 255, dem Weißwert der Bilder (Option --schwelle)"},
        {"ThresholdTwice",
         {"defekte-finden", "--schwelle", "9", "--dunkel", "defects.bmp", "--schwelle", "9",
          "l.txt"},
         2,
         "Die Option --schwelle ist mehrfach angegeben"},
        {"DepthOtherThanEight",
         {"--tiefe", "16", "rotieren", "defects.bmp", "out.bmp"},
         2,
         "--tiefe kennt nur den Wert 8 (jedes Bild beim Laden auf 8 Bit reduzieren), nicht „16“"},
        {"DepthAfterTheOperation",
         {"rotieren", "--tiefe", "acht", "defects.bmp", "out.bmp"},
         2,
         "--tiefe kennt nur den Wert 8 (jedes Bild beim Laden auf 8 Bit reduzieren), nicht „acht“"},
        {"DepthTwice",
         {"--tiefe", "8", "rotieren", "--tiefe", "8", "defects.bmp", "out.bmp"},
         2,
         "Die Option --tiefe ist mehrfach angegeben"},
        {"DepthTwiceBeforeTheOperation",
         {"--tiefe", "8", "--tiefe", "8", "rotieren", "defects.bmp", "out.bmp"},
         2,
         "Die Option --tiefe ist mehrfach angegeben"},
        {"DepthWithoutValue", {"--tiefe"}, 2, "Der Option --tiefe fehlt ihr Wert"},
        {"DepthWithoutOperation", {"--tiefe", "8"}, 2, "Keine Operation angegeben"},
        {"DarksOfDifferentSizes",
         {"defekte-finden", "--dunkel", "defects.bmp", "--dunkel", "reference-4x4.bmp", "l.txt"},
         1,
         "Die Dunkelbilder haben unterschiedliche Abmessungen: 9 x 8 (defects.bmp), 4 x 4 "
         "(reference-4x4.bmp)"},

        {"MissingInput",
         {"rotieren", "fehlt.bmp", "out.bmp"},
         1,
         "fehlt.bmp kann nicht geladen werden !"},
        {"DamagedInput",
         {"rotieren", "damaged.bmp", "out.bmp"},
         1,
         "damaged.bmp kann nicht geladen werden !"},
        {"InputWithoutReader",
         {"rotieren", "defects.xyz", "out.bmp"},
         1,
         "defects.xyz kann nicht geladen werden !"},
        {"FolderAsInput",
         {"rotieren", "sub.bmp", "out.bmp"},
         1,
         "sub.bmp kann nicht geladen werden !"},
        {"MissingReference",
         {"maske", "--vorlage", "fehlt.png", "defects.bmp", "out.bmp"},
         1,
         "fehlt.png kann nicht geladen werden !"},
        {"UniformImageStretched",
         {"helligkeit-strecken", "uniform.bmp", "out.bmp"},
         1,
         "Gleitkommadivision durch Null"},
    };
    // The reference stays good until the program ends, because the table is static.
    return cases;
}

// GoogleTest finds this function through the namespace of BadCase, so the two must stay together.
// Without it a failure report would show the raw bytes of the struct instead of the case name.
void PrintTo(const BadCase& c, std::ostream* os) {
    *os << c.name;
}

// Needs no members of its own: the row comes from GetParam and the folder is made in the test
// body.
class BadInput : public ::testing::TestWithParam<BadCase> {};

// Lays out the same files for each row, whether the row uses them or not, so that a new row
// usually needs no new set-up. The checks are EXPECTs, so one failing run reports exit code,
// message and stray files together.
TEST_P(BadInput, ExplainsInGermanAndFails) {
    const BadCase& c = GetParam();
    // A folder per case: nothing an earlier case wrote can satisfy or spoil the checks on out.bmp
    // and sub.
    const TempDir dir;
    writeInputs(dir.path());
    // The right signature, then the end of the file after five bytes, where a BMP file header
    // alone takes 14. The name and the first two bytes look valid, so the failure has to come from
    // reading on.
    writeFile(dir / "damaged.bmp", {'B', 'M', 0x10, 0, 0});
    // The bytes are those of the good picture and just the extension differs, so the failure of
    // this input comes from the name and not from damage.
    fs::copy_file(dir / "defects.bmp", dir / "defects.xyz");
    // Has to exist, or the cases with --ausgabe sub would end at the missing folder instead of the
    // error they are about. It starts empty, which the last check relies on.
    fs::create_directory(dir / "sub");
    // A folder that bears a picture's name: the path exists and the extension is known, yet there
    // is no file to read.
    fs::create_directory(dir / "sub.bmp");

    // The folder is the working directory of the run, so defects.bmp or sub in a row means the one
    // laid out above.
    const CliResult result = runCli(c.arguments, dir.path());

    EXPECT_EQ(result.exitCode, c.exitCode);
    // The line break pins the end of the message, so a longer text that merely starts the same way
    // does not pass. Other output may stand before or after it, and on failure the whole of
    // standard error is printed.
    EXPECT_NE(result.err.find(c.message + "\n"), std::string::npos) << result.err;
    // Messages belong on standard error; a script that reads standard output must not find them
    // there.
    EXPECT_EQ(result.out, "");
    // Nothing in the set-up creates out.bmp, so its presence would mean that the tool wrote it in
    // spite of the error.
    EXPECT_FALSE(fs::exists(dir / "out.bmp"));
    // The same check for the cases that name a folder as their output, such as two inputs of the
    // same name, where not even the first result may be written.
    EXPECT_TRUE(fs::is_empty(dir / "sub"));
}

// Turns each row into a test of its own, for example
// Cases/BadInput.ExplainsInGermanAndFails/NoArguments, which can be selected by that name.
INSTANTIATE_TEST_SUITE_P(Cases, BadInput, ::testing::ValuesIn(badCases()),
                         [](const ::testing::TestParamInfo<BadCase>& param) {
                             // Replaces the running number GoogleTest would use by default, so
                             // names stay the same when rows are inserted.
                             return param.param.name;
                         });

// Covers two ways in which the path itself rules out the write, with a valid input and a valid
// command line. Exit code 1 is therefore expected, not the 2 of a usage error.
TEST(BadOutput, UnwritableOutputFailsAndKeepsNoHalfFile) {
    const TempDir dir;
    writeInputs(dir.path());
    // Takes the name of the output, so that no file can be put in its place.
    fs::create_directory(dir / "ordner.bmp");

    // The first path lies in a folder that does not exist, the second is itself a folder.
    for (const std::string output : {"fehlt/out.bmp", "ordner.bmp"}) {
        const CliResult result = runCli({"rotieren", "defects.bmp", output}, dir.path());

        EXPECT_EQ(result.exitCode, 1) << output;
        // Checks the message up to the file name and "kann nicht" and leaves out the reason, which
        // may differ between the two paths.
        EXPECT_NE(result.err.find("Datei " + output + " kann nicht"), std::string::npos)
            << result.err;
        EXPECT_EQ(result.out, "");
    }
    // Nothing may have been written into the folder that stood in the way.
    EXPECT_TRUE(fs::is_empty(dir / "ordner.bmp"));
    // Looks for names that begin with a dot, the mark of a temporary file left behind. The
    // iterator itself skips the entries for the folder and its parent, so those cannot cause a
    // false alarm.
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        EXPECT_NE(entry.path().filename().string().front(), '.') << "left behind: " << entry.path();
    }
}

// A file size limit (ulimit -f) fails the write as a full disk would: the
// message, exit status 1, the old file kept and no temporary file left.
TEST(BadOutput, AFileSizeLimitFailsTheWriteWithItsMessage) {
    // Runs twice in the same folder, once towards a new file and once towards an existing one, and
    // looks at the folder after both runs.
    const TempDir dir;
    // The output has 64 * 64 = 4096 pixels. Even at one byte per pixel it would exceed the limit
    // of 4096 once the header is added, so the write is sure to fail. The test writes this input
    // itself, outside the limited run.
    writeFile(dir / "gross.bmp", encodeBmp24(grayImage(64, std::vector<int>(64 * 64, 99))));
    // Not a readable picture, which does no harm because it serves solely as an output. Its short
    // text is easy to recognise afterwards.
    writeText(dir / "alt.bmp", "BM alt");

    for (const std::string output : {"neu.bmp", "alt.bmp"}) {
        SCOPED_TRACE(output);
        // The last argument is the size limit, passed for this run alone; the other tests leave it
        // out.
        const CliResult result = runCli({"rotieren", "gross.bmp", output}, dir.path(), 4096);

        EXPECT_EQ(result.exitCode, 1);
        // Compares the whole of standard error, not a part as in the tests above, so a second
        // message or a missing reason would show.
        EXPECT_EQ(result.err,
                  "Datei " + output + " kann nicht geschrieben werden (die Datei wird zu groß)\n");
        EXPECT_EQ(result.out, "");
    }
    // Lists the complete folder rather than looking for particular names, so a temporary file is
    // noticed whatever it is called.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path()))
        names.push_back(entry.path().filename());
    // The order in which a folder is listed is unspecified, so the names are sorted before they
    // are compared.
    std::sort(names.begin(), names.end());
    // neu.bmp must be absent: the failed write may not leave a truncated file under the final
    // name.
    EXPECT_EQ(names, (std::vector<std::string>{"alt.bmp", "gross.bmp"}));
    // The old content must survive, so the tool may not empty or overwrite the existing file
    // before the new one is complete.
    EXPECT_EQ(readText(dir / "alt.bmp"), "BM alt");
}

// The edits take any whole number, and so does the tool: signs, leading
// zeros, the ends of the 32-bit range.
TEST(NumberForms, SignedAndPaddedNumbersAreAccepted) {
    // All the runs share one folder, so from the second on the tool also has to replace the
    // out.bmp of the run before.
    const TempDir dir;
    writeInputs(dir.path());
    // The forms at the edge of what is allowed: +2 must count as the choice 2, 0064 as an ordinary
    // number with padding, and -0 as a number. The seed has a range of its own up to 4294967295,
    // beyond the 2147483647 at which the signed options end.
    const std::vector<std::vector<std::string>> accepted = {
        {"pixelfehler", "--mittelwert", "+2", "--radius", "-2147483648", "--abweichung", "0064"},
        {"zeilenfehler", "--maxpixels", "2147483647", "--abweichung", "-0"},
        {"farbpalette", "--seed", "4294967295", "--grenzwert", "-300"},
        {"maske", "--vergleich", "+999", "--wachsen", "2147483647"},
    };
    // Taken by value, because the file names are appended to the list before the run.
    for (std::vector<std::string> arguments : accepted) {
        arguments.insert(arguments.end(), {"defects.bmp", "out.bmp"});
        const CliResult result = runCli(arguments, dir.path());
        // Acceptance is judged by the exit code; the pictures that result are not compared. The
        // operation's name and its message are printed on failure, since the loop has no test name
        // per entry.
        EXPECT_EQ(result.exitCode, 0) << arguments.front() << ": " << result.err;
    }
}

}  // namespace
}  // namespace orlenta::cli::test

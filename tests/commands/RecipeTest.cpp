/*
 * Tests recipe files from text to running steps: writing and parsing recipes, resolving the file
 * names in them, and the messages for bad recipes and defect lists. Text-only cases go straight to
 * parseRecipe and parseDefectList, while cases about the file itself create it in a TempFolder and
 * use readRecipe and readDefectList. Reads that might block run in a forked child through
 * errorWithin, which hands back the exception text. The last test follows one recipe through
 * loadDefectLists and runSteps to see which file and line each stage reports.
 */
#include "commands/Recipe.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#include "commands/DefectListFile.h"
#include "commands/Errors.h"
#include "commands/RunOperation.h"
#include "commands/TextFile.h"

namespace orlenta::commands {
namespace {

namespace fs = std::filesystem;

// Owns a fresh folder for the length of one test. The destructor removes it with all its contents,
// also when an ASSERT leaves the test early.
class TempFolder {
  public:
    TempFolder() {
        // A random number in the name keeps test runs going on at the same time out of each
        // other's folders.
        std::random_device random;
        path_ = fs::temp_directory_path() / ("orlenta-recipe-test-" + std::to_string(random()));
        fs::create_directory(path_);
    }
    ~TempFolder() {
        // With an error_code, remove_all reports a failed removal without throwing; an exception
        // leaving a destructor would end the whole test program.
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    // Two copies would share one path, and the first to be destroyed would delete the folder under
    // the other.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    fs::path operator/(const std::string& name) const { return path_ / name; }

  private:
    fs::path path_;
};

void writeText(const fs::path& file, const std::string& text) {
    // Binary mode writes the bytes as given. The stream is a temporary, so it is flushed and
    // closed at the end of this statement and a reader called next finds the whole text.
    std::ofstream(file, std::ios::binary) << text;
}

// What read throws, from a child that has a few seconds for it: a pipe or a
// device could keep it waiting for ever.
std::string errorWithin(const std::function<void()>& read) {
    // The child writes its result to report[1] and the parent reads it from report[0].
    int report[2];
    if (::pipe(report) != 0) return "no pipe";
    // The child works on a copy of the parent's memory, so read can use what it captured, but
    // nothing it changes comes back. Only the text sent through the pipe does.
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(report[0]);
        // Stays as the answer if read returns without throwing. It matches none of the expected
        // messages, so a file that was wrongly accepted fails the comparison.
        std::string text = "read";
        try {
            read();
        } catch (const std::exception& error) {
            text = error.what();
        }
        // The child must leave through _exit: returning would run the rest of the tests a second
        // time, and a normal exit would run the parent's exit handlers and flush its buffered
        // output again.
        [[maybe_unused]] const ssize_t written = ::write(report[1], text.data(), text.size());
        ::_exit(0);
    }
    ::close(report[1]);
    // The parent has closed its own copy of the write end by now. Were it still open, the read
    // loop below would never see the end of the data.
    pollfd answer{report[0], POLLIN, 0};
    std::string text;
    // poll gives 1 as soon as there is text or the child has closed its end, and 0 after 5000 ms
    // of silence.
    if (::poll(&answer, 1, 5000) == 1) {
        char buffer[512];
        ssize_t got = 0;
        // Reads in pieces of up to 512 bytes until read returns 0, which happens once the child
        // has exited and its end of the pipe is closed.
        while ((got = ::read(report[0], buffer, sizeof buffer)) > 0)
            text.append(buffer, static_cast<std::size_t>(got));
    } else {
        ::kill(child, SIGKILL);
        // The child was killed first, so the waitpid below returns soon and leaves no zombie
        // process behind.
        text = "hangs";
    }
    ::close(report[0]);
    ::waitpid(child, nullptr, 0);
    return text;
}

// Drops what a Step carries besides its operation, so that parsed steps can be compared with plain
// operations.
std::vector<Operation> operationsOf(const Recipe& recipe) {
    std::vector<Operation> operations;
    for (const Step& step : recipe.steps)
        operations.push_back(step.operation);
    return operations;
}

TEST(Recipe, TextGivesBackTheSteps) {
    // The names hold what the line format itself uses: blanks, a #, quotes, a backslash and a tab.
    // The empty vorlage is a set value and differs from having none, so it has to come back as an
    // empty string.
    const std::vector<Operation> steps = {
        PixelErrorParams{.abweichung = 40, .averaging = Averaging::Radius, .radius = 3},
        MaskParams{.vergleich = 20, .vorlage = "staub # 2 \"alt\" C:\\x ü.png", .wachsen = 1},
        MaskParams{.vergleich = 20, .vorlage = "", .wachsen = 0},
        DefectRemovalParams{.liste = "defekte\tliste.txt", .loaded = nullptr},
        PaletteParams{.grenzwert = 32, .seed = 99},
    };

    const std::string text = recipeText(steps, 255);

    // A quote and a backslash each gain a backslash inside quotes, while the tab is kept as it is.
    // The empty name is written as a pair of quotes; without them the option would have no value
    // left on its line.
    EXPECT_EQ(text,
              "orlenta-rezept 1\n"
              "weisswert 255\n"
              "pixelfehler --mittelwert 2 --radius 3 --abweichung 40\n"
              "maske --vergleich 20 --vorlage \"staub # 2 \\\"alt\\\" C:\\\\x ü.png\" --wachsen 1\n"
              "maske --vergleich 20 --vorlage \"\" --wachsen 0\n"
              "defekte-entfernen --liste \"defekte\tliste.txt\"\n"
              "farbpalette --grenzwert 32 --seed 99\n");
    EXPECT_EQ(operationsOf(parseRecipe(text, "r")), steps);
}

TEST(Recipe, ReadsCommentsAndBlankLines) {
    // Covers blanks before a step, a tab before a comment, a # directly after a closing quote, and
    // a last line without a line feed.
    const std::vector<Operation> steps =
        operationsOf(parseRecipe("orlenta-rezept 1   # Format\n"
                                 "\n"
                                 "# Serie vom Mai\n"
                                 "  rotieren\t# erst drehen\n"
                                 "maske --vorlage \"a b.png\"# dicht dahinter\n"
                                 "helligkeit-strecken",
                                 "r"));

    EXPECT_EQ(steps, (std::vector<Operation>{RotationParams{}, MaskParams{.vorlage = "a b.png"},
                                             StretchParams{}}));
    // The header alone is a valid recipe with no steps.
    EXPECT_TRUE(parseRecipe("orlenta-rezept 1\n", "r").steps.empty());
}

TEST(Recipe, NamesThatCannotStandInALineAreRefused) {
    // Steps are split at line feeds, so this name would break its step in two. recipeText throws
    // before any such text is returned.
    const std::vector<Operation> steps = {MaskParams{.vorlage = "zwei\nzeilen.png"}};
    EXPECT_THROW(recipeText(steps, 255), WordError);
}

// A recipe moved with its files keeps working: relative names are taken
// from the recipe's folder, not from where the tool runs.
TEST(Recipe, RelativeFilesAreTakenFromTheRecipesFolder) {
    const TempFolder folder;
    fs::create_directory(folder / "serie");
    writeText(folder / "serie" / "r.txt",
              "orlenta-rezept 1\n"
              "maske --vorlage staub.png\n"
              "maske --vorlage /abs/staub.png\n"
              "maske\n"
              "defekte-entfernen --liste ../defekte.txt\n");

    const std::vector<Operation> steps = operationsOf(readRecipe(folder / "serie" / "r.txt"));

    // An ASSERT, because the lines below index steps and would read past the end of a shorter
    // vector.
    ASSERT_EQ(steps.size(), 4u);
    EXPECT_EQ(std::get<MaskParams>(steps[0]).vorlage, folder / "serie" / "staub.png");
    // An absolute name is kept and does not get the folder put in front.
    EXPECT_EQ(std::get<MaskParams>(steps[1]).vorlage, fs::path("/abs/staub.png"));
    // A maske without --vorlage stays without one; joining an empty name to the folder would have
    // turned it into a path.
    EXPECT_EQ(std::get<MaskParams>(steps[2]).vorlage, std::nullopt);
    // The .. is kept as written. Paths compare by their parts, so a normalised path to the same
    // file would fail here.
    EXPECT_EQ(std::get<DefectRemovalParams>(steps[3]).liste, folder / "serie" / "../defekte.txt");
}

// Recipes and defect lists are outside input: each fault is named with the
// file and the line.
TEST(BadFiles, ExplainWhatIsWrongAndWhere) {
    // Selects the parser for a row and, with it, the file name its message starts with: r.txt for
    // recipes, l.txt for defect lists.
    enum Kind { RecipeFile, DefectListFile };
    struct Case {
        Kind kind;
        std::string text;
        std::string message;
    };
    const std::string header = "orlenta-rezept 1\n";
    // Some literals are built with care. "\x7F" is cut off before "ELF" because a hex escape would
    // swallow the E as another digit. "rotieren\0\n" is given its length, 8 letters plus 2 bytes,
    // since the string would otherwise end at the zero. The long lines are one byte over their
    // limits: 2 + 4095 = 4097 against 4096, and 1025 against 1024. Faults found in a step's words
    // carry the text parseOperation gives, with file and line put in front.
    const Case cases[] = {
        {RecipeFile, "",
         "r.txt, Zeile 1: kein Rezept: die erste Zeile muss „orlenta-rezept 1“ lauten"},
        {RecipeFile, "rotieren\n",
         "r.txt, Zeile 1: kein Rezept: die erste Zeile muss „orlenta-rezept 1“ lauten"},
        {RecipeFile, "orlenta-rezept 2\nrotieren\n",
         "r.txt, Zeile 1: Rezeptversion „2“ wird nicht unterstützt (nur 1)"},
        {RecipeFile, header + "weisswert 0\n",
         "r.txt, Zeile 2: weisswert erwartet eine ganze Zahl von 1 bis 65535, nicht „0“"},
        {RecipeFile, header + "weisswert 65536\nrotieren\n",
         "r.txt, Zeile 2: weisswert erwartet eine ganze Zahl von 1 bis 65535, nicht „65536“"},
        {RecipeFile, header + "weisswert\n",
         "r.txt, Zeile 2: weisswert erwartet eine ganze Zahl von 1 bis 65535"},
        {RecipeFile, header + "weisswert 12 Bit\n",
         "r.txt, Zeile 2: weisswert erwartet eine ganze Zahl von 1 bis 65535, nicht „12 Bit“"},
        {RecipeFile, header + "rotieren\nweisswert 4095\n",
         "r.txt, Zeile 3: weisswert muss vor dem ersten Schritt stehen"},
        {RecipeFile, header + "weisswert 4095\n# 12 Bit\nweisswert 4095\n",
         "r.txt, Zeile 4: weisswert steht mehrfach im Rezept"},
        {RecipeFile, header + "rotieren\nschaerfen --stark\n",
         "r.txt, Zeile 3: Unbekannte Operation „schaerfen“"},
        {RecipeFile, header + "rotieren --schnell\n",
         "r.txt, Zeile 2: Unbekannte Option --schnell für rotieren"},
        {RecipeFile, header + "\n\nzeilenfehler --maxpixels\n",
         "r.txt, Zeile 4: Der Option --maxpixels fehlt ihr Wert"},
        {RecipeFile, header + "pixelfehler --mittelwert 2 --radius 99999999999\n",
         "r.txt, Zeile 2: „99999999999“ liegt nicht im Bereich von -2147483648 bis 2147483647 "
         "(Option --radius)"},
        {RecipeFile, header + "pixelfehler --radius 2\n",
         "r.txt, Zeile 2: pixelfehler braucht die Option --mittelwert: 0 (links und rechts), 1 "
         "(links, rechts, oben, unten) oder 2 (Radius)"},
        {RecipeFile, header + "rotieren ein.png aus.png\n",
         "r.txt, Zeile 2: „ein.png“ ist keine Option von rotieren; ein Schritt nennt keine "
         "Bilddateien"},
        {RecipeFile, header + "maske --vorlage \"a.png\n",
         "r.txt, Zeile 2: Das Anführungszeichen wird nicht geschlossen"},
        {RecipeFile, header + "maske --vorlage \"a\"b\n",
         "r.txt, Zeile 2: Nach dem schließenden Anführungszeichen fehlt ein Leerzeichen"},
        {RecipeFile, header + "maske --vorlage a\"b\"\n",
         "r.txt, Zeile 2: Ein Anführungszeichen darf nur ein Wort beginnen"},
        {RecipeFile, header + "maske --vorlage \"a\\b\"\n",
         "r.txt, Zeile 2: In Anführungszeichen steht \\ nur als \\\" oder \\\\"},
        {RecipeFile, "orlenta-rezept 1\r\nrotieren\r\n",
         "r.txt, Zeile 1: Windows-Zeilenende (CR LF); die Datei bitte mit Unix-Zeilenenden (LF) "
         "speichern"},
        {RecipeFile, "\xEF\xBB\xBForlenta-rezept 1\n",
         "r.txt, Zeile 1: Byte-Order-Mark am Dateianfang; die Datei bitte als UTF-8 ohne BOM "
         "speichern"},
        {RecipeFile,
         header + "rotieren\n\x7F"
                  "ELF\x02\x01\n",
         "r.txt, Zeile 3: Steuerzeichen 0x7F; das ist keine Textdatei"},
        {RecipeFile, header + std::string("rotieren\0\n", 10),
         "r.txt, Zeile 2: Steuerzeichen 0x00; das ist keine Textdatei"},
        {RecipeFile, header + "maske --vorlage b\xE4r.png\n",
         "r.txt, Zeile 2: kein gültiges UTF-8 (Byte 0xE4)"},
        {RecipeFile, header + "maske --vorlage \xC0\xAF.png\n",
         "r.txt, Zeile 2: kein gültiges UTF-8 (Byte 0xC0)"},
        {RecipeFile, header + "# " + std::string(4095, 'x') + "\n",
         "r.txt, Zeile 2: die Zeile ist länger als 4096 Bytes"},

        {DefectListFile, "0 0 0\n12 7\n",
         "l.txt, Zeile 2: erwartet „SPALTE ZEILE 0“, „zeile N“ oder "
         "„spalte N“, nicht „12 7“"},
        {DefectListFile, "12 7\n",
         "l.txt, Zeile 1: erwartet „SPALTE ZEILE 0“, „zeile N“ oder „spalte N“, nicht „12 7“"},
        {DefectListFile, "# ok\nzeile 3 4  # zwei\n",
         "l.txt, Zeile 2: erwartet „SPALTE ZEILE 0“, „zeile N“ oder „spalte N“, nicht „zeile 3 4“"},
        {DefectListFile, "zeile 1\nzeilen 3\n",
         "l.txt, Zeile 2: erwartet „SPALTE ZEILE 0“, „zeile N“ oder „spalte N“, nicht „zeilen 3“"},
        {DefectListFile, "1 2 0\n-1 2 0\n",
         "l.txt, Zeile 2: „-1“ ist keine Spaltennummer von 0 bis 2147483647"},
        {DefectListFile, "1 +2 0\n",
         "l.txt, Zeile 1: „+2“ ist keine Zeilennummer von 0 bis 2147483647"},
        {DefectListFile, "1 2 -5\n",
         "l.txt, Zeile 1: „-5“ ist keine Zeitangabe von 0 bis 2147483647"},
        {DefectListFile, "spalte 2147483648\n",
         "l.txt, Zeile 1: „2147483648“ ist keine Spaltennummer von 0 bis 2147483647"},
        {DefectListFile, "spalte 1\nzeile x\n",
         "l.txt, Zeile 2: „x“ ist keine Zeilennummer von 0 bis 2147483647"},
        // Before any entry the file may be anything: what it holds is not shown.
        {DefectListFile, "root:$y$j9T$geheim:19000:0:99999:7:::\n",
         "l.txt, Zeile 1: keine Defektliste: erwartet „SPALTE ZEILE 0“, „zeile N“ oder "
         "„spalte N“"},
        {DefectListFile, "# Zugang\n\nzeile geheim\n",
         "l.txt, Zeile 3: keine Defektliste: erwartet „SPALTE ZEILE 0“, „zeile N“ oder "
         "„spalte N“"},
        {DefectListFile, "Passwort = hunter2\n",
         "l.txt, Zeile 1: keine Defektliste: erwartet „SPALTE ZEILE 0“, „zeile N“ oder "
         "„spalte N“"},
        {RecipeFile, "root:$y$j9T$geheim:19000:0:99999:7:::\n",
         "r.txt, Zeile 1: kein Rezept: die erste Zeile muss „orlenta-rezept 1“ lauten"},
        {RecipeFile, "Passwort \"hunter2\" geheim\n",
         "r.txt, Zeile 1: kein Rezept: die erste Zeile muss „orlenta-rezept 1“ lauten"},
        {DefectListFile, "1 2 0\r\n",
         "l.txt, Zeile 1: Windows-Zeilenende (CR LF); die Datei bitte mit Unix-Zeilenenden (LF) "
         "speichern"},
        {DefectListFile,
         "\xEF\xBB\xBF"
         "1 2 0\n",
         "l.txt, Zeile 1: Byte-Order-Mark am Dateianfang; die Datei bitte als UTF-8 ohne BOM "
         "speichern"},
        {DefectListFile, "1 2 0\n\x89PNG\x1A\n", "l.txt, Zeile 2: kein gültiges UTF-8 (Byte 0x89)"},
        {DefectListFile, std::string(1025, '#'),
         "l.txt, Zeile 1: die Zeile ist länger als 1024 Bytes"},
    };
    for (const Case& c : cases) {
        try {
            if (c.kind == RecipeFile) {
                // The second argument is only the name used in messages; no file called r.txt
                // exists for this test.
                parseRecipe(c.text, "r.txt");
            } else {
                parseDefectList(c.text, "l.txt");
            }
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const FileFormatError& error) {
            // The comparison is by text, since one side is a std::string. An exception of another
            // type is not caught here and fails the test.
            EXPECT_EQ(error.what(), c.message);
        }
    }
}

// A file larger than the limit is refused without reading it whole; a
// missing one says why.
TEST(BadFiles, LargeAndMissingFilesAreRefused) {
    const TempFolder folder;
    const fs::path big = folder / "gross.txt";
    {
        const int fd = ::open(big.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        // 100 << 20 is 104857600 bytes, above both the 1 MB limit for recipes and the 32 MB limit
        // for defect lists, so one file serves both checks.
        ASSERT_EQ(::ftruncate(fd, 100 << 20), 0);  // sparse: 100 MB without the disk
        ::close(fd);
    }
    try {
        readRecipe(big);
        ADD_FAILURE() << "accepted a file of 100 MB";
    } catch (const FileFormatError& error) {
        EXPECT_EQ(error.what(), big.string() + " ist größer als 1 MB und wird nicht gelesen");
    }
    try {
        readDefectList(big);
        ADD_FAILURE() << "accepted a file of 100 MB";
    } catch (const FileFormatError& error) {
        EXPECT_EQ(error.what(), big.string() + " ist größer als 32 MB und wird nicht gelesen");
    }
    try {
        readRecipe(folder / "fehlt.txt");
        ADD_FAILURE() << "read a missing file";
    } catch (const FileFormatError& error) {
        // The end of the message is the system's reason put into German; the path in front is the
        // full one that was passed in.
        EXPECT_EQ(error.what(),
                  (folder / "fehlt.txt").string() +
                      " kann nicht gelesen werden (Datei oder Ordner nicht gefunden)");
    }
}

// What is not a plain text file is refused at once, with the reason in
// German; nothing waits for a pipe's writer or reads a device.
TEST(BadFiles, WhatIsNoPlainFileIsRefusedAtOnce) {
    const TempFolder folder;
    const fs::path fifo = folder / "rohr";
    // Nobody ever opens this pipe for writing, so a plain blocking open for reading would wait for
    // ever. That is why the reads below go through errorWithin.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directory(folder / "ordner");
    // An empty ordinary file, used below as if it were a folder: the path datei/x has a part that
    // cannot be entered.
    writeText(folder / "datei", "");
    // The two links point at each other, so following either never arrives at a file. Their
    // targets are relative and are looked up in the folder that holds the links.
    fs::create_symlink("schleife-b", folder / "schleife-a");
    fs::create_symlink("schleife-a", folder / "schleife-b");
    struct Case {
        fs::path file;
        std::string message;
    };
    // The two devices fail in different ways if read: /dev/zero never ends, and /dev/null looks
    // like an empty file, which would lead to a complaint about its contents and not about its
    // kind.
    const Case cases[] = {
        {fifo, fifo.string() + " ist keine gewöhnliche Datei"},
        {"/dev/zero", "/dev/zero ist keine gewöhnliche Datei"},
        {"/dev/null", "/dev/null ist keine gewöhnliche Datei"},
        {folder / "ordner",
         (folder / "ordner").string() + " kann nicht gelesen werden (dort steht ein Ordner)"},
        {folder / "fehlt", (folder / "fehlt").string() +
                               " kann nicht gelesen werden (Datei oder Ordner nicht gefunden)"},
        {folder / "datei" / "x", (folder / "datei" / "x").string() +
                                     " kann nicht gelesen werden (ein Teil des Pfades ist kein "
                                     "Ordner)"},
        {folder / "schleife-a",
         (folder / "schleife-a").string() +
             " kann nicht gelesen werden (zu viele symbolische Links hintereinander)"},
    };
    for (const Case& c : cases) {
        // Adds the path to any failure below, as both checks look the same for every row.
        SCOPED_TRACE(c.file);
        // Both readers must give the same message, as the refusal concerns the file and not the
        // format expected in it.
        EXPECT_EQ(errorWithin([&] { readRecipe(c.file); }), c.message);
        EXPECT_EQ(errorWithin([&] { readDefectList(c.file); }), c.message);
    }
}

// A list or a reference a recipe names and that cannot be read is reported
// with the recipe's line; faults inside the list name the list's own line.
TEST(BadFiles, FilesARecipeNamesAreReportedWithItsLine) {
    const TempFolder folder;
    const fs::path recipe = folder / "serie.rezept";
    writeText(recipe,
              "orlenta-rezept 1\n"
              "# zuerst die Maske\n"
              "maske --vorlage staub.png\n"
              "defekte-entfernen --liste defekte.txt\n");
    // Succeeds although neither staub.png nor defekte.txt exists: reading a recipe only works out
    // the names. The files are opened later, by loadDefectLists or when the step runs.
    const std::vector<Step> steps = readRecipe(recipe).steps;

    // A copy of the second step alone. It is the first in this vector, yet the error still says
    // Zeile 4, because the step carries its recipe line with it.
    std::vector<Step> listed = {steps[1]};
    try {
        loadDefectLists(listed);
        ADD_FAILURE() << "read a missing list";
    } catch (const FileFormatError& error) {
        EXPECT_EQ(error.what(),
                  recipe.string() + ", Zeile 4: " + (folder / "defekte.txt").string() +
                      " kann nicht gelesen werden (Datei oder Ordner nicht gefunden)");
    }
    // The list now exists and its first line is valid, so the same step gets past opening and
    // fails on the second line. The message then names the list only, without the recipe.
    writeText(folder / "defekte.txt", "1 1 0\nzeile -2\n");
    try {
        loadDefectLists(listed);
        ADD_FAILURE() << "read a faulty list";
    } catch (const FileFormatError& error) {
        EXPECT_EQ(error.what(), (folder / "defekte.txt").string() +
                                    ", Zeile 2: „-2“ ist keine Zeilennummer von 0 bis 2147483647");
    }

    Bitmap picture(2, 2);
    try {
        runSteps(Picture::fromBitmap(picture), std::span(steps).first(1));
        ADD_FAILURE() << "read a missing reference";
    } catch (const UserError& error) {
        EXPECT_EQ(error.what(), "Schritt 1 (maske): " + recipe.string() +
                                    ", Zeile 3: " + (folder / "staub.png").string() +
                                    " kann nicht geladen werden !");
    }
}

}  // namespace
}  // namespace orlenta::commands

// Several inputs with --ausgabe: each is written as FOLDER/<its file name>,
// each line says which input it is about, one failure does not stop the
// others but shows in the exit code, and a summary line ends the run.

#include <gtest/gtest.h>

#include "cli/CliTestSupport.h"
#include "codecs/Readers.h"

namespace orlenta::cli::test {
namespace {

namespace fs = std::filesystem;

TEST(FolderOutput, OneFailingInputDoesNotStopTheOthers) {
    const TempDir dir;
    writeInputs(dir.path());
    fs::create_directory(dir / "aus");

    const CliResult result = runCli({"fehlende-pixel", "--methode", "einfach", "defects.bmp",
                                     "fehlt.bmp", "gray8.bmp", "--ausgabe", "aus"},
                                    dir.path());

    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out,
              "defects.bmp: 3 Pixel korrigiert\ngray8.bmp: 0 Pixel korrigiert\n"
              "2 Bilder fertig, 1 fehlgeschlagen\n");
    EXPECT_EQ(result.err, "fehlt.bmp: fehlt.bmp kann nicht geladen werden !\n");
    EXPECT_TRUE(fs::exists(dir / "aus" / "defects.bmp"));
    EXPECT_TRUE(fs::exists(dir / "aus" / "gray8.bmp"));
    EXPECT_FALSE(fs::exists(dir / "aus" / "fehlt.bmp"));
}

TEST(FolderOutput, InputsFromOtherFoldersKeepOnlyTheirFileName) {
    const TempDir dir;
    fs::create_directory(dir / "ein");
    fs::create_directory(dir / "aus");
    writeInputs(dir / "ein");

    const CliResult rotated =
        runCli({"rotieren", "--ausgabe", "aus", "ein/defects.bmp", "ein/gray8.bmp"}, dir.path());

    EXPECT_EQ(rotated.exitCode, 0) << rotated.err;
    EXPECT_EQ(rotated.out, "2 Bilder fertig, 0 fehlgeschlagen\n")
        << "the rotation has no status text";
    EXPECT_EQ(readPicture(dir / "aus" / "defects.bmp").bitmap.height(), 9);
    EXPECT_EQ(readPicture(dir / "aus" / "gray8.bmp").bitmap.width(), 2);
}

// Like the window, the tool uses a reference of another size after warning.
TEST(FolderOutput, ReferenceOfAnotherSizeWarnsAndIsUsed) {
    const TempDir dir;
    writeInputs(dir.path());

    const CliResult result =
        runCli({"maske", "--vorlage", "reference-4x4.bmp", "defects.bmp", "out.bmp"}, dir.path());

    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, "Maskenbild und Originalbild haben unterschiedliche Abmessungen\n");
    EXPECT_EQ(result.out, "2 Pixel korrigiert\n");
}

}  // namespace
}  // namespace orlenta::cli::test

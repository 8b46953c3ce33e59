// Golden tests: the tool runs on the small inputs of writeInputs() and what
// it writes must equal the stored result in golden/ byte for byte, what it
// prints the status text given here.
//
// The stored results were checked by hand against the rules of each
// operation when they were made. After a deliberate change, make them again
// with
//   ORLENTA_UPDATE_GOLDEN=1 build/tests/cli/cli_tests --gtest_filter='Golden*'
// and look at every changed picture before committing it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "cli/CliTestSupport.h"

namespace orlenta::cli::test {
namespace {

namespace fs = std::filesystem;

struct GoldenCase {
    std::string name;  // also the stored file: golden/<name>.bmp
    std::string input;
    std::vector<std::string> options;
    std::string status;  // standard output, without its line end
};

const std::vector<GoldenCase>& goldenCases() {
    static const std::vector<GoldenCase> cases = {
        {"pixelfehler-links-rechts",
         "defects.bmp",
         {"pixelfehler", "--mittelwert", "0"},
         "12 Pixels korrigiert"},
        {"pixelfehler-vier-vorschau",
         "defects.bmp",
         {"pixelfehler", "--mittelwert", "1", "--vorschau"},
         "12 Pixels korrigiert"},
        {"pixelfehler-radius",
         "defects.bmp",
         {"pixelfehler", "--mittelwert", "2", "--radius", "1", "--abweichung", "100"},
         "5 Pixels korrigiert"},
        {"fehlende-pixel-einfach",
         "defects.bmp",
         {"fehlende-pixel", "--methode", "einfach"},
         "3 Pixel korrigiert"},
        {"fehlende-pixel-erweitert",
         "defects.bmp",
         {"fehlende-pixel", "--methode", "erweitert"},
         "4 Pixel korrigiert"},
        {"maske", "defects.bmp", {"maske"}, "13 Pixel korrigiert"},
        {"maske-vorlage-wachsen",
         "defects.bmp",
         {"maske", "--vorlage", "reference.bmp", "--vergleich", "50", "--wachsen", "1"},
         "24 Pixel korrigiert"},
        {"zeilenfehler",
         "defects.bmp",
         {"zeilenfehler", "--maxpixels", "5"},
         "1 Zeilen korrigiert"},
        {"zeilenfehler-vorschau",
         "defects.bmp",
         {"zeilenfehler", "--maxpixels", "5", "--abweichung", "101", "--vorschau"},
         "3 Zeilen korrigiert"},
        {"zeilen-auffuellen", "defects.bmp", {"zeilen-auffuellen"}, "2 Zeilen korrigiert"},
        {"zeilen-auffuellen-links-rechts",
         "defects.bmp",
         {"zeilen-auffuellen", "--links-rechts", "--grenzwert", "120", "--differenz", "95"},
         "7 Zeilen korrigiert"},
        {"zeilen-auffuellen-gesamte-zeile",
         "defects.bmp",
         {"zeilen-auffuellen", "--gesamte-zeile", "--nur-grenzwert", "--links-rechts", "--anstieg",
          "300"},
         "3 Zeilen korrigiert"},
        {"helligkeit-strecken", "defects.bmp", {"helligkeit-strecken"}, ""},
        {"farbpalette-8bit", "gray8.bmp", {"farbpalette", "--seed", "7"}, "Farbpalette ersetzt"},
        {"farbpalette-24bit",
         "defects.bmp",
         {"farbpalette", "--seed", "7", "--grenzwert", "40"},
         "Farbpalette ersetzt"},
        {"rotieren", "defects.bmp", {"rotieren"}, ""},
    };
    return cases;
}

void PrintTo(const GoldenCase& c, std::ostream* os) {
    *os << c.name;
}

class Golden : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(Golden, OutputAndStatusMatchTheStoredResult) {
    const GoldenCase& c = GetParam();
    const TempDir dir;
    writeInputs(dir.path());
    std::vector<std::string> arguments = c.options;
    arguments.push_back(c.input);
    arguments.push_back("out.bmp");

    const CliResult result = runCli(arguments, dir.path());

    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, c.status.empty() ? "" : c.status + "\n");
    const fs::path golden = fs::path(ORLENTA_GOLDEN_DIR) / (c.name + ".bmp");
    if (std::getenv("ORLENTA_UPDATE_GOLDEN") != nullptr) {
        writeFile(golden, readFile(dir / "out.bmp"));
    }
    EXPECT_EQ(readFile(dir / "out.bmp"), readFile(golden)) << "differs from " << golden;
}

INSTANTIATE_TEST_SUITE_P(Operations, Golden, ::testing::ValuesIn(goldenCases()),
                         [](const ::testing::TestParamInfo<GoldenCase>& param) {
                             std::string name = param.param.name;
                             for (char& ch : name) {
                                 if (ch == '-') ch = '_';
                             }
                             return name;
                         });

}  // namespace
}  // namespace orlenta::cli::test

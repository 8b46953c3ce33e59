/*
 * Asks the tool for its help in three ways and searches standard output for a fixed list of
 * operations, options and German terms. Each call has to succeed with nothing on standard error,
 * and every word of the list is looked up on its own in what that call printed.
 */
#include <gtest/gtest.h>

#include "cli/CliTestSupport.h"

namespace orlenta::cli::test {
namespace {

TEST(Help, ShowsEveryOperationAndOptionInGerman) {
    const TempDir dir;
    // The first element names its type because the loop's range type cannot be deduced from the
    // bare brace lists after it. The last call puts --help where --radius expects its number, so
    // the request for help has to win over reading the option's value.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--help"}, {"-h"}, {"pixelfehler", "--radius", "--help"}}) {
        const CliResult result = runCli(arguments, dir.path());

        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.err, "");
        for (const char* word : {"pixelfehler",
                                 "--mittelwert",
                                 "--abweichung",
                                 "--radius",
                                 "--vorschau",
                                 "fehlende-pixel",
                                 "--methode",
                                 "einfach",
                                 "erweitert",
                                 "maske",
                                 "--vergleich",
                                 "--vorlage",
                                 "--wachsen",
                                 "zeilenfehler",
                                 "--maxpixels",
                                 "zeilen-auffuellen",
                                 "--grenzwert",
                                 "--anstieg",
                                 "--differenz",
                                 "--nur-grenzwert",
                                 "--gesamte-zeile",
                                 "--links-rechts",
                                 "helligkeit-strecken",
                                 "farbpalette",
                                 "--seed",
                                 "rotieren",
                                 "defekte-entfernen",
                                 "--liste",
                                 "rezept",
                                 "orlenta-rezept 1",
                                 "defekte-finden",
                                 "--dunkel",
                                 "--hell",
                                 "--schwelle",
                                 "--ausgabe",
                                 "--jobs",
                                 "Rückgabewert",
                                 "Standardfehlerausgabe"}) {
            // An expectation that does not abort the loop, so one run names every missing word;
            // the order and layout of the text stay free.
            EXPECT_NE(result.out.find(word), std::string::npos) << word;
        }
    }
}

}  // namespace
}  // namespace orlenta::cli::test

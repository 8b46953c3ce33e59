/*
 * Checks the German help from two sides. The first test runs the tool as a user would and looks
 * for a fixed set of words on standard output. The second takes the text straight from helpText()
 * and compares its layout with the operations' definitions, so a new operation or option is
 * covered there without touching the test. It relies on the indentation: two spaces before an
 * operation, six before an option.
 */
#include <gtest/gtest.h>

#include "cli/CliTestSupport.h"
#include "cli/HelpText.h"
#include "commands/Operation.h"

namespace orlenta::cli::test {
namespace {

TEST(Help, ShowsEveryOperationAndOptionInGerman) {
    const TempDir dir;
    // In the last call --help stands where --radius expects its number. Help must win over that,
    // with exit code 0 and nothing on standard error.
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
                                 "--tiefe 8",
                                 "weisswert",
                                 "--ausgabe",
                                 "--jobs",
                                 "Rückgabewert",
                                 "Standardfehlerausgabe"}) {
            // The word may stand anywhere, so this is a loose check: "rezept" is already found
            // inside "orlenta-rezept 1". Which block an option belongs to is left to the next
            // test.
            EXPECT_NE(result.out.find(word), std::string::npos) << word;
        }
    }
}

// The help is made from the operations' definitions: each option stands on a
// line of its own operation's block, with the default its struct starts with.
TEST(Help, ShowsEveryOptionWithItsDefaultUnderItsOperation) {
    const std::string& help = helpText();
    // Each definition has its own parameter struct P, hence the templated lambda. A failing ASSERT
    // leaves only the current call of the lambda; the remaining definitions are still checked.
    commands::forEachDefinition([&help]<typename P>(const commands::Definition<P>& definition) {
        // The line break and the blank after the name make this match a whole name at the start of
        // a line, not a mention in running text.
        const std::size_t block = help.find("\n  " + std::string(definition.name) + " ");
        ASSERT_NE(block, std::string::npos) << definition.name;
        for (const commands::Option<P>& option : definition.options) {
            const std::size_t line = help.find("      " + std::string(option.name), block);
            ASSERT_NE(line, std::string::npos) << option.name;
            if (!option.showsDefault) continue;
            // A gray level's default is the 8-bit one.
            const std::string shown =
                "(" + *option.value(P{}) + (option.rescale ? " bei 8 Bit" : "") + ")\n";
            EXPECT_NE(help.find(shown, line), std::string::npos) << option.name;
            // Option lines also begin with two spaces, so the search stops at the next indented
            // line of any kind. The default must therefore stand on the option's own line; one
            // wrapped onto an indented line below would fail.
            EXPECT_LT(help.find(shown, line), help.find("\n  ", line + 1)) << option.name;
        }
    });
}

}  // namespace
}  // namespace orlenta::cli::test

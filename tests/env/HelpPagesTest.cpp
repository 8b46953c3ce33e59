/*
 * Checks how a help page's name becomes a URL: joined to the web site where one is given,
 * otherwise to a local file found from the program folder. The local tests build an installation
 * below a temporary prefix, using the install folders the build defines. They create the files
 * before they ask, because the answer depends on which folders exist.
 */
#include "env/HelpPages.h"

#include <gtest/gtest.h>

#include "env/TestFiles.h"

#ifndef ORLENTA_INSTALL_BINDIR
#error "ORLENTA_INSTALL_BINDIR and ORLENTA_HELP_DIR must name the installed folders"
#endif

namespace orlenta::env {
namespace {

using testing::writeFile;

TEST(HelpPage, IsOnTheWebSiteWhenTheBuildNamesOne) {
    struct Case {
        const char* website;
        const char* expected;
    };
    // One address ends in '/' and the other does not; both must give exactly one '/' before the
    // page name.
    for (const Case c : {Case{"https://www.example.org/", "https://www.example.org/seite.html"},
                         Case{"https://www.example.org/orlenta/hilfe",
                              "https://www.example.org/orlenta/hilfe/seite.html"}}) {
        EXPECT_EQ(helpPage("seite.html", c.website, "/opt/orlenta/bin/"), QUrl(c.expected))
            << c.website;
    }
}

class LocalHelpPageTest : public testing::TempRoot {
  protected:
    // The program folder of an installation below prefix.
    QString programFolder() const { return path("prefix/" ORLENTA_INSTALL_BINDIR "/"); }
    QString installedPages() const { return path("prefix/" ORLENTA_HELP_DIR "/"); }
};

TEST_F(LocalHelpPageTest, IsTheInstalledPageWherePagesAreInstalled) {
    writeFile(installedPages() + "seite.html", "<p>Hilfe</p>");
    writeFile(programFolder() + "orlenta-bildverbesserer", "");

    EXPECT_EQ(localHelpFolder(programFolder()), installedPages());
    const QUrl expected = QUrl::fromLocalFile(installedPages() + "seite.html");
    EXPECT_EQ(helpPage("seite.html", "", programFolder()), expected);
    EXPECT_EQ(localHelpPage("seite.html", programFolder()), expected);
}

TEST_F(LocalHelpPageTest, PrefersThePagesBesideTheProgram) {
    writeFile(installedPages() + "seite.html", "<p>installiert</p>");
    // Both places now hold the page, so only the order of the search decides the answer.
    writeFile(programFolder() + "hilfe/seite.html", "<p>daneben</p>");

    EXPECT_EQ(localHelpFolder(programFolder()), programFolder() + "hilfe/");
    EXPECT_EQ(helpPage("seite.html", "", programFolder()),
              QUrl::fromLocalFile(programFolder() + "hilfe/seite.html"));
}

}  // namespace
}  // namespace orlenta::env

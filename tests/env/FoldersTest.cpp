/*
 * Checks how folder paths and program names are derived from plain text and from the process
 * environment. The string tests are tables of inputs and expected results; the folder tests point
 * HOME and XDG_CONFIG_HOME into a scratch tree, so the lookups run against folders the test
 * controls. Within a folder test the steps build on one another, because a call may find what an
 * earlier step wrote or made. The last test asks the running process for its facts.
 */
#include "env/Folders.h"

#include <gtest/gtest.h>
#include <QFileInfo>

#include "env/PlatformFacts.h"
#include "env/TestFiles.h"

namespace orlenta::env {
namespace {

using testing::ScopedVariable;
using testing::writeFile;

TEST(AppendSeparator, AddsTheCharacterOnlyWhenMissing) {
    struct Case {
        const char* text;
        const char* expected;
    };
    // Only the last character decides: "a//" stays as it is, and a backslash does not count as the
    // separator, so "a\" becomes "a\/".
    for (const Case c : {Case{"", "/"}, Case{"/", "/"}, Case{"a", "a/"}, Case{"a/", "a/"},
                         Case{"a//", "a//"}, Case{"a\\", "a\\/"}}) {
        EXPECT_EQ(AppendSeparator(c.text, u'/'), c.expected) << c.text;
    }
}

TEST(ExecutableNames, GiveTheIniFileAndTheStartupTitle) {
    struct Case {
        const char* executable;
        const char* iniFile;
        const char* title;
    };
    // Only an ending .exe, in either case, gives way to .ini: Foo.Bar.exe and Foo.Bar both give
    // Foo.Bar.ini. The title drops Bar as well, and a name all in capitals keeps just its first
    // one, umlauts included.
    const Case cases[] = {
        {"orlenta-bildverbesserer", "orlenta-bildverbesserer.ini", "orlenta-bildverbesserer"},
        {"Foo.Bar.exe", "Foo.Bar.ini", "Foo"},
        {"VUZURUVE.EXE", "VUZURUVE.ini", "Vuzuruve"},
        {"Foo.Bar", "Foo.Bar.ini", "Foo"},
        {"ÄRGER.Exe", "ÄRGER.ini", "Ärger"},
        {"exe", "exe.ini", "exe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.executable);
        EXPECT_EQ(programIniName(c.executable), c.iniFile);
        EXPECT_EQ(startupTitle(c.executable), c.title);
    }
    EXPECT_EQ(folderOf("/opt/orlenta/bin/prog"), "/opt/orlenta/bin/");
    EXPECT_EQ(fileNameOf("/opt/orlenta/bin/prog"), "prog");
}

class ShellFolderTest : public testing::TempRoot {};

TEST_F(ShellFolderTest, ApplicationDataFollowsTheXdgRules) {
    const ScopedVariable home("HOME", path("home").toUtf8());
    struct Case {
        const char* what;
        std::optional<QByteArray> configHome;
        QString expected;
    };
    // The XDG rules treat an empty variable like an unset one and demand absolute paths, so the
    // last three cases fall back to .config below HOME.
    const Case cases[] = {
        {"set", path("cfg").toUtf8(), path("cfg/")},
        {"set with '/'", path("cfg/").toUtf8(), path("cfg/")},
        {"unset", std::nullopt, path("home/.config/")},
        {"empty", QByteArray(), path("home/.config/")},
        {"relative, so ignored", QByteArray("cfg"), path("home/.config/")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ScopedVariable configHome("XDG_CONFIG_HOME", c.configHome);
        EXPECT_EQ(ShellFolder(ShellFolderId::AppData), c.expected);
    }
}

// A fresh account has no documents folder: it is made, as the desktop would;
// where it cannot be, the home folder serves.
TEST_F(ShellFolderTest, DocumentsFolderIsMadeWhenMissing) {
    const ScopedVariable home("HOME", path("home").toUtf8());
    const ScopedVariable configHome("XDG_CONFIG_HOME", path("cfg").toUtf8());
    QDir().mkpath(path("home"));
    EXPECT_EQ(ShellFolder(ShellFolderId::Documents), path("home/Documents/"));
    EXPECT_TRUE(QFileInfo(path("home/Documents")).isDir());

    writeFile(path("cfg/user-dirs.dirs"), "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
    // The second answer differs from the first within one process, so the lookup must not keep an
    // earlier result.
    EXPECT_EQ(ShellFolder(ShellFolderId::Documents), path("home/Dokumente/"));
    EXPECT_TRUE(QFileInfo(path("home/Dokumente")).isDir());

    writeFile(path("cfg/user-dirs.dirs"), "XDG_DOCUMENTS_DIR=\"$HOME/belegt/Dokumente\"\n");
    // A regular file in place of the parent folder stops the creation even for root, whom
    // permission bits would not stop.
    writeFile(path("home/belegt"), "eine Datei, kein Ordner");
    EXPECT_EQ(ShellFolder(ShellFolderId::Documents), path("home/")) << "cannot be made";
}

// The file dialogs start there; a missing one is not made, the home folder serves.
TEST_F(ShellFolderTest, PicturesFolderWhenItExistsElseHome) {
    const ScopedVariable home("HOME", path("home").toUtf8());
    const ScopedVariable configHome("XDG_CONFIG_HOME", path("cfg").toUtf8());
    QDir().mkpath(path("home"));
    writeFile(path("cfg/user-dirs.dirs"), "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
    EXPECT_EQ(ShellFolder(ShellFolderId::Pictures), path("home/"));
    EXPECT_FALSE(QFileInfo(path("home/Bilder")).exists());
    QDir().mkpath(path("home/Bilder"));
    EXPECT_EQ(ShellFolder(ShellFolderId::Pictures), path("home/Bilder/"));
}

TEST(PlatformFacts, FromSystemNamesThisProgram) {
    const ScopedVariable domain("userdomain", QByteArray("Werkstatt"));
    const PlatformFacts facts = PlatformFacts::fromSystem();
    EXPECT_TRUE(QDir::isAbsolutePath(facts.executablePath)) << facts.executablePath.toStdString();
    // Tied to the name of the test binary; renaming that target breaks this line.
    EXPECT_EQ(fileNameOf(facts.executablePath), "env_tests");
    EXPECT_EQ(facts.userDomain, "Werkstatt");
    EXPECT_FALSE(facts.temporaryBase.isEmpty());
}

}  // namespace
}  // namespace orlenta::env

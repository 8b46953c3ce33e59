/*
 * Runs the start-up of the program against a made-up platform inside a temporary folder.
 * PlatformFacts carries the paths and the user domain, Environment::initialise turns them into the
 * settings, documents and temporary folders and enters the program in the shared list Quendra.ini,
 * and MoveSettingsFiles then moves the settings into a subfolder named after the window title. The
 * tests check the folders after each of these two steps, since programIniFile and
 * settingsDirectory change with the move. The last test covers the environment shared by the whole
 * process, which can be set only once.
 */
#include "env/Environment.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "env/IniFile.h"
#include "env/TestFiles.h"
#include "image/Errors.h"

namespace orlenta::env {
namespace {

using testing::isDir;
using testing::isFile;
using testing::readFile;
using testing::ScopedCurrentFolder;
using testing::writeFile;

const QString kTitle = "Orlenta Ruzaruvazovizadud";
const QString kIni = "orlenta-bildverbesserer.ini";

class EnvironmentTest : public testing::TempRoot {
  protected:
    void SetUp() override {
        TempRoot::SetUp();
        // Only these exist beforehand. The config folder and the developer folder are missing, so
        // initialise has to make the first itself, and a test that needs the second creates it.
        for (const char* folder : {"prog", "docs", "run", "cwd"})
            QDir().mkpath(path(folder));
    }

    // The facts of an ordinary user: no user domain is set, and the folders end with a separator.
    // Tests change single fields of the copy they get.
    PlatformFacts facts() const {
        PlatformFacts f;
        f.executablePath = path("prog/orlenta-bildverbesserer");
        f.appDataFolder = path("config/");
        f.documentsFolder = path("docs/");
        f.temporaryBase = path("run");
        f.developerFolder = path("entwickler/");
        return f;
    }

    // Start-up up to the main window: initialisation, then the settings move.
    Environment start(const PlatformFacts& f) const {
        // The order matters: the move starts from the settings directory that initialise has
        // found.
        Environment env = Environment::initialise(f);
        env.MoveSettingsFiles({kIni}, kTitle);
        return env;
    }
    Environment start() const { return start(facts()); }

    // The settings directory before the move; the title folder below is the one after it.
    QString base() const { return path("config/Quendra/"); }
    QString titleFolder() const { return base() + kTitle + "/"; }
};

TEST_F(EnvironmentTest, FirstStartMakesTheBaseThenTheTitleFolder) {
    Environment env = Environment::initialise(facts());
    EXPECT_TRUE(isDir(base()));
    EXPECT_EQ(env.settingsDirectory(), base());
    EXPECT_EQ(env.programIniFile(), base() + kIni);
    EXPECT_EQ(env.documentsFolder(), path("docs/"));
    EXPECT_EQ(env.programFolder(), path("prog/"));
    EXPECT_EQ(env.executablePath(), path("prog/orlenta-bildverbesserer"));
    // The folder name carries the effective user id, so two users sharing a temporary base get
    // different folders.
    EXPECT_EQ(env.temporaryDirectory(), path("run/orlenta-bildverbesserer-%1/").arg(::geteuid()));
    EXPECT_TRUE(isDir(env.temporaryDirectory()));

    env.MoveSettingsFiles({kIni}, kTitle);
    EXPECT_EQ(env.settingsDirectory(), titleFolder());
    EXPECT_TRUE(isDir(titleFolder()));
    EXPECT_EQ(env.programIniFile(), titleFolder() + kIni);
    EXPECT_FALSE(isFile(env.programIniFile())) << "nothing to move, nothing made up";
}

TEST_F(EnvironmentTest, FoldersWithoutTrailingSeparatorAreCompleted) {
    PlatformFacts f = facts();
    // Takes the final slash away; the paths that come out have to have it again, because file
    // names are simply appended to them.
    f.appDataFolder.chop(1);
    f.documentsFolder.chop(1);
    const Environment env = Environment::initialise(f);
    EXPECT_EQ(env.settingsDirectory(), base());
    EXPECT_EQ(env.documentsFolder(), path("docs/"));
    // The program list is already written by initialise, before any settings are moved.
    EXPECT_TRUE(isFile(path("docs/Quendra.ini")));
}

TEST_F(EnvironmentTest, OldProgramIniMovesIntoTheTitleFolderOnce) {
    // The file lies in the base folder before the first start, which has to carry it over with its
    // content unchanged.
    writeFile(base() + kIni, "[Einstellungen]\nGrenzwert=17\n");
    start();
    EXPECT_FALSE(isFile(base() + kIni));
    EXPECT_EQ(readFile(titleFolder() + kIni), "[Einstellungen]\nGrenzwert=17\n");

    // A different value than the moved one, so the second start is seen to keep the user's newer
    // file and not to bring back the old.
    writeFile(titleFolder() + kIni, "[Einstellungen]\nGrenzwert=18\n");
    const Environment again = start();
    EXPECT_FALSE(isFile(base() + kIni));
    EXPECT_EQ(readFile(again.programIniFile()), "[Einstellungen]\nGrenzwert=18\n");
}

TEST_F(EnvironmentTest, FileInBothFoldersIsNotCopied) {
    writeFile(base() + kIni, "alt");
    writeFile(titleFolder() + kIni, "neu");
    writeFile(base() + "zweite.ini", "zwei");
    Environment env = Environment::initialise(facts());
    // Three cases in one call: a file in both folders stays untouched in both, one in the base
    // folder alone is moved, and one found nowhere is passed over without being created.
    env.MoveSettingsFiles({kIni, "zweite.ini", "fehlt.ini"}, kTitle);
    EXPECT_EQ(readFile(base() + kIni), "alt");
    EXPECT_EQ(readFile(titleFolder() + kIni), "neu");
    EXPECT_FALSE(isFile(base() + "zweite.ini"));
    EXPECT_EQ(readFile(titleFolder() + "zweite.ini"), "zwei");
    EXPECT_FALSE(isFile(titleFolder() + "fehlt.ini"));
}

TEST_F(EnvironmentTest, UsethisIniRedirectsTheSettings) {
    // With and without the final slash the result has to be the same.
    for (const QString& dir : {path("Daten"), path("Daten/")}) {
        SCOPED_TRACE(dir.toStdString());
        // The file is looked for beside the executable, in prog, not in the settings folders.
        writeFile(path("prog/usethis.ini"), "[Settingsdir]\nDir=" + dir.toUtf8() + "\n");
        Environment env = Environment::initialise(facts());
        EXPECT_TRUE(isDir(base())) << "the base folder is made all the same";
        EXPECT_EQ(env.settingsDirectory(), path("Daten/"));
        EXPECT_EQ(env.programIniFile(), path("Daten/") + kIni);
        EXPECT_FALSE(isDir(path("Daten"))) << "not made before the move";

        env.MoveSettingsFiles({kIni}, kTitle);
        EXPECT_EQ(env.settingsDirectory(), path("Daten/") + kTitle + "/");
        EXPECT_TRUE(isDir(env.settingsDirectory()));
        // Removed so that the second round can again check that initialise does not make the
        // folder.
        QDir(path("Daten")).removeRecursively();
    }
}

TEST_F(EnvironmentTest, UsethisIniWithoutAFolderMakesTheSettingsRelative) {
    // An empty value, one of blanks, a missing key, a foreign section, an empty file and
    // unreadable bytes all count as a usethis.ini that names no folder. Its mere presence turns
    // the base folder off as the place for settings.
    const QByteArray contents[] = {
        "[Settingsdir]\nDir=\n",
        "[Settingsdir]\nDir=   \n",
        "[Settingsdir]\n",
        "[Andere]\nDir=/woanders\n",
        "",
        "\xFF\xFE\x00\x01[[[==\n\n]=]\x7F",
    };
    // The settings become relative to the current folder, so this has to lie inside the temporary
    // root, or the test would create folders wherever it was started.
    const ScopedCurrentFolder current(path("cwd"));
    for (const QByteArray& content : contents) {
        SCOPED_TRACE(content.toStdString());
        writeFile(path("prog/usethis.ini"), content);
        Environment env = Environment::initialise(facts());
        EXPECT_TRUE(isDir(base()));
        // An empty directory, so the INI file is a bare name until the move puts the title folder
        // in front.
        EXPECT_EQ(env.settingsDirectory(), "");
        EXPECT_EQ(env.programIniFile(), kIni);

        env.MoveSettingsFiles({kIni}, kTitle);
        // The title folder now lies directly in the current folder, as the line after next but one
        // confirms on disk.
        EXPECT_EQ(env.settingsDirectory(), kTitle + "/");
        EXPECT_EQ(env.programIniFile(), kTitle + "/" + kIni);
        EXPECT_TRUE(isDir(path("cwd/") + kTitle));
    }
}

// The developer folder is taken if the domain matches, regardless of case, and the folder exists.
// Otherwise the folder from usethis.ini applies, which is present in each round to show the
// precedence. A trailing blank in the domain is already a mismatch.
TEST_F(EnvironmentTest, DeveloperDomainTakesPrecedence) {
    struct Case {
        const char* domain;
        bool folderExists;
        bool expectDeveloperFolder;
    };
    const Case cases[] = {
        {"orlenta-entwicklung", true, true},
        {"Orlenta-Entwicklung", true, true},
        {"ORLENTA-ENTWICKLUNG", false, false},
        {"orlenta-entwicklung ", true, false},
        {"andere", true, false},
        {"", true, false},
    };
    writeFile(path("prog/usethis.ini"), "[Settingsdir]\nDir=" + path("Daten").toUtf8() + "\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.domain) + (c.folderExists ? ", folder there" : ", no folder"));
        // Set up anew for each row, because the third row removes the folder and the ones after it
        // need it back.
        if (c.folderExists) {
            QDir().mkpath(path("entwickler"));
        } else {
            QDir(path("entwickler")).removeRecursively();
        }
        PlatformFacts f = facts();
        f.userDomain = c.domain;
        Environment env = Environment::initialise(f);
        const QString expected = c.expectDeveloperFolder ? path("entwickler/") : path("Daten/");
        EXPECT_EQ(env.settingsDirectory(), expected);
        EXPECT_EQ(env.programIniFile(), expected + kIni);
        env.MoveSettingsFiles({kIni}, kTitle);
        EXPECT_EQ(env.settingsDirectory(), expected + kTitle + "/");
    }
}

TEST_F(EnvironmentTest, ProgramListKeepsOtherProgramsAndRewritesOurs) {
    // Our own entry is there in capitals and with an old path, between the entries of other
    // programs, a comment and a foreign section.
    const QByteArray others =
        "; von Hand\n"
        "[Quendra]\n"
        "Vuzuruve=C:\\Programme\\VUZURUVE.EXE\n"
        "ORLENTA-BILDVERBESSERER=/alter/pfad\n"
        "Noch Eins=/opt/noch eins/noch\n"
        "\n"
        "[Fremd]\n"
        "x=1\n";
    writeFile(path("docs/Quendra.ini"), others);
    start();
    // Only the path after our key changes. The key is found regardless of case and keeps its
    // spelling and its place; a new line beside it would list the program twice.
    const QByteArray expected =
        "; von Hand\n"
        "[Quendra]\n"
        "Vuzuruve=C:\\Programme\\VUZURUVE.EXE\n"
        "ORLENTA-BILDVERBESSERER=" +
        path("prog/orlenta-bildverbesserer").toUtf8() +
        "\n"
        "Noch Eins=/opt/noch eins/noch\n"
        "\n"
        "[Fremd]\n"
        "x=1\n";
    EXPECT_EQ(readFile(path("docs/Quendra.ini")), expected);
    start();
    EXPECT_EQ(readFile(path("docs/Quendra.ini")), expected) << "the second start changes nothing";
}

TEST_F(EnvironmentTest, ProgramIsRegisteredUnderItsStartupTitle) {
    PlatformFacts f = facts();
    // Two dots show two rules: the INI file loses just the last suffix and becomes Foo.Bar.ini,
    // while the key in the list ends at the first dot and is Foo.
    f.executablePath = path("prog/Foo.Bar.exe");
    const Environment env = start(f);
    EXPECT_EQ(env.programIniFile(), titleFolder() + "Foo.Bar.ini");
    const IniFile list(path("docs/Quendra.ini"));
    EXPECT_EQ(list.sectionKeys("Quendra"), QStringList({"Foo"}));
    EXPECT_EQ(list.readString("Quendra", "Foo", ""), f.executablePath);
}

TEST_F(EnvironmentTest, ProgramNameBeginningWithAByteOrderMarkIsListedOnce) {
    PlatformFacts f = facts();
    // U+FEFF at the start of a line could be taken for the mark of the file's encoding. If reading
    // lost it, the second start would not find its own key and would add another.
    f.executablePath = path("prog/") + QChar(0xFEFF) + "Foo";
    start(f);
    const QByteArray first = readFile(path("docs/Quendra.ini"));
    start(f);
    EXPECT_EQ(readFile(path("docs/Quendra.ini")), first) << "the second start changes nothing";
    // The mark is part of the key, and the F after it is stored in lower case.
    EXPECT_EQ(IniFile(path("docs/Quendra.ini")).sectionKeys("Quendra"),
              QStringList({QChar(0xFEFF) + QString("foo")}));
}

TEST_F(EnvironmentTest, TitleTheListCannotHoldIsNotRegistered) {
    // Nothing is left of the first name before its dot, the second would read as a section header
    // and the third as a comment. The start goes on without an entry, and no list file is made.
    for (const char* name : {".versteckt", "[x]y", ";kommentar"}) {
        SCOPED_TRACE(name);
        PlatformFacts f = facts();
        f.executablePath = path("prog/") + name;
        EXPECT_NO_THROW(Environment::initialise(f));
        EXPECT_FALSE(isFile(path("docs/Quendra.ini")));
    }
}

// The current folder is often one of the user's picture folders: no list there.
TEST_F(EnvironmentTest, AnUnknownDocumentsFolderWritesNoListAnywhere) {
    const ScopedCurrentFolder current(path("cwd"));
    PlatformFacts f = facts();
    // With an empty folder the list's path would be just Quendra.ini, which the system resolves
    // against the current folder.
    f.documentsFolder.clear();
    const Environment env = Environment::initialise(f);
    EXPECT_EQ(env.documentsFolder(), "");
    EXPECT_FALSE(isFile(path("cwd/Quendra.ini")));
}

TEST_F(EnvironmentTest, MissingApplicationDataFolderMakesTheBaseRelative) {
    const ScopedCurrentFolder current(path("cwd"));
    PlatformFacts f = facts();
    // Without this folder the base is the relative Quendra/, and it is still created, here below
    // cwd.
    f.appDataFolder.clear();
    const Environment env = Environment::initialise(f);
    EXPECT_EQ(env.settingsDirectory(), "Quendra/");
    EXPECT_TRUE(isDir(path("cwd/Quendra")));
}

TEST_F(EnvironmentTest, UnwritableProgramListStopsTheStart) {
    // A plain file where the folder should be makes the write fail even for root, whom permissions
    // would not stop.
    writeFile(path("datei"), "kein Ordner");
    PlatformFacts f = facts();
    f.documentsFolder = path("datei/");
    EXPECT_THROW(Environment::initialise(f), UserError);
}

TEST_F(EnvironmentTest, ProgramWideEnvironmentIsSetOnce) {
    // Has to be the first use in this process: the environment is process-wide, so a test that had
    // set it earlier would break this expectation.
    EXPECT_THROW(environment(), std::logic_error);
    PlatformFacts broken = facts();
    // A temporary base that does not exist makes the initialisation fail after the access above
    // has shown it unset.
    broken.temporaryBase = path("fehlt");
    EXPECT_THROW(initialiseEnvironment(broken), UserError);
    EXPECT_THROW(environment(), std::logic_error) << "a failed start leaves it unset";

    initialiseEnvironment(facts());
    PlatformFacts other = facts();
    other.executablePath = path("prog/anderes");
    // The second call is accepted without an error but changes nothing, as the executable path of
    // the first one shows.
    initialiseEnvironment(other);
    EXPECT_EQ(environment().executablePath(), facts().executablePath);
    environment().MoveSettingsFiles({kIni}, kTitle);
    EXPECT_EQ(environment().settingsDirectory(), titleFolder());
}

}  // namespace
}  // namespace orlenta::env

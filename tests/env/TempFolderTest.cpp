/*
 * Checks that TempFolder makes a folder for the current user below a base, open to its owner
 * alone, or takes an existing one of that kind again. Anything else under that name must end in a
 * UserError. The name contains the effective user id, so the tests build it from geteuid() and
 * plant their obstacles there before the call. The last test goes through
 * Environment::initialise() to show that the refusal reaches the caller.
 */
#include "env/TempFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "env/Environment.h"
#include "env/TestFiles.h"
#include "image/Errors.h"

namespace orlenta::env {
namespace {

using testing::writeFile;

class TempFolderTest : public testing::TempRoot {
  protected:
    QString privateFolder() const { return path("orlenta-bildverbesserer-%1").arg(::geteuid()); }
};

// lstat() reports a link itself and not its target. The mask drops the file type and keeps the
// permission bits with setuid, setgid and sticky, so a comparison with 0700 is exact.
mode_t modeOf(const QString& path) {
    struct stat status {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &status), 0);
    return status.st_mode & 07777;
}

TEST_F(TempFolderTest, MakesAPrivateFolderAndUsesItAgain) {
    const QString folder = TempFolder(path());
    EXPECT_EQ(folder, privateFolder() + "/");
    EXPECT_EQ(modeOf(privateFolder()), mode_t{0700});
    writeFile(folder + "temp2.bmp", "BM");
    // path() ends in '/', which chopped(1) removes; both forms must lead to the same folder. The
    // file still being there shows that the folder was reused and not emptied.
    EXPECT_EQ(TempFolder(path().chopped(1)), folder) << "base without its trailing '/'";
    EXPECT_TRUE(testing::isFile(folder + "temp2.bmp"));
}

TEST_F(TempFolderTest, RefusesWhatIsNotOursAlone) {
    struct Case {
        const char* what;
        std::function<void(const QString& name, const QString& elsewhere)> plant;
        bool needsRoot;
    };
    // mkdir() applies the umask, so under 077 a request for 0750 would give 0700 and the case
    // would plant an acceptable folder. The chmod() sets the exact mode.
    const auto makeFolder = [](const QString& name, mode_t mode) {
        ASSERT_EQ(::mkdir(QFile::encodeName(name).constData(), mode), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(name).constData(), mode), 0);
    };
    const Case cases[] = {
        {"link to a private folder",
         [&](const QString& name, const QString& elsewhere) {
             // The target is private and has the right owner, so a check that followed links would
             // accept it; the link alone must be the reason to refuse.
             makeFolder(elsewhere, 0700);
             ASSERT_TRUE(QFile::link(elsewhere, name));
         },
         false},
        {"dangling link",
         [](const QString& name, const QString& elsewhere) {
             ASSERT_TRUE(QFile::link(elsewhere, name));
         },
         false},
        {"regular file", [](const QString& name, const QString&) { writeFile(name, "x"); }, false},
        {"open to the group", [&](const QString& name, const QString&) { makeFolder(name, 0750); },
         false},
        {"open to others", [&](const QString& name, const QString&) { makeFolder(name, 0701); },
         false},
        {"foreign owner",
         [&](const QString& name, const QString&) {
             makeFolder(name, 0700);
             ASSERT_EQ(::chown(QFile::encodeName(name).constData(), 65534, 65534), 0);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Giving a folder to another owner needs root; other users skip just this case and still
        // run the rest.
        if (c.needsRoot && ::geteuid() != 0) continue;
        // Each case needs a fresh base, because all of them plant something under the same name.
        QTemporaryDir base;
        const QString name =
            base.path() + QStringLiteral("/orlenta-bildverbesserer-%1").arg(::geteuid());
        c.plant(name, base.path() + "/anderswo");
        EXPECT_THROW(TempFolder(base.path()), UserError);
    }
}

TEST_F(TempFolderTest, MissingBaseIsAnError) {
    EXPECT_THROW(TempFolder(path("fehlt")), UserError);
    EXPECT_THROW(TempFolder(QString()), UserError);
}

TEST_F(TempFolderTest, RefusalStopsTheStart) {
    QDir().mkpath(path("prog"));
    ASSERT_TRUE(QFile::link("/tmp", privateFolder()));
    PlatformFacts facts;
    facts.executablePath = path("prog/orlenta-bildverbesserer");
    facts.appDataFolder = path("config/");
    facts.documentsFolder = path();
    facts.temporaryBase = path();
    // Written as try and catch because the message matters too: it has to say that a link is the
    // cause.
    try {
        Environment::initialise(facts);
        FAIL() << "a linked temporary folder was accepted";
    } catch (const UserError& e) {
        EXPECT_NE(std::string(e.what()).find("Verknüpfung"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(testing::isFile(path("Quendra.ini"))) << "registered despite stopping";
}

}  // namespace
}  // namespace orlenta::env

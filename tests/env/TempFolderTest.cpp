/*
 * Checks how a run gets a private working folder below a base folder that other users may share.
 * The usual folder is named after the effective user and stays for the next run; if something
 * unfit sits at that name, it is left alone and the run gets a fresh folder, with the reason for
 * the refusal. The returned object owns a fresh folder and removes it when its life ends, so the
 * tests use inner blocks and look at the disk after them. Cases that need a folder of another user
 * run only as root.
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

// Owns no file of this machine's users.
constexpr uid_t kOtherUser = 65534;

class TempFolderTest : public testing::TempRoot {
  protected:
    // Spells the expected name out instead of asking the tested code for it, so a change of the
    // naming scheme shows up here.
    QString privateFolder() const { return path("orlenta-bildverbesserer-%1").arg(::geteuid()); }
};

struct stat statusOf(const QString& path) {
    // Zeroed first, because a failed lstat only records the failure and the caller goes on with
    // this value. With lstat a link reports itself and not its target.
    struct stat status {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &status), 0) << path.toStdString();
    return status;
}

mode_t modeOf(const QString& path) {
    // The mask drops the file type but keeps the setuid, setgid and sticky bits, so a comparison
    // with 0700 also demands that these are clear.
    return statusOf(path).st_mode & 07777;
}

void makeFolder(const QString& name, mode_t mode) {
    ASSERT_EQ(::mkdir(QFile::encodeName(name).constData(), mode), 0);
    // mkdir cuts its mode by the umask: under 077 a wanted 0750 would end as 0700, and the folder
    // would not be open to the group at all.
    ASSERT_EQ(::chmod(QFile::encodeName(name).constData(), mode), 0);
}

TEST_F(TempFolderTest, MakesAPrivateFolderAndUsesItAgain) {
    QString folder;
    {
        const TemporaryFolder made = TempFolder(path());
        folder = made.path();
        EXPECT_EQ(folder, privateFolder() + "/");
        EXPECT_FALSE(made.isFresh());
        EXPECT_TRUE(made.refusal().isEmpty());
        EXPECT_EQ(modeOf(privateFolder()), mode_t{0700});
        writeFile(folder + "temp2.bmp", "BM");
    }
    // The first object is gone by now. Unlike a fresh folder, the usual one must outlive it
    // together with its content.
    const TemporaryFolder again = TempFolder(path().chopped(1));
    EXPECT_EQ(again.path(), folder) << "base without its trailing '/'";
    EXPECT_TRUE(testing::isFile(folder + "temp2.bmp")) << "the usual folder is kept";
}

// What another user, or an accident, can leave at the usual name is refused
// and left as it is; the run gets a fresh folder of its own beside it.
TEST_F(TempFolderTest, RefusesWhatIsNotOursAloneAndMakesAFreshFolder) {
    struct Case {
        const char* what;
        std::function<void(const QString& name, const QString& elsewhere)> plant;
        const char* reason;
        bool needsRoot;
    };
    const Case cases[] = {
        {"link to a private folder",
         [](const QString& name, const QString& elsewhere) {
             // The target has the right owner and mode and would pass on its own, so the check has
             // to look at the link itself.
             makeFolder(elsewhere, 0700);
             ASSERT_TRUE(QFile::link(elsewhere, name));
         },
         "ist eine Verknüpfung", false},
        {"dangling link",
         [](const QString& name, const QString& elsewhere) {
             // Nothing is made at the target: a check that follows the link would take the name
             // for free.
             ASSERT_TRUE(QFile::link(elsewhere, name));
         },
         "ist eine Verknüpfung", false},
        {"regular file", [](const QString& name, const QString&) { writeFile(name, "x"); },
         "ist kein Ordner", false},
        {"open to the group", [](const QString& name, const QString&) { makeFolder(name, 0750); },
         "für andere Benutzer zugänglich", false},
        {"open to others", [](const QString& name, const QString&) { makeFolder(name, 0701); },
         "für andere Benutzer zugänglich", false},
        {"another user's folder",
         [](const QString& name, const QString&) {
             // The mode is the right one, so the owner alone is the reason for the refusal.
             makeFolder(name, 0700);
             ASSERT_EQ(::chown(QFile::encodeName(name).constData(), kOtherUser, kOtherUser), 0);
         },
         "gehört einem anderen Benutzer", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsRoot && ::geteuid() != 0) continue;
        // A new base for each case keeps the usual name free for the next entry to be planted.
        QTemporaryDir base;
        const QString name =
            base.path() + QStringLiteral("/orlenta-bildverbesserer-%1").arg(::geteuid());
        c.plant(name, base.path() + "/anderswo");
        // Taken before the call under test, for comparison at the end: the inode gives away an
        // entry that was removed and made again with the same mode and owner.
        const struct stat planted = statusOf(name);
        QString fresh;
        {
            const TemporaryFolder folder = TempFolder(base.path());
            fresh = folder.path();
            EXPECT_TRUE(folder.isFresh());
            EXPECT_TRUE(folder.refusal().contains(c.reason)) << folder.refusal().toStdString();
            EXPECT_TRUE(folder.refusal().contains(name)) << folder.refusal().toStdString();
            ASSERT_TRUE(fresh.startsWith(name + "-")) << fresh.toStdString();
            ASSERT_TRUE(fresh.endsWith('/'));
            // The 8 extra characters are the "-", the six random ones and the closing "/".
            EXPECT_EQ(fresh.size(), name.size() + 8) << "six random characters";
            const struct stat made = statusOf(fresh);
            EXPECT_TRUE(S_ISDIR(made.st_mode));
            EXPECT_EQ(made.st_mode & 07777, mode_t{0700});
            EXPECT_EQ(made.st_uid, ::geteuid());
            // A second start meanwhile gets a folder of its own.
            const TemporaryFolder second = TempFolder(base.path());
            EXPECT_TRUE(second.isFresh());
            EXPECT_NE(second.path(), fresh);
        }
        EXPECT_FALSE(QFileInfo::exists(fresh)) << "the fresh folder stays after the run";
        const struct stat after = statusOf(name);
        EXPECT_EQ(after.st_ino, planted.st_ino) << "the planted entry was replaced";
        EXPECT_EQ(after.st_mode, planted.st_mode);
        EXPECT_EQ(after.st_uid, planted.st_uid);
    }
}

TEST_F(TempFolderTest, FreshFolderGoesWithAllInItButNotWhatLinksPointAt) {
    // The link dangles, which is enough to have the usual name refused and a fresh folder made.
    ASSERT_TRUE(QFile::link(path("anderswo"), privateFolder()));
    writeFile(path("fremd/bleibt.txt"), "x");
    QString fresh;
    {
        TemporaryFolder folder = TempFolder(path());
        ASSERT_TRUE(folder.isFresh());
        // Moved on, as into the program's environment: removed once, by the last owner.
        const TemporaryFolder moved = std::move(folder);
        fresh = moved.path();
        // The object moved from must give up its claim, since both objects are destroyed at the
        // end of this block.
        EXPECT_FALSE(folder.isFresh());
        writeFile(fresh + "temp2.bmp", "BM");
        writeFile(fresh + "update-abc/teil", "zip");
        // One link leads to a folder and one to a file. A removal that followed them would take
        // bleibt.txt along, so links must be deleted as entries of their own.
        ASSERT_TRUE(QFile::link(path("fremd"), fresh + "verknuepft"));
        ASSERT_TRUE(QFile::link(path("fremd/bleibt.txt"), fresh + "datei"));
    }
    EXPECT_FALSE(QFileInfo::exists(fresh));
    EXPECT_TRUE(testing::isFile(path("fremd/bleibt.txt")));
    EXPECT_TRUE(QFileInfo(privateFolder()).isSymLink());
}

TEST_F(TempFolderTest, MissingBaseIsAnError) {
    EXPECT_THROW(TempFolder(path("fehlt")), UserError);
    // An empty base counts as missing too and gives the same error.
    EXPECT_THROW(TempFolder(QString()), UserError);
}

// The case a second user of the machine can bring about in /tmp: the start
// goes on in a fresh folder, registers itself and removes that folder again.
TEST_F(TempFolderTest, AnotherUsersFolderDoesNotStopTheStart) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give a folder to another user";
    QDir().mkpath(path("prog"));
    makeFolder(privateFolder(), 0700);
    ASSERT_EQ(::chown(QFile::encodeName(privateFolder()).constData(), kOtherUser, kOtherUser), 0);
    // Filled in by hand instead of through fromSystem(), so that the start works in the scratch
    // tree and not in the real folders of the user.
    PlatformFacts facts;
    facts.executablePath = path("prog/orlenta-bildverbesserer");
    facts.appDataFolder = path("config/");
    facts.documentsFolder = path();
    facts.temporaryBase = path();
    QString fresh;
    {
        const Environment env = Environment::initialise(facts);
        fresh = env.temporaryDirectory();
        EXPECT_TRUE(fresh.startsWith(privateFolder() + "-")) << fresh.toStdString();
        EXPECT_TRUE(QFileInfo(fresh).isDir());
        EXPECT_TRUE(env.temporaryFolderRefusal().contains("gehört einem anderen Benutzer"));
        EXPECT_TRUE(testing::isFile(path("Quendra.ini"))) << "the start did not go on";
        writeFile(fresh + "temp.bmp", "BM");
    }
    // The folder goes with the environment that held it, including temp.bmp, which was written
    // after the start.
    EXPECT_FALSE(QFileInfo::exists(fresh));
    EXPECT_EQ(statusOf(privateFolder()).st_uid, kOtherUser);
}

}  // namespace
}  // namespace orlenta::env

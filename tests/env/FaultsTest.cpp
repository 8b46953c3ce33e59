// Faults a desktop sees while the program stores its files: a full disk, a
// process killed in the middle of a save, two programs writing the same
// settings file, settings files that cannot be stored. Each fault happens in
// a forked child, so the test process keeps its own limits.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <chrono>
#include <functional>
#include <random>
#include <string>
#include <thread>

#include "codecs/Writers.h"
#include "env/FileLock.h"
#include "env/Folders.h"
#include "env/IniFile.h"
#include "env/ProgramList.h"
#include "env/SettingsFile.h"
#include "env/TestFiles.h"
#include "env/UserStore.h"

namespace orlenta::env {
namespace {

using testing::readFile;
using testing::writeFile;

// Serves as both user and group id when a test started by root has to give up its rights.
constexpr uid_t kNobody = 65534;

// How a child ended, as far as the parent can tell. Neither killed nor an error text means that
// the work ran through.
struct ChildEnd {
    bool killed = false;  // ended by a signal
    std::string error;    // the text of the UserError it reported, if any
};

// Crossing the file size limit raises SIGXFSZ. If that signal is ignored, the write fails with an
// error the program can report; with the default action, the process is ended on the spot.
enum class PastTheLimit { WritesFail, ProcessDies };

// Runs work in a child whose files may not grow beyond limit bytes: past it
// writes fail as on a full disk, or the child is killed there.
ChildEnd runInChild(rlim_t limit, PastTheLimit past, const std::function<void()>& work) {
    // Carries the error text from child to parent. After the fork the child works on a copy of the
    // memory, so nothing it assigns is seen here; only the pipe, the exit status and the files on
    // disk come back.
    int report[2];
    if (::pipe(report) != 0) return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(report[0]);
        ::signal(SIGXFSZ, past == PastTheLimit::WritesFail ? SIG_IGN : SIG_DFL);
        // The limit counts for each file by itself, not for the sum, and does not touch the pipe.
        // It stays with the child, so the parent can go on writing files of any size.
        const rlimit size{limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &size);
        std::string text;
        // No exception may leave the child's branch, or a second copy of the test program would
        // carry on with the remaining tests.
        try {
            work();
        } catch (const UserError& e) {
            text = e.what();
        } catch (...) {
            text = "not a UserError";
        }
        // The child leaves with _exit right after this, so no destructor of the copied test runs
        // and the temporary folder stays for the parent to look at.
        [[maybe_unused]] const ssize_t written = ::write(report[1], text.data(), text.size());
        ::_exit(0);
    }
    ::close(report[1]);
    ChildEnd end;
    char buffer[512];
    ssize_t got = 0;
    // Reads until the end of the pipe, which comes only when no writing end is open; hence the
    // close above. A killed child ends it as well and leaves the text empty.
    while ((got = ::read(report[0], buffer, sizeof buffer)) > 0)
        end.error.append(buffer, static_cast<std::size_t>(got));
    ::close(report[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    end.killed = WIFSIGNALED(status);
    return end;
}

// Hidden names are included because the writers' temporary files begin with a dot and would
// otherwise go unnoticed.
QStringList namesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// Saved as the window saves the picture it shows, in its own format.
void savePattern(const QString& file, const Bitmap& bitmap) {
    savePicture(file.toStdString(), bitmap, Picture::fromBitmap(bitmap));
}

// Red follows the column and blue the row, each modulo 256, so neighbouring pixels differ and a
// misplaced part of the file would change its bytes.
Bitmap pattern(int width, int height) {
    Bitmap bitmap(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            bitmap.setPixel(
                x, y, rgbColour(static_cast<std::uint8_t>(x), 7, static_cast<std::uint8_t>(y)));
    }
    return bitmap;
}

// Each writer of the user's files, writing a new content far larger than its old one.
struct Writer {
    const char* what;
    QString fileName;
    QByteArray old;
    std::function<void(const QString& folder)> write;
    // Only a part, because the full message also contains the path of the temporary folder or the
    // system's own wording.
    const char* fullDiskText;  // part of the error
};

// Longer than the 4096 bytes the full-disk test allows, so any file holding it runs into the
// limit.
const QString kLong(6000, QLatin1Char('n'));

std::vector<Writer> writers() {
    return {
        {"picture", "bild.bmp", "BM alt",
         [](const QString& folder) { savePattern(folder + "/bild.bmp", pattern(48, 48)); },
         "bild.bmp kann nicht geschrieben werden (die Datei wird zu groß)"},
        {"program INI file", "orlenta.ini", "[Hauptfenster]\nLeft=1\n",
         [](const QString& folder) {
             IniFile ini(folder + "/orlenta.ini");
             ini.writeString("Hauptfenster", "Left", kLong);
             ini.save();
         },
         // The system's own text, without a cause.
         "orlenta.ini kann nicht geschrieben werden"},
        {"recent-files store", "Registry.ini", "[K]\n\"F0\"=\"alt\"\n\n",
         [](const QString& folder) {
             UserStore store(folder + "/Registry.ini");
             store.writeString("K", "F0", kLong);
             store.save();
         },
         "Registry.ini\" kann nicht gespeichert werden: die Datei wird zu groß"},
        {"shared program list", "Quendra.ini", "[Quendra]\nAnderes=/opt/anderes\n",
         [](const QString& folder) { RegisterProgram(folder + "/", "/opt/" + kLong + "/neu"); },
         "Quendra.ini kann nicht geschrieben werden"},
    };
}

class FaultsTest : public testing::TempRoot {
  protected:
    // The new content each writer gives, written without a fault.
    QByteArray newContent(const Writer& writer) {
        // A separate folder, so that the folder under test holds nothing but its own files. The
        // old content is put there first because the result can depend on it, as with the other
        // entry in the program list.
        const QString folder = path(QStringLiteral("ohne Fehler/") + writer.what);
        writeFile(folder + "/" + writer.fileName, writer.old);
        writer.write(folder);
        return readFile(folder + "/" + writer.fileName);
    }
};

TEST_F(FaultsTest, FullDiskKeepsTheOldFileAndSaysSoInGerman) {
    for (const Writer& writer : writers()) {
        SCOPED_TRACE(writer.what);
        const QString folder = path(writer.what);
        const QString file = folder + "/" + writer.fileName;
        writeFile(file, writer.old);
        const ChildEnd end =
            runInChild(4096, PastTheLimit::WritesFail, [&] { writer.write(folder); });
        EXPECT_FALSE(end.killed);
        // Checked through the pipe: the writer has to report a UserError with this text and not
        // fail silently.
        EXPECT_NE(end.error.find(writer.fullDiskText), std::string::npos) << end.error;
        EXPECT_EQ(readFile(file), writer.old);
        EXPECT_EQ(namesIn(folder), QStringList{writer.fileName}) << "no temporary or lock file";
    }
}

// The child dies when its file passes N bytes, anywhere from the first byte
// to the last; at the size of the new file it finishes.
TEST_F(FaultsTest, KilledSaveLeavesOldOrNewAndTheNextSaveCleansUp) {
    for (const Writer& writer : writers()) {
        SCOPED_TRACE(writer.what);
        const QByteArray fresh = newContent(writer);
        const QString folder = path(writer.what);
        const QString file = folder + "/" + writer.fileName;
        // The size of the complete new file tells where the kill has to fall; for that the writers
        // must produce the same bytes in each run.
        const auto size = static_cast<rlim_t>(fresh.size());
        // From a kill at the first byte over one in the middle to one a single byte before the
        // end. The last limit equals the size, which is not yet past it, so that child finishes.
        for (const rlim_t limit : {rlim_t{0}, rlim_t{1}, rlim_t{100}, size / 2, size - 1, size}) {
            SCOPED_TRACE(limit);
            // Puts the old content back for each limit, since the save at the end of the round
            // before left the new one.
            writeFile(file, writer.old);
            const ChildEnd end =
                runInChild(limit, PastTheLimit::ProcessDies, [&] { writer.write(folder); });
            EXPECT_EQ(end.killed, limit < size);
            const QByteArray after = readFile(file);
            // Holds because the bytes go to a temporary file first: a kill while writing cannot
            // reach the file itself.
            EXPECT_TRUE(after == writer.old || after == fresh) << "a mix of both";
            // Shows that the kill did leave something behind, so that the clean-up checked below
            // has work to do.
            if (end.killed) {
                EXPECT_GT(namesIn(folder).size(), 1) << "the killed writer's leftover";
            }
            // Written by the test process itself, without a limit: the next ordinary save has to
            // succeed despite the leftover and remove it.
            writer.write(folder);
            EXPECT_EQ(readFile(file), fresh);
            EXPECT_EQ(namesIn(folder), QStringList{writer.fileName});
        }
    }
}

// The permission bits alone, without the file type. If the file cannot be looked up, the zeroed
// structure gives 0, which matches none of the expected modes.
mode_t modeOf(const QString& file) {
    struct stat status {};
    ::stat(QFile::encodeName(file).constData(), &status);
    return status.st_mode & 07777;
}

// Another user must not read a private file while it is rewritten: the
// temporary file of each writer, caught by a kill in the middle, is the
// owner's alone; the finished file has the old one's permissions again.
TEST_F(FaultsTest, AFileBeingWrittenIsReadableByItsOwnerOnly) {
    for (const Writer& writer : writers()) {
        SCOPED_TRACE(writer.what);
        const QByteArray fresh = newContent(writer);
        const QString folder = path(writer.what);
        const QString file = folder + "/" + writer.fileName;
        // Once a file private to its owner and once one that others may read. The temporary file
        // has to be 0600 in both cases, and the mode must be restored afterwards.
        for (const mode_t mode : {mode_t{0600}, mode_t{0644}}) {
            SCOPED_TRACE(mode);
            writeFile(file, writer.old);
            ::chmod(QFile::encodeName(file).constData(), mode);
            // Half the size guarantees that the kill comes while the temporary file is being
            // filled. The umask is set to the common 022, since a stricter one inherited from the
            // shell could hide a file created with too many rights.
            const ChildEnd end =
                runInChild(static_cast<rlim_t>(fresh.size() / 2), PastTheLimit::ProcessDies, [&] {
                    ::umask(022);
                    writer.write(folder);
                });
            // An assertion that stops the test, because without a kill there is no temporary file
            // to look at.
            ASSERT_TRUE(end.killed);
            const QStringList temporary =
                QDir(folder).entryList({"*.tmp"}, QDir::Files | QDir::Hidden);
            ASSERT_EQ(temporary.size(), 1);
            EXPECT_EQ(modeOf(folder + "/" + temporary.front()), 0600u);

            writer.write(folder);
            EXPECT_EQ(readFile(file), fresh);
            // The replaced file must not keep the 0600 of the temporary one, or a file shared with
            // others would be lost to them after the first save.
            EXPECT_EQ(modeOf(file), mode);
        }
    }
}

// Killed at random moments of a larger save, fsync and rename included.
TEST_F(FaultsTest, PictureKilledAtRandomMomentsIsOldOrNew) {
    // Large enough that the save takes a while and a kill has a chance to hit it.
    const Bitmap big = pattern(1024, 512);
    const QString folder = path("zufall");
    const QString file = folder + "/bild.bmp";
    QDir().mkpath(folder);
    // A save without a fault gives the bytes to compare with.
    savePattern(path("neu.bmp"), big);
    const QByteArray fresh = readFile(path("neu.bmp"));
    // A fixed seed gives the same waiting times in each run; where the kill hits still depends on
    // how the system schedules the child.
    std::mt19937 random(20240611);
    for (int trial = 0; trial < 12; ++trial) {
        writeFile(file, "BM alt");
        const pid_t child = ::fork();
        if (child == 0) {
            savePattern(file, big);
            ::_exit(0);
        }
        // Up to 6 ms. If the child is already done, the signal does no harm: until waitpid
        // collects it, its process id is not given to another process.
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 6000));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        const QByteArray after = readFile(file);
        EXPECT_TRUE(after == "BM alt" || after == fresh) << "trial " << trial;
    }
    // One undisturbed save has to clear away whatever the twelve trials left.
    savePattern(file, big);
    EXPECT_EQ(namesIn(folder), QStringList{"bild.bmp"});
}

TEST_F(FaultsTest, CleanUpSparesTemporaryFilesARunningWriterHolds) {
    const QString file = path("bild.bmp");
    writeFile(file, "BM alt");
    // The form of a writer's temporary file: a dot, the name of the target, 16 lower-case
    // hexadecimal digits and .tmp.
    const QString held = path(".bild.bmp.0123456789abcdef.tmp");
    const QString abandoned = path(".bild.bmp.fedcba9876543210.tmp");
    // Each name misses the form in one point: capital digits, no digits, another target, no
    // leading dot. Files like these may belong to the user, so the clean-up has to leave them.
    const QStringList unlike = {path(".bild.bmp.0123456789ABCDEF.tmp"), path(".bild.bmp.tmp"),
                                path(".andere.bmp.0123456789abcdef.tmp"),
                                path("bild.bmp.0123456789abcdef.tmp")};
    for (const QString& name : QStringList{held, abandoned} + unlike)
        writeFile(name, "x");
    // Plays the part of a running writer. A flock belongs to the opened file, so a second open in
    // the same process meets it just as another program would.
    const int fd = ::open(held.toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);

    savePattern(file, pattern(2, 2));
    EXPECT_TRUE(QFileInfo::exists(held)) << "still being written";
    EXPECT_FALSE(QFileInfo::exists(abandoned));
    for (const QString& name : unlike)
        EXPECT_TRUE(QFileInfo::exists(name)) << name.toStdString() << " is not ours";

    ::close(fd);
    // Closing the descriptor released the lock, as the end of a process would, so the file now
    // counts as abandoned.
    savePattern(file, pattern(2, 2));
    EXPECT_FALSE(QFileInfo::exists(held));
}

TEST_F(FaultsTest, TwoProgramsRegisteringAtOnceLoseNoEntry) {
    const QString documents = path("Dokumente/");
    QDir().mkpath(documents);
    // 25 registrations for each of two processes, so the list must end with 50 entries. Each one
    // reads the list, adds a line and writes it back; without a lock over the whole of it, one
    // process could overwrite what the other has just added.
    constexpr int kEach = 25;
    std::vector<pid_t> children;
    for (const char* maker : {"a", "b"}) {
        const pid_t child = ::fork();
        if (child == 0) {
            for (int i = 0; i < kEach; ++i)
                RegisterProgram(documents, QStringLiteral("/opt/%1-prog%2").arg(maker).arg(i));
            ::_exit(0);
        }
        children.push_back(child);
    }
    for (const pid_t child : children) {
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const IniFile list(programListFile(documents));
    EXPECT_EQ(list.sectionKeys("Quendra").size(), 2 * kEach);
    for (const char* maker : {"a", "b"}) {
        for (int i = 0; i < kEach; ++i) {
            const QString executable = QStringLiteral("/opt/%1-prog%2").arg(maker).arg(i);
            // The count alone would not notice a mixed-up entry, so the path under each title is
            // read back as well.
            EXPECT_EQ(list.readString("Quendra", startupTitle(fileNameOf(executable)), {}),
                      executable);
        }
    }
    EXPECT_EQ(namesIn(documents), QStringList{"Quendra.ini"});
}

TEST_F(FaultsTest, AHeldLockIsWaitedForAWhileThenRefusedInGerman) {
    const QString file = path("geteilt.ini");
    {
        // Held until the end of this block, so the later attempt with no waiting time meets a free
        // lock.
        const FileLock first(file);
        ASSERT_TRUE(first.isLocked());
        const auto start = std::chrono::steady_clock::now();
        try {
            // The second lock has to give up with an error after its 80 ms; waiting for ever would
            // freeze the program while another one holds the file.
            const FileLock second(file, std::chrono::milliseconds(80));
            ADD_FAILURE() << "two holders";
        } catch (const SettingsStoreError& e) {
            EXPECT_NE(std::string(e.what()).find("ein anderes Programm schreibt sie gerade"),
                      std::string::npos);
        }
        // Proves that the time was really waited out and the refusal did not come at once.
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(80));
    }
    // The temporary object ends with this statement and takes its lock file along, so the folder
    // is empty on the next line.
    EXPECT_TRUE(FileLock(file, std::chrono::milliseconds(0)).isLocked());
    EXPECT_TRUE(namesIn(path()).isEmpty()) << "no lock file stays";
}

// What the program meets in a broken settings folder: it reads the defaults
// and refuses to store, leaving what is there.
TEST_F(FaultsTest, SettingsThatCannotBeStoredReadAsDefaultsAndRefuseToSave) {
    // The same steps for the two kinds of settings file, which differ in how they are read and
    // saved and in what they say about a file too large.
    struct Store {
        const char* what;
        std::function<QString(const QString& file)> readBack;  // "vorgabe" when nothing read
        std::function<void(const QString& file)> save;
        const char* tooLargeText;
    };
    const Store stores[] = {
        {"INI file",
         [](const QString& file) { return IniFile(file).readString("A", "b", "vorgabe"); },
         [](const QString& file) {
             IniFile ini(file);
             ini.writeString("A", "b", "neu");
             ini.save();
         },
         "kann nicht geschrieben werden"},
        {"per-user store",
         [](const QString& file) { return UserStore(file).readString("A", "b", "vorgabe"); },
         [](const QString& file) {
             UserStore store(file);
             store.writeString("A", "b", "neu");
             store.save();
         },
         "kann nicht gespeichert werden: die Datei ist größer als 4 MB und bleibt, wie sie ist"},
    };
    for (const Store& store : stores) {
        SCOPED_TRACE(store.what);
        const QString huge = path("gross.ini");
        writeFile(huge, "[A]\nb=alt\n");
        // Grows the file to 50 MB behind a readable beginning. Although b=alt stands in it, the
        // file counts as not read and the default comes back.
        ASSERT_TRUE(QFile::resize(huge, 50 << 20));
        EXPECT_EQ(store.readBack(huge), "vorgabe");
        try {
            // A store that did not read the file knows none of its entries; saving would replace
            // them all with the one new value.
            store.save(huge);
            ADD_FAILURE() << "overwrote a file it did not read";
        } catch (const SettingsStoreError& e) {
            EXPECT_NE(std::string(e.what()).find(store.tooLargeText), std::string::npos)
                << e.what();
        }
        EXPECT_EQ(QFileInfo(huge).size(), 50 << 20);
        EXPECT_TRUE(readFile(huge).startsWith("[A]\nb=alt\n"));
        // Both stores use the same name, so the next round needs it free.
        QFile::remove(huge);

        const QString folder = path("ordner.ini");
        // A folder in place of the file, and not an empty one: what lies in it has to survive the
        // refused save.
        QDir().mkpath(folder + "/drin");
        EXPECT_EQ(store.readBack(folder), "vorgabe");
        EXPECT_THROW(store.save(folder), SettingsStoreError);
        EXPECT_TRUE(QFileInfo(folder + "/drin").isDir());
    }
}

// Root writes into any folder; the fault needs an ordinary user.
TEST_F(FaultsTest, UnwritableSettingsFolderRefusesToSaveAndKeepsTheFile) {
    const QString folder = path("nur lesen");
    const QString file = folder + "/a.ini";
    writeFile(file, "[A]\nb=alt\n");
    // The temporary root is opened to others for reading and passing through, or the ordinary user
    // the child turns into could not reach the file at all.
    QFile::setPermissions(path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                      QFile::ReadOther | QFile::ExeOther);
    // Without write permission on the folder no temporary file can be created in it and nothing
    // renamed.
    QFile::setPermissions(folder,
                          QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
    QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadOther);
    const bool root = ::geteuid() == 0;
    // No size limit here; the fault comes from the permissions alone.
    const ChildEnd end = runInChild(RLIM_INFINITY, PastTheLimit::WritesFail, [&] {
        // The group goes first, because after setuid the process may no longer change it. If
        // either fails the child leaves without an error text, and the comparison of the text
        // below fails.
        if (root && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) ::_exit(3);
        IniFile ini(file);
        // Separates the two faults: a file that could not even be read would give this text and
        // not the one expected from the save.
        if (ini.readString("A", "b", {}) != "alt") throw UserError("not read");
        ini.writeString("A", "b", "neu");
        ini.save();
    });
    // Gives the owner write permission back, without which the folder's content could not be
    // deleted at the end of the test.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(end.error, "In " + file.toStdString() + " kann nicht geschrieben werden");
    EXPECT_EQ(readFile(file), "[A]\nb=alt\n");
    EXPECT_EQ(namesIn(folder), QStringList{"a.ini"});
}

}  // namespace
}  // namespace orlenta::env

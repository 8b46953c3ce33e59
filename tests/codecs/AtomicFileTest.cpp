// The atomic write among other users: who may read the file while it is
// written, what the replaced file keeps, which files are not replaced.
// Changes of owner need root; the tests that need them skip without it,
// and those that need an ordinary user become user 65534 in a child.

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "codecs/CodecTestSupport.h"
#include "codecs/Writers.h"

namespace orlenta {
namespace {

using namespace test;
namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;
constexpr uid_t kStranger = 4321;  // a user without a name, neither root nor nobody

std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename());
    return names;
}

struct stat statusOf(const fs::path& file) {
    struct stat status {};
    ::lstat(file.c_str(), &status);
    return status;
}

mode_t modeOf(const fs::path& file) {
    return statusOf(file).st_mode & 07777;
}

struct ChildEnd {
    bool killed = false;
    std::string error;  // the SaveError's text, if any
};

// Runs work in a forked child, which may die in the middle of it.
ChildEnd inChild(const std::function<void()>& work) {
    int report[2];
    if (::pipe(report) != 0) return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(report[0]);
        std::string text;
        try {
            work();
        } catch (const SaveError& e) {
            text = e.what();
        } catch (...) {
            text = "not a SaveError";
        }
        [[maybe_unused]] const ssize_t written = ::write(report[1], text.data(), text.size());
        ::_exit(0);
    }
    ::close(report[1]);
    ChildEnd end;
    char buffer[512];
    ssize_t got = 0;
    while ((got = ::read(report[0], buffer, sizeof buffer)) > 0)
        end.error.append(buffer, static_cast<std::size_t>(got));
    ::close(report[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    end.killed = WIFSIGNALED(status);
    return end;
}

const Bytes kNew(5000, 0x42);

// Killed by its file size limit in the middle of the write, a save leaves
// its temporary file as it was at that moment: readable by the writer alone,
// whatever the file it replaces allows. Complete, the file has its final
// permissions: the old file's, or the usual ones of the umask.
TEST(AtomicWrite, TheFileIsOursAloneUntilItIsComplete) {
    struct Case {
        const char* what;
        int oldMode;  // -1: no old file
        mode_t finalMode;
    };
    const Case cases[] = {
        {"replacing a private file", 0600, 0600},
        {"replacing a file all may read", 0644, 0644},
        {"replacing a file all may write", 0666, 0666},
        {"a new file", -1, 0640},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TempDir folder;
        const fs::path file = folder.path() / "bild.bmp";
        if (c.oldMode >= 0) {
            folder.write("bild.bmp", {1, 2, 3});
            ::chmod(file.c_str(), static_cast<mode_t>(c.oldMode));
        }
        const ChildEnd killed = inChild([&] {
            ::umask(027);
            ::signal(SIGXFSZ, SIG_DFL);
            const rlimit limit{1000, RLIM_INFINITY};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            writeFileAtomically(file, kNew);
        });
        ASSERT_TRUE(killed.killed) << killed.error;
        std::set<std::string> left = namesIn(folder.path());
        left.erase("bild.bmp");
        ASSERT_EQ(left.size(), 1u) << "the killed write's temporary file";
        EXPECT_EQ(modeOf(folder.path() / *left.begin()), 0600u);
        if (c.oldMode >= 0) {
            EXPECT_EQ(readFile(file), (Bytes{1, 2, 3}));
        }

        const ChildEnd saved = inChild([&] {
            ::umask(027);
            writeFileAtomically(file, kNew);
        });
        EXPECT_EQ(saved.error, "");
        EXPECT_EQ(readFile(file), kNew);
        EXPECT_EQ(modeOf(file), c.finalMode);
        EXPECT_EQ(namesIn(folder.path()), std::set<std::string>{"bild.bmp"});
    }
}

// Root replacing another user's file leaves it that user's, with all its
// permission bits (a change of owner alone would clear set-user-ID).
TEST(AtomicWrite, RootKeepsTheOwnerOfAnotherUsersFile) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root gives files to other users";
    for (const mode_t mode : {mode_t{0640}, mode_t{04755}, mode_t{02750}}) {
        SCOPED_TRACE(mode);
        const TempDir folder;
        const fs::path file = folder.write("einstellungen.ini", {1});
        ASSERT_EQ(::chown(file.c_str(), kNobody, kNobody), 0);
        ASSERT_EQ(::chmod(file.c_str(), mode), 0);

        writeFileAtomically(file, {2});

        const struct stat status = statusOf(file);
        EXPECT_EQ(status.st_uid, kNobody);
        EXPECT_EQ(status.st_gid, kNobody);
        EXPECT_EQ(status.st_mode & 07777, mode);
        EXPECT_EQ(readFile(file), Bytes{2});
    }
}

// The rename would replace a file whatever its permissions; one the user may
// not write stays as it is. (Root may write any file, so the writer is user
// 65534 when the test runs as root.)
TEST(AtomicWrite, AFileTheUserMayNotWriteIsNotReplaced) {
    const TempDir base;
    const bool root = ::geteuid() == 0;
    const fs::path folder = base.path() / "ordner";
    fs::create_directory(folder);
    const fs::path file = folder / "nur-lesen.png";
    writeFileAtomically(file, {1, 2});
    ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
    if (root) {
        ASSERT_EQ(::chmod(base.path().c_str(), 0755), 0);
        ASSERT_EQ(::chown(folder.c_str(), kNobody, kNobody), 0);
        ASSERT_EQ(::chown(file.c_str(), kNobody, kNobody), 0);
    }

    const ChildEnd end = inChild([&] {
        if (root && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) ::_exit(3);
        writeFileAtomically(file, {3});
    });

    EXPECT_EQ(end.error, file.string() + " ist schreibgeschützt");
    EXPECT_EQ(readFile(file), (Bytes{1, 2}));
    EXPECT_EQ(namesIn(folder), std::set<std::string>{"nur-lesen.png"});
}

// In a sticky folder that anyone may write, such as /tmp, a link is followed
// only when it is ours or the folder owner's, as the kernel follows links
// when opening files; another user could have planted it to make us replace
// a file of ours.
TEST(AtomicWrite, FollowsLinksInSharedStickyFoldersOnlyFromTrustedOwners) {
    if (::geteuid() != 0) GTEST_SKIP() << "links of other users need root to make";
    struct Case {
        const char* what;
        mode_t folderMode;
        uid_t folderOwner;
        uid_t linkOwner;
        bool followed;
    };
    const Case cases[] = {
        {"another user's link in a shared sticky folder", 01777, 0, kNobody, false},
        {"our own link there", 01777, 0, 0, true},
        {"the link of the folder's owner", 01777, kNobody, kNobody, true},
        {"a third user's link in a folder of another", 01777, kNobody, kStranger, false},
        {"another user's link, folder not sticky", 0777, 0, kNobody, true},
        {"another user's link, sticky folder not for all", 01770, 0, kNobody, true},
    };
    const std::string refused =
        " kann nicht geschrieben werden (ein symbolischer Link eines anderen Benutzers in einem "
        "Ordner, in den alle schreiben dürfen)";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TempDir base;
        const fs::path ours = base.path() / "root";
        const fs::path shared = base.path() / "tmp";
        fs::create_directory(ours);
        fs::create_directory(shared);
        const fs::path target = ours / "geheim.ini";
        writeFileAtomically(target, {1});
        ASSERT_EQ(::chmod(shared.c_str(), c.folderMode), 0);
        ASSERT_EQ(::chown(shared.c_str(), c.folderOwner, c.folderOwner), 0);
        const fs::path link = shared / "ausgabe.png";
        fs::create_symlink(target, link);
        ASSERT_EQ(::lchown(link.c_str(), c.linkOwner, c.linkOwner), 0);

        try {
            writeFileAtomically(link, {2});
            EXPECT_TRUE(c.followed) << "followed";
        } catch (const SaveError& e) {
            EXPECT_FALSE(c.followed) << e.what();
            EXPECT_EQ(e.what(), "Datei " + link.string() + refused);
        }
        EXPECT_EQ(readFile(target), Bytes{c.followed ? std::uint8_t{2} : std::uint8_t{1}});
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(namesIn(shared), std::set<std::string>{"ausgabe.png"});
        EXPECT_EQ(namesIn(ours), std::set<std::string>{"geheim.ini"});
    }

    // Every link on the way counts: ours, leading to a planted one.
    const TempDir base;
    const fs::path shared = base.path() / "tmp";
    fs::create_directory(shared);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    const fs::path target = base.path() / "geheim.ini";
    writeFileAtomically(target, {1});
    fs::create_symlink(target, shared / "fremd");
    ASSERT_EQ(::lchown((shared / "fremd").c_str(), kNobody, kNobody), 0);
    fs::create_symlink("fremd", shared / "eigen");
    EXPECT_THROW(writeFileAtomically(shared / "eigen", {2}), SaveError);
    EXPECT_EQ(readFile(target), Bytes{1});
}

}  // namespace
}  // namespace orlenta

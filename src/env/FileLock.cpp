/*
 * Takes an exclusive flock on a lock file beside the given file, trying again at short intervals
 * until the deadline. Because each holder deletes the lock file on release, a lock counts only if
 * the path still names the file that was locked.
 */
#include "env/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <thread>

#include "env/SettingsFile.h"

namespace orlenta::env {

namespace {

constexpr std::chrono::milliseconds kPoll{10};

// Inode numbers are unique only within one device, so both fields are needed.
bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

FileLock::FileLock(const QString& file, std::chrono::milliseconds wait)
    : path_((file + QStringLiteral(".lock")).toStdString()) {
    QDir().mkpath(QFileInfo(file).path());
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        const int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) return;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            // The holder before us may have removed the file we locked.
            struct stat locked {};
            struct stat named {};
            if (::fstat(fd, &locked) == 0 && ::lstat(path_.c_str(), &named) == 0 &&
                sameFile(locked, named)) {
                fd_ = fd;
                return;
            }
        }
        ::close(fd);
        // Checked after a try, so even a wait of zero makes one attempt.
        if (std::chrono::steady_clock::now() >= deadline) {
            throw SettingsStoreError(
                "Die Einstellungen in " + file.toStdString() +
                " können nicht gespeichert werden: ein anderes Programm schreibt sie gerade.");
        }
        std::this_thread::sleep_for(kPoll);
    }
}

// Unlinks while the lock is still held: after closing, another process could own the file at this
// path, and its lock file would be deleted.
FileLock::~FileLock() {
    if (fd_ < 0) return;
    ::unlink(path_.c_str());
    ::close(fd_);
}

}  // namespace orlenta::env

#pragma once

// A lock around one read-modify-write of a file that other programs or other
// copies of this one change too (the shared program list, the per-user
// store, the program INI file): flock on FILE.lock beside it, held for the
// object's life. The lock file goes again when the lock is released.
//
// Waits at most `wait`, then throws SettingsStoreError. A lock file that
// cannot be made (an unwritable folder) leaves the file unlocked: its write
// will fail and say so.

#include <QString>
#include <chrono>
#include <string>

namespace orlenta::env {

inline constexpr std::chrono::milliseconds kFileLockWait{5000};

class FileLock {
  public:
    explicit FileLock(const QString& file, std::chrono::milliseconds wait = kFileLockWait);
    ~FileLock();

    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool isLocked() const { return fd_ >= 0; }

  private:
    std::string path_;
    int fd_ = -1;
};

}  // namespace orlenta::env

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "codecs/IoPieces.h"
#include "codecs/Writers.h"

namespace orlenta {

namespace {

namespace fs = std::filesystem;

// The causes a user can act on in their words; the rest by number.
std::string reason(int error) {
    switch (error) {
        case ENOSPC:
        case EDQUOT:
            return "kein Platz mehr auf dem Datenträger";
        case EFBIG:
            return "die Datei wird zu groß";
        case EACCES:
        case EPERM:
            return "keine Berechtigung";
        case EROFS:
            return "der Datenträger ist schreibgeschützt";
        case EISDIR:
            return "dort steht ein Ordner";
        case ENOENT:
        case ENOTDIR:
            return "der Ordner fehlt";
        case EIO:
            return "Ein-/Ausgabefehler";
        default:
            return "Systemfehler " + std::to_string(error);
    }
}

std::string cannotCreate(const fs::path& file, int error) {
    return "Datei " + file.string() + " kann nicht erstellt werden (" + reason(error) + ")";
}

std::string cannotWrite(const fs::path& file, int error) {
    return "Datei " + file.string() + " kann nicht geschrieben werden (" + reason(error) + ")";
}

constexpr std::size_t kStemLength = 120;  // short enough for the longest file names
constexpr std::size_t kSuffixLength = 16;
constexpr std::string_view kTemporaryEnding = ".tmp";

// ".NAME.0123456789abcdef.tmp" beside NAME.
std::string temporaryPrefix(const fs::path& target) {
    return "." + target.filename().string().substr(0, kStemLength) + ".";
}

bool isTemporaryName(std::string_view name, std::string_view prefix) {
    if (name.size() != prefix.size() + kSuffixLength + kTemporaryEnding.size() ||
        !name.starts_with(prefix) || !name.ends_with(kTemporaryEnding))
        return false;
    const std::string_view suffix = name.substr(prefix.size(), kSuffixLength);
    return suffix.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Temporary files of earlier saves to this target that a killed or crashed
// writer left behind. A writer holds a lock on its temporary file until it
// is renamed, so those that can be locked belong to no running writer.
void removeLeftovers(const fs::path& folder, const fs::path& target) {
    const std::string prefix = temporaryPrefix(target);
    DIR* const listing = ::opendir(folder.c_str());
    if (listing == nullptr) return;
    std::vector<std::string> found;
    while (const dirent* entry = ::readdir(listing)) {
        if (isTemporaryName(entry->d_name, prefix)) found.emplace_back(entry->d_name);
    }
    ::closedir(listing);
    for (const std::string& name : found) {
        const fs::path path = folder / name;
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat locked {};
        struct stat named {};
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &locked) == 0 &&
            ::lstat(path.c_str(), &named) == 0 && sameFile(locked, named) &&
            S_ISREG(named.st_mode)) {
            ::unlink(path.c_str());
        }
        ::close(fd);
    }
}

std::string randomSuffix() {
    thread_local std::mt19937_64 engine{std::random_device{}()};
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(engine()));
    return text;
}

// Writing through a link replaces the file it points to, not the link.
fs::path resolveLink(const fs::path& file) {
    std::error_code error;
    if (!fs::is_symlink(fs::symlink_status(file, error))) return file;
    const fs::path target = fs::canonical(file, error);
    return error ? file : target;
}

// A new file beside the target, created exclusively under a name no one else
// uses and locked while it is written; removed again unless it was renamed
// over the target.
class TemporaryFile {
  public:
    TemporaryFile(const fs::path& target, const fs::path& shownName) : shownName_(shownName) {
        const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
        removeLeftovers(folder, target);
        const std::string prefix = temporaryPrefix(target);
        for (int attempt = 0; attempt < 100; ++attempt) {
            path_ = folder / (prefix + randomSuffix() + std::string(kTemporaryEnding));
            fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd_ < 0 && errno != EEXIST) break;
            if (fd_ >= 0 && lockedUnderItsName()) return;
            if (fd_ >= 0) ::close(fd_);
            fd_ = -1;
        }
        throw SaveError(cannotCreate(shownName_, errno), reason(errno));
    }

    ~TemporaryFile() {
        if (fd_ >= 0) ::close(fd_);
        if (!renamed_) ::unlink(path_.c_str());
        if (lockFd_ >= 0) ::close(lockFd_);
    }

    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // Large pieces go out as they are, many at a time.
    void write(const FileBytes& bytes) {
        bytes.forEachBatch([this](FileBytes::Batch batch) {
            std::vector<iovec> pieces;
            pieces.reserve(batch.size());
            for (const auto piece : batch) {
                pieces.push_back({const_cast<std::uint8_t*>(piece.data()), piece.size()});
            }
            codec::IoPieces pending(std::move(pieces));
            while (!pending.done()) {
                const ssize_t written = ::writev(fd_, pending.first(), pending.count());
                if (written < 0 && errno == EINTR) continue;
                if (written <= 0) fail(written < 0 ? errno : EIO);
                pending.advance(static_cast<std::size_t>(written));
            }
        });
    }

    // A replaced file keeps its permissions; a new one gets the usual ones.
    void takeModeOf(const fs::path& target) {
        struct stat existing {};
        if (::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
            ::fchmod(fd_, existing.st_mode & 07777);
        }
    }

    // Waits for the disk first where asked: then a crash leaves the old
    // file or the new one, never a file whose data had not arrived. The lock
    // outlives the closed file until the rename.
    void renameOver(const fs::path& target, bool waitForDisk) {
        if (waitForDisk && ::fsync(fd_) != 0) fail(errno);
        lockFd_ = ::dup(fd_);
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) fail(errno);
        if (::rename(path_.c_str(), target.c_str()) != 0) fail(errno);
        renamed_ = true;
    }

  private:
    [[noreturn]] void fail(int error) const {
        throw SaveError(cannotWrite(shownName_, error), reason(error));
    }

    // A clean-up that found the new file before its lock may have removed it.
    bool lockedUnderItsName() const {
        struct stat opened {};
        struct stat named {};
        return ::flock(fd_, LOCK_EX) == 0 && ::fstat(fd_, &opened) == 0 &&
               ::lstat(path_.c_str(), &named) == 0 && sameFile(opened, named);
    }

    fs::path shownName_;
    fs::path path_;
    int fd_ = -1;
    int lockFd_ = -1;
    bool renamed_ = false;
};

// So that the rename itself survives a power failure; a failure here
// changes nothing the user could act on.
void syncFolderOf(const fs::path& target) {
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

void writeFileAtomically(const fs::path& file, const FileBytes& bytes, WriteMode mode) {
    const fs::path target = resolveLink(file);
    std::error_code error;
    // Only an existing file has something to lose: a new one is not waited
    // for, so writing many new files runs at the speed of the page cache.
    const bool waitForDisk =
        mode == WriteMode::KeepOldSafe && fs::exists(fs::symlink_status(target, error));
    TemporaryFile temporary(target, file);
    temporary.write(bytes);
    temporary.takeModeOf(target);
    temporary.renameOver(target, waitForDisk);
    if (waitForDisk) syncFolderOf(target);
}

void writeFileAtomically(const fs::path& file, const std::vector<std::uint8_t>& bytes,
                         WriteMode mode) {
    FileBytes pieces;
    pieces.append(bytes);
    writeFileAtomically(file, pieces, mode);
}

}  // namespace orlenta

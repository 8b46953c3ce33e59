#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "codecs/IoPieces.h"
#include "codecs/SystemCause.h"
#include "codecs/Writers.h"

namespace orlenta {

namespace {

namespace fs = std::filesystem;

std::string cannotCreate(const fs::path& file, int error) {
    return "Datei " + file.string() + " kann nicht erstellt werden (" + systemCause(error) + ")";
}

std::string cannotWrite(const fs::path& file, int error) {
    return "Datei " + file.string() + " kann nicht geschrieben werden (" + systemCause(error) + ")";
}

constexpr std::size_t kStemLength = 120;  // short enough for the longest file names
constexpr std::size_t kSuffixLength = 16;
constexpr std::string_view kTemporaryEnding = ".tmp";

// ".NAME.0123456789abcdef.tmp" beside NAME.
std::string temporaryPrefix(const fs::path& target) {
    // Appended, not added: GCC 12 at -O3 warns falsely on "." + std::string&&.
    std::string prefix = ".";
    prefix += target.filename().string().substr(0, kStemLength);
    prefix += '.';
    return prefix;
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

fs::path folderOf(const fs::path& file) {
    return file.has_parent_path() ? file.parent_path() : fs::path(".");
}

constexpr int kMaxLinks = 40;  // the kernel's own limit
const std::string kForeignLink =
    "ein symbolischer Link eines anderen Benutzers in einem Ordner, in den alle schreiben dürfen";
const std::string kReadOnly = " ist schreibgeschützt";
const std::string kReadOnlyReason = "die Datei ist schreibgeschützt";

// The kernel's rule for links in sticky folders that anyone may write, such
// as /tmp (fs.protected_symlinks): another user may have planted the link,
// so it is followed only when it is ours or the folder owner's. The kernel
// applies it to opens; a rename over the file the link names would not ask.
bool mayFollow(const fs::path& link, const struct stat& linkStatus) {
    struct stat folder {};
    if (::stat(folderOf(link).c_str(), &folder) != 0) return false;
    const bool sharedSticky = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
    return !sharedSticky || linkStatus.st_uid == ::geteuid() || linkStatus.st_uid == folder.st_uid;
}

// Writing through a link replaces the file it points to, not the link; a
// link that leads nowhere (broken, or a loop) is replaced itself.
fs::path writeTarget(const fs::path& file) {
    fs::path path = file;
    for (int followed = 0; followed <= kMaxLinks; ++followed) {
        struct stat status {};
        if (::lstat(path.c_str(), &status) != 0) return followed == 0 ? path : file;
        if (!S_ISLNK(status.st_mode)) return path;
        if (!mayFollow(path, status)) {
            throw SaveError(
                "Datei " + file.string() + " kann nicht geschrieben werden (" + kForeignLink + ")",
                kForeignLink);
        }
        std::error_code error;
        const fs::path next = fs::read_symlink(path, error);
        if (error) return file;
        path = next.is_absolute() ? next : folderOf(path) / next;
    }
    return file;
}

// A rename replaces a file whatever its permissions; a file the user may not
// write (root may write any) is refused, as an editor would.
void refuseReadOnly(const fs::path& target, const fs::path& shownName) {
    struct stat status {};
    if (::lstat(target.c_str(), &status) != 0 || S_ISDIR(status.st_mode)) return;
    if (::access(target.c_str(), W_OK) != 0 && errno == EACCES) {
        throw SaveError(shownName.string() + kReadOnly, kReadOnlyReason);
    }
}

// The process's umask, which umask(2) would only give by changing it for
// every thread at once; /proc has it without the change.
mode_t currentUmask() {
    if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned mask = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, status) != nullptr)
            found = std::sscanf(line, "Umask: %o", &mask) == 1;
        std::fclose(status);
        if (found) return static_cast<mode_t>(mask);
    }
    // Without /proc only setting it tells; for that moment it is the
    // strictest, so that a file another thread makes meanwhile is private.
    static std::mutex changing;
    const std::lock_guard lock(changing);
    const mode_t mask = ::umask(077);
    ::umask(mask);
    return mask;
}

// A new file beside the target, created exclusively under a name no one else
// uses, readable by us alone and locked while it is written; removed again
// unless it was renamed over the target.
class TemporaryFile {
  public:
    TemporaryFile(const fs::path& target, const fs::path& shownName) : shownName_(shownName) {
        const fs::path folder = folderOf(target);
        removeLeftovers(folder, target);
        const std::string prefix = temporaryPrefix(target);
        for (int attempt = 0; attempt < 100; ++attempt) {
            path_ = folder / (prefix + randomSuffix() + std::string(kTemporaryEnding));
            fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (fd_ < 0 && errno != EEXIST) break;
            if (fd_ >= 0 && lockedUnderItsName()) return;
            if (fd_ >= 0) ::close(fd_);
            fd_ = -1;
        }
        throw SaveError(cannotCreate(shownName_, errno), systemCause(errno));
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

    // Only now, with every byte written, may the file be more than ours: a
    // replaced file's permissions, and its owner and group where we may give
    // them (root may; others keep a group they belong to), or the usual
    // permissions of a new file. A file system without permissions (FAT)
    // refuses the change, which is no reason to fail the save.
    void takeOwnerAndModeOf(const fs::path& target) {
        struct stat existing {};
        mode_t mode = 0666 & ~currentUmask();
        if (::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
            if ((existing.st_uid != ::geteuid() || existing.st_gid != ::getegid()) &&
                ::fchown(fd_, existing.st_uid, existing.st_gid) != 0) {
                [[maybe_unused]] const int ignored =
                    ::fchown(fd_, static_cast<uid_t>(-1), existing.st_gid);
            }
            // After the owner: a change of owner clears the set-user-ID bits.
            mode = existing.st_mode & 07777;
        }
        ::fchmod(fd_, mode);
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
        throw SaveError(cannotWrite(shownName_, error), systemCause(error));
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
    const int fd = ::open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

void writeFileAtomically(const fs::path& file, const FileBytes& bytes, WriteMode mode) {
    const fs::path target = writeTarget(file);
    refuseReadOnly(target, file);
    std::error_code error;
    // Only an existing file has something to lose: a new one is not waited
    // for, so writing many new files runs at the speed of the page cache.
    const bool waitForDisk =
        mode == WriteMode::KeepOldSafe && fs::exists(fs::symlink_status(target, error));
    TemporaryFile temporary(target, file);
    temporary.write(bytes);
    temporary.takeOwnerAndModeOf(target);
    temporary.renameOver(target, waitForDisk);
    if (waitForDisk) syncFolderOf(target);
}

void failWritesPastTheSizeLimit() {
    ::signal(SIGXFSZ, SIG_IGN);
}

void writeFileAtomically(const fs::path& file, const std::vector<std::uint8_t>& bytes,
                         WriteMode mode) {
    FileBytes pieces;
    pieces.append(bytes);
    writeFileAtomically(file, pieces, mode);
}

}  // namespace orlenta

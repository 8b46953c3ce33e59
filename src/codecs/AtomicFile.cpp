#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>
#include <string>
#include <system_error>

#include "codecs/IoPieces.h"
#include "codecs/Writers.h"

namespace orlenta {

namespace {

namespace fs = std::filesystem;

std::string cannotCreate(const fs::path& file, int error) {
    return "Datei " + file.string() + " kann nicht erstellt werden (" +
           std::generic_category().message(error) + ")";
}

std::string cannotWrite(const fs::path& file, int error) {
    return "Datei " + file.string() + " kann nicht geschrieben werden (" +
           std::generic_category().message(error) + ")";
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
// uses; removed again unless it was renamed over the target.
class TemporaryFile {
  public:
    TemporaryFile(const fs::path& target, const fs::path& shownName) : shownName_(shownName) {
        const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
        // Short enough for the longest file names the system allows.
        const std::string stem = target.filename().string().substr(0, 120);
        for (int attempt = 0; attempt < 100; ++attempt) {
            path_ = folder / ("." + stem + "." + randomSuffix() + ".tmp");
            fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd_ >= 0) return;
            if (errno != EEXIST) break;
        }
        throw SaveError(cannotCreate(shownName_, errno));
    }

    ~TemporaryFile() {
        if (fd_ >= 0) ::close(fd_);
        if (!renamed_) ::unlink(path_.c_str());
    }

    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // Large pieces go out as they are, many at a time.
    void write(const FileBytes& bytes) {
        std::vector<iovec> pieces;
        pieces.reserve(bytes.pieces().size());
        for (const auto piece : bytes.pieces()) {
            pieces.push_back({const_cast<std::uint8_t*>(piece.data()), piece.size()});
        }
        codec::IoPieces pending(std::move(pieces));
        while (!pending.done()) {
            const ssize_t written = ::writev(fd_, pending.first(), pending.count());
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0) fail(written < 0 ? errno : EIO);
            pending.advance(static_cast<std::size_t>(written));
        }
    }

    // A replaced file keeps its permissions; a new one gets the usual ones.
    void takeModeOf(const fs::path& target) {
        struct stat existing {};
        if (::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
            ::fchmod(fd_, existing.st_mode & 07777);
        }
    }

    // Waits for the disk first where asked: then a crash leaves the old
    // file or the new one, never a file whose data had not arrived.
    void renameOver(const fs::path& target, bool waitForDisk) {
        if (waitForDisk && ::fsync(fd_) != 0) fail(errno);
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) fail(errno);
        if (::rename(path_.c_str(), target.c_str()) != 0) fail(errno);
        renamed_ = true;
    }

  private:
    [[noreturn]] void fail(int error) const { throw SaveError(cannotWrite(shownName_, error)); }

    fs::path shownName_;
    fs::path path_;
    int fd_ = -1;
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

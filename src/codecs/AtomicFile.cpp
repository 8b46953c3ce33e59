#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>
#include <string>
#include <system_error>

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

    void write(const std::vector<std::uint8_t>& bytes) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t written = ::write(fd_, bytes.data() + done, bytes.size() - done);
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0) fail(written < 0 ? errno : EIO);
            done += static_cast<std::size_t>(written);
        }
    }

    // A replaced file keeps its permissions; a new one gets the usual ones.
    void takeModeOf(const fs::path& target) {
        struct stat existing {};
        if (::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
            ::fchmod(fd_, existing.st_mode & 07777);
        }
    }

    void renameOver(const fs::path& target) {
        if (::fsync(fd_) != 0) fail(errno);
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

void writeFileAtomically(const fs::path& file, const std::vector<std::uint8_t>& bytes) {
    const fs::path target = resolveLink(file);
    TemporaryFile temporary(target, file);
    temporary.write(bytes);
    temporary.takeModeOf(target);
    temporary.renameOver(target);
    syncFolderOf(target);
}

}  // namespace orlenta

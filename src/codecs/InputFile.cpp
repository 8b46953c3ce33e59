/*
 * Opens a plain file, measures it once and serves reads at given offsets from a descriptor held
 * until destruction. The single-buffer and whole-file reads both end in the one preadv loop, which
 * uses no shared file position, so reads may come in any order.
 */
#include "codecs/InputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "codecs/CodecSupport.h"
#include "codecs/IoPieces.h"
#include "codecs/Readers.h"

namespace orlenta::codec {

InputFile::InputFile(const std::filesystem::path& file) : name_(file.string()) {
    // Non-blocking, so that a pipe without a writer cannot hang the open;
    // only plain files are read, a directory, pipe or device would fail or never end.
    fd_ = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd_ < 0) throw LoadError("Die Datei kann nicht geöffnet werden: " + name_);
    struct stat status {};
    // The destructor does not run when a constructor throws, so each failing check from here on
    // closes the descriptor itself.
    if (::fstat(fd_, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd_);
        throw LoadError("Keine lesbare Datei: " + name_);
    }
    size_ = static_cast<std::uint64_t>(status.st_size);
    const char* problem = size_ == 0             ? "Die Datei ist leer: "
                          : size_ > kMaxFileSize ? "Die Datei ist zu groß: "
                                                 : nullptr;
    if (problem != nullptr) {
        ::close(fd_);
        throw LoadError(problem + name_);
    }
}

InputFile::~InputFile() {
    ::close(fd_);
}

void InputFile::failed() const {
    throw LoadError("Die Datei kann nicht gelesen werden: " + name_);
}

void InputFile::readAt(std::uint64_t offset, std::span<std::uint8_t> bytes) const {
    const iovec piece{bytes.data(), bytes.size()};
    readAt(offset, std::span(&piece, 1));
}

void InputFile::readAt(std::uint64_t offset, std::span<const iovec> pieces) const {
    IoPieces pending({pieces.begin(), pieces.end()});
    while (!pending.done()) {
        const ssize_t got =
            ::preadv(fd_, pending.first(), pending.count(), static_cast<off_t>(offset));
        // An interrupted call read nothing, so offset and pieces still fit and the same call is
        // repeated.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) failed();
        if (got == 0) throwTruncated();  // the file shrank since it was measured
        // Offset and pieces must move together. With pieces of 100 and 50 bytes and 120 read, the
        // offset grows by 120 and the last 30 bytes of the second piece remain.
        offset += static_cast<std::uint64_t>(got);
        pending.advance(static_cast<std::size_t>(got));
    }
}

std::vector<std::uint8_t> InputFile::readAll() const {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size_));
    readAt(0, bytes);
    return bytes;
}

}  // namespace orlenta::codec

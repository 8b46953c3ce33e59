#pragma once

// A picture file open for reading, read in place: the bytes go straight into
// the buffers that keep them, many pieces per call.

#include <sys/uio.h>

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace orlenta::codec {

class InputFile {
  public:
    // Throws LoadError unless the file is a plain file that can be opened, is
    // not empty and not larger than kMaxFileSize.
    explicit InputFile(const std::filesystem::path& file);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    std::uint64_t size() const noexcept { return size_; }

    // Fill the bytes, or the pieces in order, from offset on; LoadError when
    // the file ends first.
    void readAt(std::uint64_t offset, std::span<std::uint8_t> bytes) const;
    void readAt(std::uint64_t offset, std::span<const iovec> pieces) const;
    std::vector<std::uint8_t> readAll() const;

  private:
    [[noreturn]] void failed() const;

    std::string name_;
    int fd_ = -1;
    std::uint64_t size_ = 0;
};

}  // namespace orlenta::codec

#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>

namespace orlenta {

// Tells whether a file is still the one read before: a replacement has
// another inode, a change in place another size or modification time.
struct FileStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = -1;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;

    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// A stamp no file has when the file cannot be examined.
inline FileStamp fileStamp(const std::filesystem::path& file) {
    struct stat facts {};
    if (::stat(file.c_str(), &facts) != 0) return {};
    return {static_cast<std::uint64_t>(facts.st_dev), static_cast<std::uint64_t>(facts.st_ino),
            static_cast<std::int64_t>(facts.st_size),
            static_cast<std::int64_t>(facts.st_mtim.tv_sec),
            static_cast<std::int64_t>(facts.st_mtim.tv_nsec)};
}

}  // namespace orlenta

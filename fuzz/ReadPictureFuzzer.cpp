// Picture files as the program opens them from disk. Each input is written
// to one file in a folder in memory that carries every extension (hard
// links), and read under each. Bitmap and binary PGM files are read in place
// from the file, so their result must be the in-memory decoder's; the bytes
// kept as a bitmap's source must give back the file, and no other format
// keeps them.

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "codecs/Readers.h"
#include "codecs/Writers.h"

namespace {

namespace fs = std::filesystem;

const char* const kExtensions[] = {"bmp", "ico", "jpg", "gif", "png", "tif", "pgm", "fits"};

// /dev/shm keeps the files in memory; the folder goes when the process ends normally.
struct InputFolder {
    InputFolder() {
        const char* shm = "/dev/shm";
        folder = fs::path(fs::is_directory(shm) ? shm : fs::temp_directory_path()) /
                 ("orlenta-fuzz-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        const fs::path first = file(kExtensions[0]);
        ::close(::open(first.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
        for (const char* extension : kExtensions) {
            if (file(extension) != first) fs::create_hard_link(first, file(extension));
        }
    }
    ~InputFolder() {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    fs::path file(const char* extension) const { return folder / (std::string("in.") + extension); }

    void write(std::span<const std::uint8_t> bytes) const {
        const int fd = ::open(file(kExtensions[0]).c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (fd < 0) std::abort();
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (written <= 0) std::abort();
            done += static_cast<std::size_t>(written);
        }
        ::close(fd);
    }

    fs::path folder;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const InputFolder input;
    const std::span<const std::uint8_t> bytes(data, size);
    input.write(bytes);
    for (const char* extension : kExtensions) {
        const std::string_view name = extension;
        const auto decoded = [&] {
            return name == "bmp" ? orlenta::decodeBmp(bytes) : orlenta::decodePgm(bytes);
        };
        const bool readInPlace = name == "bmp" || name == "pgm";
        try {
            const orlenta::Picture picture = orlenta::readPicture(input.file(extension));
            if (picture.bitmap.isEmpty()) __builtin_trap();
            // Only a bitmap file keeps its bytes.
            if (picture.source.has_value() != (name == "bmp")) __builtin_trap();
            if (name == "bmp" && orlenta::sourceFileBytes(picture).joined() !=
                                     std::vector<std::uint8_t>(bytes.begin(), bytes.end()))
                __builtin_trap();
            if (readInPlace) {
                const orlenta::Picture expected = decoded();
                if (!(expected.bitmap == picture.bitmap) ||
                    expected.bitsPerPixel != picture.bitsPerPixel)
                    __builtin_trap();
            }
        } catch (const orlenta::LoadError&) {
            // The file reader refuses what the decoder refuses, and no more.
            if (!readInPlace || size == 0) continue;
            bool decoderRefuses = false;
            try {
                decoded();
            } catch (const orlenta::LoadError&) {
                decoderRefuses = true;
            }
            if (!decoderRefuses) __builtin_trap();
        }
    }
    return 0;
}

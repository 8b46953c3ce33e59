#pragma once

// What the TIFF reader and writer share: libtiff on bytes in memory, its
// messages kept for our exceptions instead of going to stderr.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include <tiffio.h>

#include "image/Bitmap.h"

namespace orlenta::codec {

// libtiff's largest single allocation: a whole uncompressed picture in one strip.
inline constexpr tmsize_t kMaxTiffAllocation = tmsize_t{4} * kMaxPixelCount;

struct TiffCloser {
    void operator()(TIFF* tif) const noexcept { TIFFClose(tif); }
};
using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

// The first error libtiff reported, for the exception.
struct TiffMessage {
    char text[256] = {};
};

// A file in memory: read from data, or written to bytes (growing, and read
// back as libtiff does while it writes).
struct TiffMemory {
    std::span<const std::uint8_t> data;
    std::vector<std::uint8_t>* written = nullptr;
    std::uint64_t position = 0;
    TiffMessage message;
};

// Opens memory for reading ("r") or writing ("w"); null with the message set
// on failure.
TiffHandle openTiffMemory(TiffMemory& memory, const char* mode);

}  // namespace orlenta::codec

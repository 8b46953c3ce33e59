#pragma once

// Writing pictures to files. Every writer writes to a temporary file beside
// the target and renames it over the target, so a failed write keeps the old
// file; failures are SaveError.

#include <cstdint>
#include <filesystem>
#include <vector>

#include "codecs/Picture.h"
#include "image/Errors.h"

namespace orlenta {

class SaveError : public UserError {
public:
    using UserError::UserError;
};

// A Windows bitmap of 24 bits per pixel (bottom-up, rows padded to 4 bytes).
std::vector<std::uint8_t> encodeBmp24(const Bitmap& bitmap);

// A Windows bitmap in the bitmap's own pixel format (Indexed8 with its colour table).
std::vector<std::uint8_t> encodeBmp(const Bitmap& bitmap);

// Writes bytes to file through a temporary file beside it.
void writeFileAtomically(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes);

}  // namespace orlenta

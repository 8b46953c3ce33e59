#pragma once

// Reading a picture from a file. The reader is chosen by the extension,
// without regard to case; every failure is a LoadError.

#include <cstdint>
#include <filesystem>
#include <span>

#include "codecs/Picture.h"
#include "image/Errors.h"

namespace orlenta {

// Why a file could not be read; the text is for a log, not for the user, who
// sees "NAME kann nicht geladen werden !".
class LoadError : public UserError {
public:
    using UserError::UserError;
};

// Throws LoadError for a missing reader, unreadable or damaged data, or a
// picture of more than kMaxPixelCount pixels.
Picture readPicture(const std::filesystem::path& file);

// Decoders over bytes in memory (for tests and fuzzing); each throws LoadError.
Picture decodeBmp(std::span<const std::uint8_t> data);
Picture decodeIco(std::span<const std::uint8_t> data);
Picture decodeJpeg(std::span<const std::uint8_t> data);
Picture decodeGif(std::span<const std::uint8_t> data);
Picture decodePng(std::span<const std::uint8_t> data);
Picture decodeTiff(std::span<const std::uint8_t> data);

}  // namespace orlenta

#pragma once

// Reading a picture from a file. The reader is chosen by the extension,
// without regard to case; every failure is a LoadError.
//
// Limits, decided once for every reader: a picture must have a positive width
// and height and at most kMaxPixelCount pixels, checked before any pixel
// memory is taken; files larger than kMaxFileSize are refused unread.
// Truncated data is an error, never a half picture; so is every warning of
// libjpeg, a JPEG of less than one bit for each 8 x 8 block of the size it
// claims, and a progressive JPEG of more than 500 scans.

#include <cstdint>
#include <filesystem>
#include <optional>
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

// Room for an uncompressed picture of kMaxPixelCount pixels at 64 bits each.
inline constexpr std::uintmax_t kMaxFileSize = std::uintmax_t{8} * kMaxPixelCount + 65536;

// The format read for a file name's extension (bmp, jpg, jpeg, gif, png, tif,
// tiff, ico, pgm, fits, fit, fts, in any case); none for every other
// extension, emf and wmf included.
std::optional<FileFormat> readerFor(const std::filesystem::path& file);

// Throws LoadError for a missing reader, unreadable or damaged data, or a
// picture of more than kMaxPixelCount pixels. The picture of a bitmap file
// keeps the file's bytes as its source; no other needs them.
Picture readPicture(const std::filesystem::path& file);

// Decoders over bytes in memory (for tests and fuzzing); each throws LoadError.
// The pictures they return have no source.
Picture decodeBmp(std::span<const std::uint8_t> data);
Picture decodeIco(std::span<const std::uint8_t> data);
Picture decodeJpeg(std::span<const std::uint8_t> data);
Picture decodeGif(std::span<const std::uint8_t> data);
Picture decodePng(std::span<const std::uint8_t> data);
Picture decodeTiff(std::span<const std::uint8_t> data);
Picture decodePgm(std::span<const std::uint8_t> data);
Picture decodeFits(std::span<const std::uint8_t> data);

// The decoder for a format.
Picture decodePicture(FileFormat format, std::span<const std::uint8_t> data);

}  // namespace orlenta

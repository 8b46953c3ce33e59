#pragma once

// What the readers and writers share; not part of the codecs' interface.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "image/Bitmap.h"

namespace orlenta::codec {

// Throws LoadError unless both sides are positive and the picture stays
// within kMaxPixelCount. Call it before taking any pixel memory.
void checkPictureSize(std::int64_t width, std::int64_t height);

// Entry i is the gray i * 255 / (levels - 1).
std::vector<Colour> grayColourTable(int levels = 256);

// The picture as 8-bit gray levels (Indexed8 over grayColourTable(), so each
// index is its gray) when every pixel of it is gray; none when some pixel
// has a colour. An Indexed8 bitmap with that table already comes back as a
// copy that shares its pixels.
std::optional<Bitmap> grayLevels(const Bitmap& bitmap);

// For output callbacks of C libraries, which must not see an exception.
bool appendBytes(std::vector<std::uint8_t>& out, const void* data, std::size_t size) noexcept;

// Little-endian fields of a file in memory; reading past its end is a
// LoadError for truncated data.
std::uint8_t readU8(std::span<const std::uint8_t> data, std::size_t at);
std::uint16_t readU16(std::span<const std::uint8_t> data, std::size_t at);
std::uint32_t readU32(std::span<const std::uint8_t> data, std::size_t at);
std::int32_t readI32(std::span<const std::uint8_t> data, std::size_t at);

// The bytes [at, at + size) of data, or LoadError when they run past its end.
std::span<const std::uint8_t> bytesAt(std::span<const std::uint8_t> data, std::size_t at,
                                      std::size_t size);

[[noreturn]] void throwTruncated();

// A bitmap as Bgr24, converted only when it is not one already.
class Bgr24Pixels {
  public:
    explicit Bgr24Pixels(const Bitmap& bitmap)
        : converted_(bitmap.format() == PixelFormat::Bgr24 ? Bitmap() : bitmap.toBgr24()),
          bitmap_(bitmap.format() == PixelFormat::Bgr24 ? bitmap : converted_) {}
    Bgr24Pixels(const Bgr24Pixels&) = delete;
    Bgr24Pixels& operator=(const Bgr24Pixels&) = delete;

    const Bitmap& bitmap() const noexcept { return bitmap_; }

  private:
    Bitmap converted_;
    const Bitmap& bitmap_;
};

}  // namespace orlenta::codec

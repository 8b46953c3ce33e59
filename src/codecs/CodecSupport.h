#pragma once

// What the readers and writers share; not part of the codecs' interface.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "image/Bitmap.h"
#include "image/GrayFrames.h"

namespace orlenta::codec {

// Throws LoadError unless both sides are positive and the picture stays
// within kMaxPixelCount; then tells this thread's PictureGate, which may
// wait for memory. Call it before taking any pixel memory.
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

// A bitmap as the 8-bit writers take it: Bgr24 as it is, a gray frame as
// Gray8 of white level 255 (its 8-bit reduction, which a Gray8 frame of that
// level is already), Indexed8 as Bgr24; converted only where needed.
class EightBitPixels {
  public:
    explicit EightBitPixels(const Bitmap& bitmap)
        : converted_(needsNoConversion(bitmap) ? Bitmap()
                     : bitmap.isGray()         ? reducedToEightBits(bitmap)
                                               : bitmap.toBgr24()),
          bitmap_(needsNoConversion(bitmap) ? bitmap : converted_) {}
    EightBitPixels(const EightBitPixels&) = delete;
    EightBitPixels& operator=(const EightBitPixels&) = delete;

    // Bgr24, or Gray8 of white level 255.
    const Bitmap& bitmap() const noexcept { return bitmap_; }

  private:
    static bool needsNoConversion(const Bitmap& bitmap) {
        return bitmap.format() == PixelFormat::Bgr24 ||
               (bitmap.format() == PixelFormat::Gray8 && bitmap.whiteLevel() == kEightBitWhite);
    }

    Bitmap converted_;
    const Bitmap& bitmap_;
};

}  // namespace orlenta::codec

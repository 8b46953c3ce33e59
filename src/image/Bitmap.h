#pragma once

// The bitmap every repair works on, and the pixel rules all of them keep.
//
// Pixel colour: a 32-bit value 0x00BBGGRR (red in the low byte).
//
// Reading the colour at (x, y):
//   inside the bitmap   the pixel's colour, top byte 0;
//   outside it          0xFFFFFFFF (kOutsideColour).
//
// Writing a colour c at (x, y):
//   outside             nothing happens, no error;
//   top byte of c 0     the pixel takes red, green, blue from c;
//   top bit of c set    c names a system colour by its low byte (systemColour());
//                       an index without one gives black, so writing the outside
//                       read 0xFFFFFFFF gives black.
//
// Gray value: the red byte of the colour read; 255 outside the bitmap.
// Gray colour of a value v: v * 0x010101 (Graufarbe).
//
// Operations may work on raw rows for speed, but must give exactly the values
// these rules give, borders included.
//
// Copies of a bitmap share its pixels until one of them is written to.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "image/PixelBuffer.h"

namespace orlenta {

using Colour = std::uint32_t;

inline constexpr Colour kOutsideColour = 0xFFFFFFFFu;
inline constexpr std::uint8_t kOutsideGray = 255;

// Larger pictures are refused before any pixel memory is taken.
inline constexpr std::int64_t kMaxPixelCount = std::int64_t{1} << 28;

constexpr Colour Graufarbe(std::uint8_t v) {
    return Colour{v} * 0x010101u;
}

constexpr Colour rgbColour(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return Colour{r} | (Colour{g} << 8) | (Colour{b} << 16);
}
constexpr std::uint8_t redOf(Colour c) {
    return static_cast<std::uint8_t>(c);
}
constexpr std::uint8_t greenOf(Colour c) {
    return static_cast<std::uint8_t>(c >> 8);
}
constexpr std::uint8_t blueOf(Colour c) {
    return static_cast<std::uint8_t>(c >> 16);
}

// The colour a written value stands for: itself when its top byte is 0, the
// classic default system colour of its low byte when the top bit is set, else black.
Colour resolveColour(Colour c) noexcept;

enum class PixelFormat : std::uint8_t {
    Bgr24,     // 3 bytes per pixel: blue, green, red
    Indexed8,  // 1 byte per pixel, an index into the colour table
};

class Bitmap {
  public:
    Bitmap() = default;
    // All bytes zero: black for Bgr24, index 0 for Indexed8.
    // Throws ImageTooLarge beyond kMaxPixelCount, std::invalid_argument for negative sizes.
    Bitmap(int width, int height, PixelFormat format = PixelFormat::Bgr24);
    // The same, but the bytes are left unset: only for a result whose every
    // byte the caller writes before anything reads it.
    static Bitmap forOverwrite(int width, int height, PixelFormat format = PixelFormat::Bgr24);

    int width() const noexcept { return width_; }
    int height() const noexcept { return height_; }
    bool isEmpty() const noexcept { return width_ == 0 || height_ == 0; }
    PixelFormat format() const noexcept { return format_; }
    int bytesPerPixel() const noexcept { return format_ == PixelFormat::Bgr24 ? 3 : 1; }
    // Rows are packed: no padding between them.
    std::size_t stride() const noexcept {
        return static_cast<std::size_t>(width_) * static_cast<std::size_t>(bytesPerPixel());
    }

    std::uint8_t* row(int y) { return data_.data() + static_cast<std::size_t>(y) * stride(); }
    const std::uint8_t* row(int y) const noexcept {
        return data_.data() + static_cast<std::size_t>(y) * stride();
    }
    std::span<std::uint8_t> bytes() { return data_.span(); }
    std::span<const std::uint8_t> bytes() const noexcept { return data_.span(); }

    // Indexed8 only: up to 256 colours (0x00BBGGRR). Indices past the end read as black.
    const std::vector<Colour>& colourTable() const noexcept { return colourTable_; }
    void setColourTable(std::vector<Colour> table);

    bool contains(int x, int y) const noexcept {
        return x >= 0 && y >= 0 && x < width_ && y < height_;
    }

    Colour pixel(int x, int y) const noexcept;
    // Indexed8 takes the nearest entry of its colour table.
    void setPixel(int x, int y, Colour c);
    std::uint8_t gray(int x, int y) const noexcept {
        return contains(x, y) ? redOf(pixel(x, y)) : kOutsideGray;
    }

    // The same picture with 24 bits per pixel ("set to 24 bits per pixel");
    // a Bgr24 bitmap gives a copy that shares its pixels.
    Bitmap toBgr24() const;

    // Copies share their pixels until one of them is written to (see
    // PixelBuffer); a clone has pixels of its own at once.
    Bitmap clone() const;
    bool sharesPixelsWith(const Bitmap& other) const noexcept {
        return data_.sharesWith(other.data_);
    }

    friend bool operator==(const Bitmap&, const Bitmap&) = default;

  private:
    Bitmap(int width, int height, PixelFormat format, PixelBuffer::Start start);

    int width_ = 0;
    int height_ = 0;
    PixelFormat format_ = PixelFormat::Bgr24;
    PixelBuffer data_;
    std::vector<Colour> colourTable_;
};

// Index of the entry of table nearest to c (squared distance in RGB; first wins on ties).
std::uint8_t nearestIndex(const std::vector<Colour>& table, Colour c) noexcept;

}  // namespace orlenta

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
// Gray frames (Gray8, Gray16) hold one sample a pixel, 0 .. whiteLevel().
// Their gray value is the sample itself, and outside the frame it is the
// white level, which takes the place of 255. As a colour a sample reads as
// the gray colour of its 8-bit reduction round(v * 255 / whiteLevel), so a
// Gray8 frame of white level 255 reads exactly like the 24-bit bitmap with
// red = green = blue. A gray frame holds no colour: writing one that is not
// a gray is an error; convert the frame to Bgr24 first.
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
    Gray8,     // 1 byte per pixel, a sample 0 .. white level (at most 255)
    Gray16,    // 2 bytes per pixel in the machine's order, a sample 0 .. white level
};

inline constexpr int kEightBitWhite = 255;
inline constexpr int kMaxWhiteLevel = 65535;

// round(v * 255 / whiteLevel), halves up: a sample's 8-bit reduction.
constexpr std::uint8_t eightBitGray(int v, int whiteLevel) {
    return static_cast<std::uint8_t>((2 * 255 * v + whiteLevel) / (2 * whiteLevel));
}

// The sample of white level whiteLevel nearest to the 8-bit gray v.
constexpr int sampleOfEightBit(int v, int whiteLevel) {
    return (2 * whiteLevel * v + 255) / (2 * 255);
}

class Bitmap {
  public:
    Bitmap() = default;
    // All bytes zero: black for Bgr24, index 0 for Indexed8.
    // Throws ImageTooLarge beyond kMaxPixelCount, std::invalid_argument for negative sizes.
    // A Gray16 frame starts with white level 65535, every other with 255.
    Bitmap(int width, int height, PixelFormat format = PixelFormat::Bgr24);
    // The same, but the bytes are left unset: only for a result whose every
    // byte the caller writes before anything reads it.
    static Bitmap forOverwrite(int width, int height, PixelFormat format = PixelFormat::Bgr24);
    // A frame of the model's size, format, white level and colour table,
    // its bytes left unset as with forOverwrite.
    static Bitmap likeForOverwrite(const Bitmap& model);

    int width() const noexcept { return width_; }
    int height() const noexcept { return height_; }
    bool isEmpty() const noexcept { return width_ == 0 || height_ == 0; }
    PixelFormat format() const noexcept { return format_; }
    bool isGray() const noexcept {
        return format_ == PixelFormat::Gray8 || format_ == PixelFormat::Gray16;
    }
    // 255 for every format but the gray frames, whose samples run up to it.
    int whiteLevel() const noexcept { return whiteLevel_; }
    // Gray frames only: 1 .. 255 for Gray8, 1 .. 65535 for Gray16.
    // Throws std::invalid_argument otherwise.
    void setWhiteLevel(int whiteLevel);
    int bytesPerPixel() const noexcept {
        switch (format_) {
            case PixelFormat::Bgr24:
                return 3;
            case PixelFormat::Gray16:
                return 2;
            default:
                return 1;
        }
    }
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

    // The samples of row y of a gray frame: std::uint8_t for Gray8,
    // std::uint16_t for Gray16.
    template <typename Sample>
    Sample* samples(int y) {
        return reinterpret_cast<Sample*>(row(y));
    }
    template <typename Sample>
    const Sample* samples(int y) const noexcept {
        return reinterpret_cast<const Sample*>(row(y));
    }

    // Indexed8 only: up to 256 colours (0x00BBGGRR). Indices past the end read as black.
    const std::vector<Colour>& colourTable() const noexcept { return colourTable_; }
    void setColourTable(std::vector<Colour> table);

    bool contains(int x, int y) const noexcept {
        return x >= 0 && y >= 0 && x < width_ && y < height_;
    }

    Colour pixel(int x, int y) const noexcept;
    // Indexed8 takes the nearest entry of its colour table; a gray frame
    // takes the sample of a gray colour and throws std::logic_error for any other.
    void setPixel(int x, int y, Colour c);
    // The sample of a gray frame, else the red byte; the white level outside.
    int gray(int x, int y) const noexcept;
    // Writes the gray value v (0 .. white level): the sample of a gray
    // frame, else the gray colour of v. Outside nothing happens.
    void setGray(int x, int y, int v);

    // The same picture with 24 bits per pixel ("set to 24 bits per pixel");
    // a Bgr24 bitmap gives a copy that shares its pixels, a gray frame its
    // 8-bit reduction in every channel.
    Bitmap toBgr24() const;

    // The same bytes read in another format of as many bytes a pixel
    // (Indexed8 and Gray8), sharing them; the colour table goes, and the
    // white level is the new format's first one.
    Bitmap withFormat(PixelFormat format) const;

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
    int whiteLevel_ = kEightBitWhite;
    PixelBuffer data_;
    std::vector<Colour> colourTable_;
};

// Index of the entry of table nearest to c (squared distance in RGB; first wins on ties).
std::uint8_t nearestIndex(const std::vector<Colour>& table, Colour c) noexcept;

}  // namespace orlenta

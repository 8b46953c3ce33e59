/*
 * Keeps pictures in four pixel layouts and translates between their stored bytes and 0x00BBGGRR
 * colours. The public constructor and the factories go through one private constructor, which
 * checks the size and takes the memory. Single pixels are read and written by a switch on the
 * format, with the white level or the colour table giving the stored number its meaning. Whole
 * pictures are converted through a lookup table instead, which costs one load and one store a
 * pixel.
 */
#include "image/Bitmap.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "image/Errors.h"

namespace orlenta {

namespace {

// The classic default scheme; indices without a colour of their own are black.
constexpr std::array<Colour, 31> kSystemColours = {
    rgbColour(212, 208, 200),  // 0 scroll bar
    rgbColour(58, 110, 165),   // 1 desktop
    rgbColour(10, 36, 106),    // 2 active caption
    rgbColour(128, 128, 128),  // 3 inactive caption
    rgbColour(212, 208, 200),  // 4 menu
    rgbColour(255, 255, 255),  // 5 window
    rgbColour(0, 0, 0),        // 6 window frame
    rgbColour(0, 0, 0),        // 7 menu text
    rgbColour(0, 0, 0),        // 8 window text
    rgbColour(255, 255, 255),  // 9 caption text
    rgbColour(212, 208, 200),  // 10 active border
    rgbColour(212, 208, 200),  // 11 inactive border
    rgbColour(128, 128, 128),  // 12 application workspace
    rgbColour(10, 36, 106),    // 13 highlight
    rgbColour(255, 255, 255),  // 14 highlight text
    rgbColour(212, 208, 200),  // 15 button face
    rgbColour(128, 128, 128),  // 16 button shadow
    rgbColour(128, 128, 128),  // 17 gray text
    rgbColour(0, 0, 0),        // 18 button text
    rgbColour(212, 208, 200),  // 19 inactive caption text
    rgbColour(255, 255, 255),  // 20 button highlight
    rgbColour(64, 64, 64),     // 21 3D dark shadow
    rgbColour(212, 208, 200),  // 22 3D light
    rgbColour(0, 0, 0),        // 23 info text
    rgbColour(255, 255, 225),  // 24 info background
    rgbColour(0, 0, 0),        // 25 (none)
    rgbColour(0, 0, 128),      // 26 hot light
    rgbColour(166, 202, 240),  // 27 gradient active caption
    rgbColour(192, 192, 192),  // 28 gradient inactive caption
    rgbColour(10, 36, 106),    // 29 menu highlight
    rgbColour(212, 208, 200),  // 30 menu bar
};

}  // namespace

Colour resolveColour(Colour c) noexcept {
    if ((c & 0xFF000000u) == 0) return c;
    if ((c & 0x80000000u) == 0) return c & 0x00FFFFFFu;
    // Only the low byte selects the system colour: 0x80000005 has index 5 and gives white.
    const std::size_t index = c & 0xFFu;
    return index < kSystemColours.size() ? kSystemColours[index] : Colour{0};
}

Bitmap::Bitmap(int width, int height, PixelFormat format)
    : Bitmap(width, height, format, PixelBuffer::Start::Zeroed) {}

Bitmap Bitmap::forOverwrite(int width, int height, PixelFormat format) {
    return Bitmap(width, height, format, PixelBuffer::Start::ForOverwrite);
}

Bitmap Bitmap::likeForOverwrite(const Bitmap& model) {
    Bitmap frame = forOverwrite(model.width_, model.height_, model.format_);
    // Set directly rather than through the setters, because the model's values have already passed
    // those checks.
    frame.whiteLevel_ = model.whiteLevel_;
    frame.colourTable_ = model.colourTable_;
    return frame;
}

// The format must be set before the body runs, since stride() derives the byte count from it.
Bitmap::Bitmap(int width, int height, PixelFormat format, PixelBuffer::Start start)
    : width_(width),
      height_(height),
      format_(format),
      whiteLevel_(format == PixelFormat::Gray16 ? kMaxWhiteLevel : kEightBitWhite) {
    // Checked before the product, which two negative sizes would make positive, and before the
    // cast to an unsigned size.
    if (width < 0 || height < 0) throw std::invalid_argument("negative bitmap size");
    // Multiplied in 64 bits, because 65536 x 65536 would overflow an int. Exactly 2^28 pixels,
    // such as 16384 x 16384, still pass.
    if (std::int64_t{width} * height > kMaxPixelCount) throw ImageTooLarge();
    data_ = PixelBuffer(stride() * static_cast<std::size_t>(height), start);
}

void Bitmap::setWhiteLevel(int whiteLevel) {
    // Colour formats get 0 as the highest level, so for them the test below fails with every
    // argument and the level stays 255.
    const int highest = format_ == PixelFormat::Gray16  ? kMaxWhiteLevel
                        : format_ == PixelFormat::Gray8 ? kEightBitWhite
                                                        : 0;
    if (whiteLevel < 1 || whiteLevel > highest) {
        throw std::invalid_argument("white level outside the frame's sample range");
    }
    whiteLevel_ = whiteLevel;
}

// The limit is what a one-byte index can reach. Entries are stored as given, so they must already
// be plain 0x00BBGGRR values: pixel() hands them out unchanged.
void Bitmap::setColourTable(std::vector<Colour> table) {
    if (table.size() > 256) throw std::invalid_argument("colour table with more than 256 entries");
    colourTable_ = std::move(table);
}

Colour Bitmap::pixel(int x, int y) const noexcept {
    if (!contains(x, y)) return kOutsideColour;
    const std::uint8_t* p = row(y) + static_cast<std::size_t>(x) * bytesPerPixel();
    switch (format_) {
        case PixelFormat::Bgr24:
            return rgbColour(p[2], p[1], p[0]);
        case PixelFormat::Indexed8:
            return *p < colourTable_.size() ? colourTable_[*p] : Colour{0};
        case PixelFormat::Gray8:
        case PixelFormat::Gray16:
            // With white level 1000 a sample of 500 becomes (510 * 500 + 1000) / 2000 = 128, and
            // so reads as 0x808080.
            return Graufarbe(eightBitGray(gray(x, y), whiteLevel_));
    }
    return Colour{0};
}

// This and pixel() call each other, but for different formats: gray frames are answered here from
// the sample, colour formats there from the bytes, so the calls end after one step.
int Bitmap::gray(int x, int y) const noexcept {
    if (!contains(x, y)) return whiteLevel_;
    switch (format_) {
        case PixelFormat::Gray8:
            return samples<std::uint8_t>(y)[x];
        case PixelFormat::Gray16:
            return samples<std::uint16_t>(y)[x];
        default:
            return redOf(pixel(x, y));
    }
}

void Bitmap::setPixel(int x, int y, Colour c) {
    if (!contains(x, y)) return;
    const Colour colour = resolveColour(c);
    std::uint8_t* p = row(y) + static_cast<std::size_t>(x) * bytesPerPixel();
    switch (format_) {
        case PixelFormat::Bgr24:
            p[0] = blueOf(colour);
            p[1] = greenOf(colour);
            p[2] = redOf(colour);
            break;
        case PixelFormat::Indexed8:
            *p = nearestIndex(colourTable_, colour);
            break;
        case PixelFormat::Gray8:
        case PixelFormat::Gray16:
            // A colour is gray when repeating its red byte in all three channels gives the same
            // value. The check comes before the write, so a refused colour leaves the sample as it
            // was.
            if (colour != Graufarbe(redOf(colour))) {
                throw std::logic_error("a colour written into a gray frame");
            }
            // Going through 8 bits loses precision: with white level 1000 a sample of 500 reads as
            // gray 128, and writing that back stores 502. Use gray() and setGray() to keep samples
            // exact.
            setGray(x, y, sampleOfEightBit(redOf(colour), whiteLevel_));
            break;
    }
}

// The value is cast, not clamped, so the caller must keep it within 0 .. white level; 256 written
// to a Gray8 frame would be stored as 0.
void Bitmap::setGray(int x, int y, int v) {
    if (!contains(x, y)) return;
    switch (format_) {
        case PixelFormat::Gray8:
            samples<std::uint8_t>(y)[x] = static_cast<std::uint8_t>(v);
            break;
        case PixelFormat::Gray16:
            samples<std::uint16_t>(y)[x] = static_cast<std::uint16_t>(v);
            break;
        default:
            setPixel(x, y, Graufarbe(static_cast<std::uint8_t>(v)));
    }
}

namespace {

// Each of 2^bits entries as the four bytes blue, green, red, 0.
using Bgr0Table = std::vector<std::uint32_t>;

// Red and blue change places against Colour. On a little-endian machine the low byte is stored
// first, which gives the blue, green, red order of a Bgr24 pixel.
std::uint32_t bgr0(Colour c) {
    return std::uint32_t{blueOf(c)} | std::uint32_t{greenOf(c)} << 8 |
           std::uint32_t{redOf(c)} << 16;
}

// Writes pixel i as the entry of index(i): one four-byte store, whose last
// byte the next pixel overwrites.
template <typename Index>
void expandThroughTable(const Index* src, std::size_t pixels, const Bgr0Table& table,
                        std::uint8_t* dst) {
    // Without this the last store would read src at pixels - 1, which wraps around for 0.
    if (pixels == 0) return;
    for (std::size_t i = 0; i + 1 < pixels; ++i, dst += 3) {
        std::memcpy(dst, &table[src[i]], 4);
    }
    // The last pixel gets three bytes only, since a fourth would land behind the end of the
    // buffer. With two pixels the stores cover bytes 0 .. 3 and then 3 .. 5.
    std::memcpy(dst, &table[src[pixels - 1]], 3);
}

}  // namespace

Bitmap Bitmap::toBgr24() const {
    if (format_ == PixelFormat::Bgr24) return *this;
    Bitmap result = forOverwrite(width_, height_, PixelFormat::Bgr24);
    // Rows are packed in both bitmaps, so the whole picture is converted as one run.
    const std::size_t pixels = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
    // One entry for every value the stored number can take, so the lookup needs no range check.
    // The zeros make indices past the colour table black, as in pixel().
    Bgr0Table table(format_ == PixelFormat::Gray16 ? 65536 : 256, 0);
    if (format_ == PixelFormat::Indexed8) {
        for (std::size_t i = 0; i < colourTable_.size(); ++i)
            table[i] = bgr0(colourTable_[i]);
    } else {
        // Values above the white level are limited to it and become 255; unlimited they would wrap
        // in the cast to 8 bits.
        for (int v = 0; v < static_cast<int>(table.size()); ++v)
            table[static_cast<std::size_t>(v)] =
                bgr0(Graufarbe(eightBitGray(std::min(v, whiteLevel_), whiteLevel_)));
    }
    if (format_ == PixelFormat::Gray16) {
        expandThroughTable(samples<std::uint16_t>(0), pixels, table, result.data_.data());
    } else {
        expandThroughTable(data_.data(), pixels, table, result.data_.data());
    }
    return result;
}

Bitmap Bitmap::withFormat(PixelFormat format) const {
    Bitmap other = *this;
    // Set first so that bytesPerPixel() of the copy answers for the new format.
    other.format_ = format;
    if (other.bytesPerPixel() != bytesPerPixel()) {
        throw std::invalid_argument("another number of bytes a pixel");
    }
    // This happens even when the format stays the same, so the call then still drops the table and
    // resets the white level.
    other.colourTable_.clear();
    other.whiteLevel_ = format == PixelFormat::Gray16 ? kMaxWhiteLevel : kEightBitWhite;
    return other;
}

Bitmap Bitmap::clone() const {
    Bitmap copy = *this;
    // The shared buffer is replaced before the copy, so the bytes go into new memory and not into
    // the pixels of the source.
    copy.data_ = PixelBuffer(data_.size(), PixelBuffer::Start::ForOverwrite);
    // memcpy must not be given a null pointer even for zero bytes, so an empty bitmap skips it.
    if (data_.size() > 0) std::memcpy(copy.data_.data(), data_.data(), data_.size());
    return copy;
}

// For gray 128 and a table of black and white the distances are 3 * 128^2 = 49152 and 3 * 127^2 =
// 48387, so index 1 wins. An empty table gives 0. The result fits a byte only while the table has
// at most 256 entries.
std::uint8_t nearestIndex(const std::vector<Colour>& table, Colour c) noexcept {
    std::uint8_t best = 0;
    int bestDistance = -1;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const int dr = int{redOf(table[i])} - redOf(c);
        const int dg = int{greenOf(table[i])} - greenOf(c);
        const int db = int{blueOf(table[i])} - blueOf(c);
        const int distance = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || distance < bestDistance) {
            bestDistance = distance;
            best = static_cast<std::uint8_t>(i);
        }
    }
    return best;
}

}  // namespace orlenta

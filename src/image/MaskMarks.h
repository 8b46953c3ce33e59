#pragma once

// Which pixels of a mask are marked, one bit per pixel: what growing and
// removal work on. The tool needs nothing else; the dialog shows the mask as
// a picture besides (Mask.h).

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "image/Bitmap.h"

namespace orlenta {

inline constexpr Colour kMaskColour = 0x0000FFu;

class MaskMarks {
  public:
    using Word = std::uint64_t;
    static constexpr int kWordBits = 64;

    MaskMarks() = default;
    // None marked.
    MaskMarks(int width, int height);

    int width() const noexcept { return width_; }
    int height() const noexcept { return height_; }
    bool isEmpty() const noexcept { return width_ == 0 || height_ == 0; }

    // Words per row: those covering the row, and one clear word after them,
    // so that a neighbour past the row's end reads as unmarked.
    std::size_t wordsPerRow() const noexcept { return wordsPerRow_; }
    // Row y: bit x % 64 of word x / 64. Bits past the row's end are clear,
    // and writers keep them so.
    std::span<const Word> row(int y) const noexcept {
        return {words_.data() + static_cast<std::size_t>(y) * wordsPerRow_, wordsPerRow_};
    }
    std::span<Word> row(int y) noexcept {
        return {words_.data() + static_cast<std::size_t>(y) * wordsPerRow_, wordsPerRow_};
    }

    // For each word of a row, the bits of columns first <= x < end.
    std::vector<Word> columns(int first, int end) const;

    friend bool operator==(const MaskMarks&, const MaskMarks&) = default;

  private:
    int width_ = 0;
    int height_ = 0;
    std::size_t wordsPerRow_ = 1;
    std::vector<Word> words_;
};

// Calls f(x) for every set bit x of word i of a row, in order.
template <typename F>
void forEachMark(MaskMarks::Word bits, std::size_t i, F f) {
    for (; bits != 0; bits &= bits - 1) {
        f(static_cast<int>(i * MaskMarks::kWordBits) + std::countr_zero(bits));
    }
}

// The pure red pixels of a picture of any format; a gray frame has none.
MaskMarks redPixels(const Bitmap& picture);

// The pixels of the reference whose gray value is below comparison (on the
// frame's own scale), and in a colour reference its pure red pixels;
// comparison <= 0 marks only those, one above every sample every pixel.
// With picture, also the mask as the dialog shows it: the reference with 24
// bits per pixel (a gray frame's 8-bit reduction) and every marked pixel
// pure red.
MaskMarks findMarks(const Bitmap& reference, int comparison, Bitmap* picture = nullptr);

// One press of "1 Pixel": every pixel in the 3 x 3 square around a mark,
// inside the mask, becomes marked.
MaskMarks grown(const MaskMarks& marks);

}  // namespace orlenta

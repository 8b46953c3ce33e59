/*
 * Builds and widens masks that hold one bit per pixel, and paints marked pixels red on request.
 * redPixels and findMarks first turn a palette picture into 24 bits, then let maskBits write each
 * row's bits straight into the words of a MaskMarks. grown reads such a mask and returns a new
 * one, using columns to cut off bits past the width. Its shifts rely on the clear word that ends
 * each row.
 */
#include "image/MaskMarks.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

#include "image/GrayAsColour.h"
#include "image/RowBits.h"

namespace orlenta {
namespace {

using Word = MaskMarks::Word;
constexpr int kWordBits = MaskMarks::kWordBits;
static_assert(kWordBits == kWordPixels);

// The pixels of bits, word i of a 24-bit row, become pure red.
void paint(std::uint8_t* row, std::size_t i, Word bits) {
    forEachMark(bits, i, [row](int x) {
        std::uint8_t* p = row + 3 * static_cast<std::size_t>(x);
        p[0] = blueOf(kMaskColour);
        p[1] = greenOf(kMaskColour);
        p[2] = redOf(kMaskColour);
    });
}

void paintRow(std::uint8_t* row, std::span<const Word> marks) {
    for (std::size_t i = 0; i < marks.size(); ++i)
        paint(row, i, marks[i]);
}

}  // namespace

// Width 70 gives (70 + 63) / 64 + 1 = 3 words per row, two for pixels and one spare; width 64
// gives 2.
MaskMarks::MaskMarks(int width, int height)
    : width_(width),
      height_(height),
      wordsPerRow_((static_cast<std::size_t>(width) + kWordBits - 1) / kWordBits + 1),
      words_(wordsPerRow_ * static_cast<std::size_t>(height), 0) {}

std::vector<Word> MaskMarks::columns(int first, int end) const {
    std::vector<Word> bitsOfWords(wordsPerRow_);
    for (std::size_t i = 0; i < bitsOfWords.size(); ++i) {
        const auto lo = static_cast<std::int64_t>(i) * kWordBits;
        const std::int64_t from = std::clamp<std::int64_t>(first - lo, 0, kWordBits);
        const std::int64_t to = std::clamp<std::int64_t>(end - lo, 0, kWordBits);
        if (from >= to) continue;
        // A shift by 64 is undefined, so a full word gets its mask separately; from < to keeps the
        // other shift at 63 or less. For columns 0 to 70, word 1 has to = 6 and yields 0x3F.
        const Word upTo = to == kWordBits ? ~Word{0} : (Word{1} << to) - 1;
        bitsOfWords[i] = upTo & ~((Word{1} << from) - 1);
    }
    return bitsOfWords;
}

MaskMarks redPixels(const Bitmap& picture) {
    if (picture.format() == PixelFormat::Indexed8) return redPixels(picture.toBgr24());
    MaskMarks marks(picture.width(), picture.height());
    // A gray frame holds no colour, so no pure red either.
    if (picture.format() != PixelFormat::Bgr24) return marks;
    for (int y = 0; y < picture.height(); ++y)
        maskBits(picture, y, 0, marks.row(y));
    return marks;
}

MaskMarks findMarks(const Bitmap& reference, int comparison, Bitmap* picture) {
    if (reference.format() == PixelFormat::Indexed8) {
        return findMarks(reference.toBgr24(), comparison, picture);
    }
    const int width = reference.width();
    const int height = reference.height();
    MaskMarks marks(width, height);
    const bool colour = reference.format() == PixelFormat::Bgr24;
    std::optional<GrayAsColour> grays;
    // The reference's rows are read after the picture is replaced here, so picture must not point
    // to the reference.
    if (picture != nullptr) {
        *picture = Bitmap::forOverwrite(width, height);
        if (!colour) grays.emplace(reference);
    }
    for (int y = 0; y < height; ++y) {
        const std::span<Word> row = marks.row(y);
        std::uint8_t* shown = picture != nullptr ? picture->row(y) : nullptr;
        maskBits(reference, y, comparison, row, grays ? nullptr : shown);
        if (shown == nullptr) continue;
        // Row by row, while the reference's row is still in the cache.
        if (grays) {
            grays->row(y, shown, row.data(), kMaskColour);
        } else {
            paintRow(shown, row);
        }
    }
    return marks;
}

// Each row takes the 3 x 3 dilation of the marks of the rows above, at and
// below it as they were before the press, so new marks do not spread further.
MaskMarks grown(const MaskMarks& marks) {
    MaskMarks result(marks.width(), marks.height());
    if (marks.isEmpty()) return result;
    const int h = marks.height();
    const std::size_t n = marks.wordsPerRow() - 1;
    const std::vector<Word> clear(marks.wordsPerRow(), 0);
    // Shifting left can push a mark past the last column: at width 70 the mark in column 69
    // reaches bit 6 of word 1, which this mask clears.
    const std::vector<Word> inRow = marks.columns(0, marks.width());
    for (int y = 0; y < h; ++y) {
        const std::span<const Word> above = y > 0 ? marks.row(y - 1) : clear;
        const std::span<const Word> current = marks.row(y);
        const std::span<const Word> below = y + 1 < h ? marks.row(y + 1) : clear;
        const std::span<Word> out = result.row(y);
        Word previous = 0;
        Word vertical = above[0] | current[0] | below[0];
        for (std::size_t i = 0; i < n; ++i) {
            const Word next = above[i + 1] | current[i + 1] | below[i + 1];
            // Marks cross word borders here: bit 63 of the word before lands in bit 0, and bit 0
            // of the word after in bit 63. At i = n - 1, next comes from the spare words, so
            // nothing enters from the right.
            out[i] = (vertical | (vertical << 1) | (previous >> (kWordBits - 1)) | (vertical >> 1) |
                      (next << (kWordBits - 1))) &
                     inRow[i];
            previous = vertical;
            vertical = next;
        }
    }
    return result;
}

}  // namespace orlenta

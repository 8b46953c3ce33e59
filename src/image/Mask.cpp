#include "image/Mask.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <utility>
#include <vector>

#include "image/FramePixels.h"
#include "image/Prefetch.h"

namespace orlenta {
namespace {

using Word = MaskMarks::Word;
constexpr int kWordBits = MaskMarks::kWordBits;

// Left, up, right, down: the order in which removal looks for an unmarked
// neighbour.
constexpr std::array<int, 4> kStepX = {-1, 0, 1, 0};
constexpr std::array<int, 4> kStepY = {0, -1, 0, 1};
constexpr std::size_t kUp = 1;

// For each set of marked neighbours (bit i for neighbour i), the first
// unmarked one, or up when all four are marked. A table rather than a chain
// of tests, as marks come in no order the branch predictor could follow.
constexpr std::array<std::uint8_t, 16> kReplacement = [] {
    std::array<std::uint8_t, 16> table{};
    for (std::size_t marked = 0; marked < table.size(); ++marked) {
        std::size_t first = kUp;
        for (std::size_t i = 4; i-- > 0;) {
            if ((marked & (std::size_t{1} << i)) == 0) first = i;
        }
        table[marked] = static_cast<std::uint8_t>(first);
    }
    return table;
}();

bool anyMark(std::span<const Word> marks) {
    Word any = 0;
    for (const Word word : marks) {
        any |= word;
    }
    return any != 0;
}

bool markAt(std::span<const Word> marks, int x) {
    const auto i = static_cast<std::size_t>(x);
    return ((marks[i / kWordBits] >> (i % kWordBits)) & 1u) != 0;
}

// How many image rows ahead of the row being repaired removal asks for.
constexpr int kRowsAhead = 2;

// Asks for the bytes of row y that its marks will change, and for those
// above them, which the marks mostly take; the rest of the row is not needed.
void prefetchMarked(const Bitmap& image, int y, std::span<const Word> marks) {
    const auto pixel = static_cast<std::size_t>(image.bytesPerPixel());
    const std::uint8_t* row = image.row(y);
    const std::uint8_t* above = image.row(y - 1);
    for (std::size_t i = 0; i + 1 < marks.size(); ++i) {
        if (marks[i] == 0) continue;
        const std::size_t first =
            i * kWordBits + static_cast<std::size_t>(std::countr_zero(marks[i]));
        const std::size_t last =
            i * kWordBits + kWordBits - 1 - static_cast<std::size_t>(std::countl_zero(marks[i]));
        prefetchBytes(row + first * pixel, (last + 1 - first) * pixel);
        prefetchBytes(above + first * pixel, (last + 1 - first) * pixel);
    }
}

// Pixels of bits (bits of word i of a row's marks) take the samples offset from them.
template <typename P, typename T>
void copyFrom(T* row, std::size_t i, Word bits, std::ptrdiff_t offset) {
    forEachMark(bits, i, [row, offset](int x) {
        T* p = row + static_cast<std::ptrdiff_t>(P::kChannels) * x;
        std::memcpy(p, p + offset, sizeof(T) * P::kChannels);
    });
}

template <typename P>
int removeMarks(Bitmap& target, const MaskMarks& marks) {
    using T = typename P::Sample;
    constexpr std::ptrdiff_t kPixel = P::kChannels;
    // Positions outside the mask are unmarked, so only the common area is visited.
    const int rows = std::min(target.height(), marks.height());
    const int columns = std::min(target.width(), marks.width());
    if (rows < 2 || columns < 2) return 0;
    const auto rowSamples = static_cast<std::ptrdiff_t>(target.width()) * kPixel;
    const std::size_t n = marks.wordsPerRow() - 1;
    const std::vector<Word> clear(marks.wordsPerRow(), 0);
    const std::vector<Word> visited = marks.columns(1, columns);
    // Away from the right and bottom edges every choice lies inside the image.
    const std::vector<Word> inside = marks.columns(1, target.width() - 1);
    int count = 0;
    bool currentAny = anyMark(marks.row(1));
    for (int y = 1; y < rows; ++y) {
        const std::span<const Word> above = marks.row(y - 1);
        const std::span<const Word> current = marks.row(y);
        const std::span<const Word> below = y + 1 < marks.height() ? marks.row(y + 1) : clear;
        const bool belowAny = anyMark(below);
        if (y + kRowsAhead < rows)
            prefetchMarked(target, y + kRowsAhead, marks.row(y + kRowsAhead));
        if (currentAny) {
            T* row = P::row(target, y);
            const bool lastRow = y + 1 == target.height();
            for (std::size_t i = 0; i < n; ++i) {
                const Word marked = current[i] & visited[i];
                if (marked == 0) continue;
                count += std::popcount(marked);
                const Word left = current[i] << 1 | (i > 0 ? current[i - 1] >> (kWordBits - 1) : 0);
                const Word right = current[i] >> 1 | current[i + 1] << (kWordBits - 1);
                const Word up = above[i];
                const Word down = below[i];
                // A marked pixel takes an unmarked one or one of the row above, which
                // is done, so the pixels of a row may be filled in any order.
                const Word inner = lastRow ? 0 : marked & inside[i];
                copyFrom<P>(row, i, inner & ~left, -kPixel);
                copyFrom<P>(row, i, inner & left & (~up | (right & down)), -rowSamples);
                copyFrom<P>(row, i, inner & left & up & ~right, kPixel);
                copyFrom<P>(row, i, inner & left & up & right & ~down, rowSamples);
                forEachMark(marked & ~inner, i, [&](int x) {
                    const std::size_t neighbours = std::size_t{markAt(current, x - 1)} |
                                                   std::size_t{markAt(above, x)} << 1 |
                                                   std::size_t{markAt(current, x + 1)} << 2 |
                                                   std::size_t{markAt(below, x)} << 3;
                    const std::size_t step = kReplacement[neighbours];
                    const int sourceX = x + kStepX[step];
                    const int sourceY = y + kStepY[step];
                    T* p = row + kPixel * x;
                    if (target.contains(sourceX, sourceY)) {
                        std::memcpy(p, P::row(target, sourceY) + kPixel * sourceX,
                                    sizeof(T) * P::kChannels);
                    } else {
                        // The outside read written back: black.
                        std::fill_n(p, P::kChannels, T{0});
                    }
                });
            }
        }
        currentAny = belowAny;
    }
    return count;
}

}  // namespace

Mask::Mask(Bitmap picture)
    : picture_(picture.format() == PixelFormat::Bgr24 ? std::move(picture) : picture.toBgr24()),
      marks_(redPixels(picture_)) {}

Mask buildMask(const Bitmap& reference, int comparison) {
    Bitmap picture;
    MaskMarks marks = findMarks(reference, comparison, &picture);
    return Mask(std::move(picture), std::move(marks));
}

Mask buildUnpaintedMask(const Bitmap& reference, int comparison) {
    Mask mask({}, findMarks(reference, comparison));
    mask.unpainted_ = Mask::Unpainted{reference, comparison};
    return mask;
}

void Mask::paintPicture() const {
    // The marks are those made at the build; growing keeps its own.
    findMarks(unpainted_->reference, unpainted_->comparison, &picture_);
    unpainted_.reset();
}

void growMask(Mask& mask) {
    MaskMarks more = grown(mask.marks_);
    if (!mask.shown_) mask.shown_ = std::move(mask.marks_);
    mask.marks_ = std::move(more);
}

void Mask::paintGrownMarks() const {
    const std::size_t n = marks_.wordsPerRow() - 1;
    for (int y = 0; y < marks_.height(); ++y) {
        std::uint8_t* row = picture_.row(y);
        const std::span<const Word> now = marks_.row(y);
        const std::span<const Word> before = shown_->row(y);
        for (std::size_t i = 0; i < n; ++i) {
            forEachMark(now[i] & ~before[i], i, [row](int x) {
                std::uint8_t* p = row + 3 * static_cast<std::size_t>(x);
                p[0] = blueOf(kMaskColour);
                p[1] = greenOf(kMaskColour);
                p[2] = redOf(kMaskColour);
            });
        }
    }
    shown_.reset();
}

Repaired removeMask(Bitmap image, const MaskMarks& marks) {
    if (image.format() == PixelFormat::Indexed8) image = image.toBgr24();
    const int count =
        withPixels(image, [&](auto pixels) { return removeMarks<decltype(pixels)>(image, marks); });
    return {std::move(image), count};
}

}  // namespace orlenta

#include "image/Mask.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "image/CpuFeatures.h"
#include "image/PixelBits.h"
#include "image/PixelBitsAvx2.h"
#include "image/RawPixels.h"

namespace orlenta {
namespace {

using Byte = std::uint8_t;
using Word = std::uint64_t;
constexpr int kWordBits = 64;

bool isMarked(const Byte* p) {
    return (p[raw::kBlue] | p[raw::kGreen] | (p[raw::kRed] ^ 0xFF)) == 0;
}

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

// The marks of one mask row, one bit per pixel (bit x % 64 of word x / 64).
// Bits past the row's end are clear, and one clear word follows, so that
// positions beyond either end read as unmarked.
class RowMarks {
  public:
    explicit RowMarks(int width)
        : words_(static_cast<std::size_t>(width + kWordBits - 1) / kWordBits + 1, 0) {}

    void read(const Bitmap& mask, int y) {
        const Byte* row = mask.row(y);
        const int width = mask.width();
        std::size_t w = avx2_ ? readWordsAvx2(row, width) : readWords(row, width);
        int x = static_cast<int>(w) * kWordBits;
        if (x < width) {
            Word word = 0;
            int k = 0;
            for (; x + k + raw::kBlockPixels <= width; k += raw::kBlockPixels) {
                word |= Word{bits::pureRed16(raw::at(row, x + k))} << k;
            }
            for (; x + k < width; ++k) {
                word |= Word{isMarked(raw::at(row, x + k))} << k;
            }
            words_[w++] = word;
        }
        Word any = 0;
        for (std::size_t i = 0; i < w; ++i) {
            any |= words_[i];
        }
        any_ = any != 0;
    }
    void clear() {
        std::fill(words_.begin(), words_.end(), 0);
        any_ = false;
    }

    bool any() const { return any_; }
    // Whole words covering the row, without the trailing clear one.
    std::size_t words() const { return words_.size() - 1; }
    Word word(std::size_t i) const { return words_[i]; }
    bool at(int x) const {
        const auto i = static_cast<std::size_t>(x);
        return ((words_[i / kWordBits] >> (i % kWordBits)) & 1u) != 0;
    }

  private:
    // The words of the whole 64 pixels of a row; returns how many. Marks are
    // rare, so 64 pixels are first checked for any full byte.
    std::size_t readWords(const Byte* row, int width) {
        std::size_t w = 0;
        for (int x = 0; x + kWordBits <= width; x += kWordBits, ++w) {
            Word word = 0;
            if (bits::anyByteFull(raw::at(row, x), kWordBits / raw::kBlockPixels)) {
                for (int block = 0; block < kWordBits; block += raw::kBlockPixels) {
                    word |= Word{bits::pureRed16(raw::at(row, x + block))} << block;
                }
            }
            words_[w] = word;
        }
        return w;
    }

#if defined(ORLENTA_HAVE_AVX2_CODE)
    ORLENTA_AVX2 std::size_t readWordsAvx2(const Byte* row, int width) {
        std::size_t w = 0;
        for (int x = 0; x + kWordBits <= width; x += kWordBits, ++w) {
            Word word = 0;
            if (bits::avx2::anyByteFull64(raw::at(row, x))) {
                word = bits::avx2::pureRed64(raw::at(row, x));
            }
            words_[w] = word;
        }
        return w;
    }
#else
    std::size_t readWordsAvx2(const Byte* row, int width) {
        return readWords(row, width);
    }
#endif

    std::vector<Word> words_;
    bool any_ = false;
    bool avx2_ = cpu::hasAvx2();
};

// Calls f(x) for every set bit x of word i, in order.
template <typename F>
void forEachBit(Word bitsOfWord, std::size_t i, F f) {
    for (; bitsOfWord != 0; bitsOfWord &= bitsOfWord - 1) {
        f(static_cast<int>(i * kWordBits) + std::countr_zero(bitsOfWord));
    }
}

// Bits of word i that stand for columns first <= x < end.
Word columnsOf(std::size_t i, int first, int end) {
    const auto lo = static_cast<std::int64_t>(i) * kWordBits;
    const std::int64_t from = std::clamp<std::int64_t>(first - lo, 0, kWordBits);
    const std::int64_t to = std::clamp<std::int64_t>(end - lo, 0, kWordBits);
    if (from >= to) return 0;
    const Word upTo = to == kWordBits ? ~Word{0} : (Word{1} << to) - 1;
    return upTo & ~((Word{1} << from) - 1);
}

// columnsOf for each of words words, worked out once per pass.
std::vector<Word> columnWords(std::size_t words, int first, int end) {
    std::vector<Word> bitsOfWords(words);
    for (std::size_t i = 0; i < words; ++i) {
        bitsOfWords[i] = columnsOf(i, first, end);
    }
    return bitsOfWords;
}

// How far ahead rows are asked for: image rows in removal, counted from the
// row being repaired, and mask rows, read whole and in order, counted from the
// row being read.
constexpr int kRowsAhead = 2;
constexpr int kReadAhead = 3;

// Asks for every line of row y ahead of its use. Left to the hardware, rows
// read in order still arrive too slowly for one core, and the lines around
// scattered marks are not foreseen at all.
void prefetchRow(const Bitmap& image, int y) {
#if defined(__GNUC__)
    constexpr std::size_t kLineBytes = 64;
    const Byte* row = image.row(y);
    for (std::size_t k = 0; k < image.stride(); k += kLineBytes) {
        __builtin_prefetch(row + k);
    }
#else
    static_cast<void>(image);
    static_cast<void>(y);
#endif
}

// Pixels of the 16 from p on with a red byte below limit become pure red.
void markDark16(Byte* p, Byte limit) {
    for (std::uint32_t dark = bits::redBelow16(p, limit); dark != 0; dark &= dark - 1) {
        raw::store(raw::at(p, std::countr_zero(dark)), kMaskColour);
    }
}

// markDark16 on the whole 64 pixels of a row, skipping those without a dark
// byte; returns the first column left over.
int markDarkWords(Byte* row, int width, Byte limit) {
    int x = 0;
    for (; x + kWordBits <= width; x += kWordBits) {
        if (!bits::anyByteBelow(raw::at(row, x), kWordBits / raw::kBlockPixels, limit)) continue;
        for (int block = x; block < x + kWordBits; block += raw::kBlockPixels) {
            markDark16(raw::at(row, block), limit);
        }
    }
    return x;
}

#if defined(ORLENTA_HAVE_AVX2_CODE)
// markDarkWords with AVX2, each 64 pixels in one go.
ORLENTA_AVX2 int markDarkWordsAvx2(Byte* row, int width, Byte limit) {
    int x = 0;
    for (; x + kWordBits <= width; x += kWordBits) {
        Byte* p = raw::at(row, x);
        if (!bits::avx2::anyByteBelow64(p, limit)) continue;
        Word dark = bits::avx2::redBelow64(p, limit);
        for (; dark != 0; dark &= dark - 1) {
            raw::store(raw::at(p, std::countr_zero(dark)), kMaskColour);
        }
    }
    return x;
}
#else
int markDarkWordsAvx2(Byte* row, int width, Byte limit) {
    return markDarkWords(row, width, limit);
}
#endif

// Pixels of bits (bits of word i of a row's marks) take the bytes offset from them.
void copyFrom(Byte* row, std::size_t i, Word bits, std::ptrdiff_t offset) {
    forEachBit(bits, i, [row, offset](int x) {
        Byte* p = raw::at(row, x);
        std::memcpy(p, p + offset, 3);
    });
}

}  // namespace

// Dark blocks are rare, so the pass mostly reads, and writes only the pixels
// that become red.
Bitmap buildMask(const Bitmap& reference, int comparison) {
    Bitmap mask = reference.format() == PixelFormat::Bgr24 ? reference : reference.toBgr24();
    if (comparison <= 0) return mask;
    if (comparison > 255) {
        for (int y = 0; y < mask.height(); ++y) {
            for (int x = 0; x < mask.width(); ++x) {
                raw::store(raw::at(mask.row(y), x), kMaskColour);
            }
        }
        return mask;
    }
    const auto limit = static_cast<Byte>(comparison);
    const bool avx2 = cpu::hasAvx2();
    for (int y = 0; y < mask.height(); ++y) {
        if (y + kReadAhead < mask.height()) prefetchRow(mask, y + kReadAhead);
        Byte* row = mask.row(y);
        int x = avx2 ? markDarkWordsAvx2(row, mask.width(), limit)
                     : markDarkWords(row, mask.width(), limit);
        for (; x + raw::kBlockPixels <= mask.width(); x += raw::kBlockPixels) {
            markDark16(raw::at(row, x), limit);
        }
        for (; x < mask.width(); ++x) {
            Byte* p = raw::at(row, x);
            if (p[raw::kRed] < limit) raw::store(p, kMaskColour);
        }
    }
    return mask;
}

// One pass over the rows: each row takes the 3 x 3 dilation of the original
// marks of the rows above, at and below it, so marks painted in this pass do
// not spread further.
void growMask(Bitmap& mask) {
    if (mask.format() != PixelFormat::Bgr24) mask = mask.toBgr24();
    if (mask.isEmpty()) return;
    const int h = mask.height();
    const int w = mask.width();
    RowMarks above(w), current(w), below(w);
    const std::vector<Word> inRow = columnWords(current.words(), 0, w);
    current.read(mask, 0);
    for (int y = 0; y < h; ++y) {
        if (y + 1 + kReadAhead < h) prefetchRow(mask, y + 1 + kReadAhead);
        if (y + 1 < h) {
            below.read(mask, y + 1);
        } else {
            below.clear();
        }
        if (above.any() || current.any() || below.any()) {
            Byte* row = mask.row(y);
            const std::size_t n = current.words();
            Word previous = 0;
            Word vertical = above.word(0) | current.word(0) | below.word(0);
            for (std::size_t i = 0; i < n; ++i) {
                const Word next = above.word(i + 1) | current.word(i + 1) | below.word(i + 1);
                const Word grown = vertical | (vertical << 1) | (previous >> (kWordBits - 1)) |
                                   (vertical >> 1) | (next << (kWordBits - 1));
                forEachBit(grown & ~current.word(i) & inRow[i], i,
                           [row](int x) { raw::store(raw::at(row, x), kMaskColour); });
                previous = vertical;
                vertical = next;
            }
        }
        std::swap(above, current);
        std::swap(current, below);
    }
}

Repaired removeMask(Bitmap image, const Bitmap& mask) {
    if (image.format() != PixelFormat::Bgr24) image = image.toBgr24();
    if (mask.format() != PixelFormat::Bgr24) return removeMask(std::move(image), mask.toBgr24());

    Repaired result{std::move(image), 0};
    Bitmap& target = result.image;
    // Positions outside the mask are unmarked, so only the common area is visited.
    const int rows = std::min(target.height(), mask.height());
    const int columns = std::min(target.width(), mask.width());
    if (rows < 2 || columns < 2) return result;
    const auto stride = static_cast<std::ptrdiff_t>(target.stride());
    RowMarks above(mask.width()), current(mask.width()), below(mask.width());
    const std::vector<Word> visited = columnWords(current.words(), 1, columns);
    // Away from the right and bottom edges every choice lies inside the image.
    const std::vector<Word> inside = columnWords(current.words(), 1, target.width() - 1);
    above.read(mask, 0);
    current.read(mask, 1);
    for (int y = 1; y < rows; ++y) {
        if (y + 1 + kReadAhead < mask.height()) prefetchRow(mask, y + 1 + kReadAhead);
        if (y + 1 < mask.height()) {
            below.read(mask, y + 1);
        } else {
            below.clear();
        }
        // Marks come in areas: rows near marked ones probably have some, and
        // rows far from any need not be fetched.
        if ((current.any() || below.any()) && y + kRowsAhead < rows) {
            prefetchRow(target, y + kRowsAhead);
        }
        if (current.any()) {
            Byte* row = target.row(y);
            const bool lastRow = y + 1 == target.height();
            for (std::size_t i = 0; i < current.words(); ++i) {
                const Word marked = current.word(i) & visited[i];
                if (marked == 0) continue;
                result.count += bits::setBitCount(marked);
                const Word left =
                    current.word(i) << 1 | (i > 0 ? current.word(i - 1) >> (kWordBits - 1) : 0);
                const Word right = current.word(i) >> 1 | current.word(i + 1) << (kWordBits - 1);
                const Word up = above.word(i);
                const Word down = below.word(i);
                // A marked pixel takes an unmarked one or one of the row above, which
                // is done, so the pixels of a row may be filled in any order.
                const Word inner = lastRow ? 0 : marked & inside[i];
                copyFrom(row, i, inner & ~left, -3);
                copyFrom(row, i, inner & left & (~up | (right & down)), -stride);
                copyFrom(row, i, inner & left & up & ~right, 3);
                copyFrom(row, i, inner & left & up & right & ~down, stride);
                forEachBit(marked & ~inner, i, [&](int x) {
                    const std::size_t neighbours =
                        std::size_t{current.at(x - 1)} | std::size_t{above.at(x)} << 1 |
                        std::size_t{current.at(x + 1)} << 2 | std::size_t{below.at(x)} << 3;
                    const std::size_t step = kReplacement[neighbours];
                    const int sourceX = x + kStepX[step];
                    const int sourceY = y + kStepY[step];
                    raw::store(raw::at(row, x),
                               target.contains(sourceX, sourceY)
                                   ? raw::colourOf(raw::at(target.row(sourceY), sourceX))
                                   : resolveColour(kOutsideColour));
                });
            }
        }
        std::swap(above, current);
        std::swap(current, below);
    }
    return result;
}

}  // namespace orlenta

#include "image/Mask.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "image/Avx2Pixels.h"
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

std::size_t wordsPerRowFor(int width) {
    return (static_cast<std::size_t>(width) + kWordBits - 1) / kWordBits + 1;
}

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

// The marks of the pixels from x to the row's end, fewer than 64.
Word marksOfTail(const Byte* row, int x, int width) {
    Word word = 0;
    int k = 0;
    for (; x + k + raw::kBlockPixels <= width; k += raw::kBlockPixels) {
        word |= Word{bits::pureRed16(raw::at(row, x + k))} << k;
    }
    for (; x + k < width; ++k) {
        word |= Word{isMarked(raw::at(row, x + k))} << k;
    }
    return word;
}

// The marks of the 64 pixels from p on.
Word marksOf64(const Byte* p) {
    Word word = 0;
    for (int block = 0; block < kWordBits; block += raw::kBlockPixels) {
        word |= Word{bits::pureRed16(raw::at(p, block))} << block;
    }
    return word;
}

// The marks of the whole 64 pixels of a row into out; returns how many words.
// Marks are rare, so 64 pixels are first checked for any full byte.
std::size_t readWholeWords(const Byte* row, int width, std::span<Word> out) {
    std::size_t w = 0;
    for (int x = 0; x + kWordBits <= width; x += kWordBits, ++w) {
        const Byte* p = raw::at(row, x);
        out[w] = bits::anyByteFull(p, kWordBits / raw::kBlockPixels) ? marksOf64(p) : 0;
    }
    return w;
}

#if defined(ORLENTA_HAVE_AVX2_CODE)
ORLENTA_AVX2 std::size_t readWholeWordsAvx2(const Byte* row, int width, std::span<Word> out) {
    std::size_t w = 0;
    for (int x = 0; x + kWordBits <= width; x += kWordBits, ++w) {
        const Byte* p = raw::at(row, x);
        out[w] = bits::avx2::anyByteFull64(p) ? bits::avx2::pureRed64(p) : 0;
    }
    return w;
}
#else
std::size_t readWholeWordsAvx2(const Byte* row, int width, std::span<Word> out) {
    return readWholeWords(row, width, out);
}
#endif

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
// row being repaired, and reference rows in building, counted from the row
// being copied.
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

// Building, for the whole 64 pixels of a row: each 64 are copied from the
// reference, their dark pixels become pure red, and their marks go into out.
// Returns how many words. Dark and red pixels are rare, so the copied pixels
// are looked at only when a byte of them is dark or full.
std::size_t buildWholeWords(const Byte* source, Byte* row, int width, Byte limit,
                            std::span<Word> out) {
    constexpr std::size_t kBlocks = kWordBits / raw::kBlockPixels;
    std::size_t w = 0;
    for (int x = 0; x + kWordBits <= width; x += kWordBits, ++w) {
        Byte* p = raw::at(row, x);
        std::memcpy(p, raw::at(source, x), 3 * kWordBits);
        const bool dark = bits::anyByteBelow(p, kBlocks, limit);
        if (dark) {
            for (int block = 0; block < kWordBits; block += raw::kBlockPixels) {
                markDark16(raw::at(p, block), limit);
            }
        }
        out[w] = dark || bits::anyByteFull(p, kBlocks) ? marksOf64(p) : 0;
    }
    return w;
}

#if defined(ORLENTA_HAVE_AVX2_CODE)
// buildWholeWords with AVX2: the dark pixels come from the reds gathered out
// of the registers of the copy, without a test first; only pure red in the
// reference, which is rare, is looked for after a test for full bytes.
ORLENTA_AVX2 std::size_t buildWholeWordsAvx2(const Byte* source, Byte* row, int width, Byte limit,
                                             std::span<Word> out) {
    const __m256i highest = _mm256_set1_epi8(static_cast<char>(limit - 1));
    const __m256i full = _mm256_set1_epi8(-1);
    std::size_t w = 0;
    for (int x = 0; x + kWordBits <= width; x += kWordBits, ++w) {
        const Byte* s = raw::at(source, x);
        Byte* p = raw::at(row, x);
        __m256i most = _mm256_setzero_si256();
        Word dark = 0;
        for (int half = 0; half < 2; ++half) {
            const std::ptrdiff_t offset = half * avx2::kBlockBytes;
            const __m256i a = bits::avx2::load(s + offset);
            const __m256i b = bits::avx2::load(s + offset + 32);
            const __m256i c = bits::avx2::load(s + offset + 64);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + offset), a);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + offset + 32), b);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + offset + 64), c);
            most = _mm256_max_epu8(most, _mm256_max_epu8(a, _mm256_max_epu8(b, c)));
            const __m256i reds = avx2::gatherChannelOf(a, b, c, raw::kRed);
            const __m256i below = _mm256_cmpeq_epi8(_mm256_min_epu8(reds, highest), reds);
            dark |= Word{static_cast<std::uint32_t>(_mm256_movemask_epi8(below))} << (32 * half);
        }
        // The tests read the source: loads of the bytes just stored would
        // span two stores and wait for both.
        Word marks = dark;
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi8(most, full)) != 0) {
            marks |= bits::avx2::pureRed64(s);
        }
        for (Word d = dark; d != 0; d &= d - 1) {
            raw::store(raw::at(p, std::countr_zero(d)), kMaskColour);
        }
        out[w] = marks;
    }
    return w;
}
#else
std::size_t buildWholeWordsAvx2(const Byte* source, Byte* row, int width, Byte limit,
                                std::span<Word> out) {
    return buildWholeWords(source, row, width, limit, out);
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

Mask::Mask(int width, int height)
    : picture_(Bitmap::forOverwrite(width, height)),
      wordsPerRow_(wordsPerRowFor(width)),
      marks_(wordsPerRow_ * static_cast<std::size_t>(height), 0) {}

Mask::Mask(Bitmap picture)
    : picture_(picture.format() == PixelFormat::Bgr24 ? std::move(picture) : picture.toBgr24()),
      wordsPerRow_(wordsPerRowFor(picture_.width())),
      marks_(wordsPerRow_ * static_cast<std::size_t>(picture_.height()), 0) {
    const bool avx2 = cpu::hasAvx2();
    const int width = picture_.width();
    for (int y = 0; y < picture_.height(); ++y) {
        const Byte* row = picture_.row(y);
        const std::span<Word> out = marks(y);
        const std::size_t w =
            avx2 ? readWholeWordsAvx2(row, width, out) : readWholeWords(row, width, out);
        const int x = static_cast<int>(w) * kWordBits;
        if (x < width) out[w] = marksOfTail(row, x, width);
    }
}

Mask buildMask(const Bitmap& reference, int comparison) {
    if (reference.format() != PixelFormat::Bgr24) return buildMask(reference.toBgr24(), comparison);
    if (comparison <= 0) return Mask(reference);
    const int width = reference.width();
    const int height = reference.height();
    Mask mask(width, height);
    if (comparison > 255) {
        const std::vector<Word> all = columnWords(mask.wordsPerRow(), 0, width);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                raw::store(raw::at(mask.picture_.row(y), x), kMaskColour);
            }
            std::ranges::copy(all, mask.marks(y).begin());
        }
        return mask;
    }
    const auto limit = static_cast<Byte>(comparison);
    const bool avx2 = cpu::hasAvx2();
    for (int y = 0; y < height; ++y) {
        if (y + kReadAhead < height) prefetchRow(reference, y + kReadAhead);
        const Byte* source = reference.row(y);
        Byte* row = mask.picture_.row(y);
        const std::span<Word> out = mask.marks(y);
        const std::size_t w = avx2 ? buildWholeWordsAvx2(source, row, width, limit, out)
                                   : buildWholeWords(source, row, width, limit, out);
        int x = static_cast<int>(w) * kWordBits;
        if (x == width) continue;
        std::memcpy(raw::at(row, x), raw::at(source, x), 3 * static_cast<std::size_t>(width - x));
        const int tail = x;
        for (; x + raw::kBlockPixels <= width; x += raw::kBlockPixels) {
            markDark16(raw::at(row, x), limit);
        }
        for (; x < width; ++x) {
            Byte* p = raw::at(row, x);
            if (p[raw::kRed] < limit) raw::store(p, kMaskColour);
        }
        out[w] = marksOfTail(row, tail, width);
    }
    return mask;
}

// Each row takes the 3 x 3 dilation of the marks of the rows above, at and
// below it as they were before the press, so new marks do not spread further.
// The new marks go into a new array, taken before anything changes.
void growMask(Mask& mask) {
    if (mask.isEmpty()) return;
    const int h = mask.height();
    const std::size_t n = mask.wordsPerRow() - 1;
    const std::vector<Word> clear(mask.wordsPerRow(), 0);
    const std::vector<Word> inRow = columnWords(n, 0, mask.width());
    std::vector<Word> grown(mask.marks_.size(), 0);
    const Mask& before = mask;  // its marks until the end
    for (int y = 0; y < h; ++y) {
        const std::span<const Word> above = y > 0 ? before.marks(y - 1) : clear;
        const std::span<const Word> current = before.marks(y);
        const std::span<const Word> below = y + 1 < h ? before.marks(y + 1) : clear;
        Word* out = grown.data() + static_cast<std::size_t>(y) * mask.wordsPerRow();
        Word previous = 0;
        Word vertical = above[0] | current[0] | below[0];
        for (std::size_t i = 0; i < n; ++i) {
            const Word next = above[i + 1] | current[i + 1] | below[i + 1];
            out[i] = (vertical | (vertical << 1) | (previous >> (kWordBits - 1)) | (vertical >> 1) |
                      (next << (kWordBits - 1))) &
                     inRow[i];
            previous = vertical;
            vertical = next;
        }
    }
    if (mask.shown_.empty()) mask.shown_ = std::move(mask.marks_);
    mask.marks_ = std::move(grown);
}

void Mask::paintGrownMarks() const {
    const std::size_t n = wordsPerRow_ - 1;
    for (int y = 0; y < height(); ++y) {
        Byte* row = picture_.row(y);
        const std::span<const Word> now = marks(y);
        const Word* before = shown_.data() + static_cast<std::size_t>(y) * wordsPerRow_;
        for (std::size_t i = 0; i < n; ++i) {
            forEachBit(now[i] & ~before[i], i,
                       [row](int x) { raw::store(raw::at(row, x), kMaskColour); });
        }
    }
    shown_ = {};
}

Repaired removeMask(Bitmap image, const Mask& mask) {
    if (image.format() != PixelFormat::Bgr24) image = image.toBgr24();

    Repaired result{std::move(image), 0};
    Bitmap& target = result.image;
    // Positions outside the mask are unmarked, so only the common area is visited.
    const int rows = std::min(target.height(), mask.height());
    const int columns = std::min(target.width(), mask.width());
    if (rows < 2 || columns < 2) return result;
    const auto stride = static_cast<std::ptrdiff_t>(target.stride());
    const std::size_t n = mask.wordsPerRow() - 1;
    const std::vector<Word> clear(mask.wordsPerRow(), 0);
    const std::vector<Word> visited = columnWords(n, 1, columns);
    // Away from the right and bottom edges every choice lies inside the image.
    const std::vector<Word> inside = columnWords(n, 1, target.width() - 1);
    bool currentAny = anyMark(mask.marks(1));
    for (int y = 1; y < rows; ++y) {
        const std::span<const Word> above = mask.marks(y - 1);
        const std::span<const Word> current = mask.marks(y);
        const std::span<const Word> below = y + 1 < mask.height() ? mask.marks(y + 1) : clear;
        const bool belowAny = anyMark(below);
        // Marks come in areas: rows near marked ones probably have some, and
        // rows far from any need not be fetched.
        if ((currentAny || belowAny) && y + kRowsAhead < rows) {
            prefetchRow(target, y + kRowsAhead);
        }
        if (currentAny) {
            Byte* row = target.row(y);
            const bool lastRow = y + 1 == target.height();
            for (std::size_t i = 0; i < n; ++i) {
                const Word marked = current[i] & visited[i];
                if (marked == 0) continue;
                result.count += bits::setBitCount(marked);
                const Word left = current[i] << 1 | (i > 0 ? current[i - 1] >> (kWordBits - 1) : 0);
                const Word right = current[i] >> 1 | current[i + 1] << (kWordBits - 1);
                const Word up = above[i];
                const Word down = below[i];
                // A marked pixel takes an unmarked one or one of the row above, which
                // is done, so the pixels of a row may be filled in any order.
                const Word inner = lastRow ? 0 : marked & inside[i];
                copyFrom(row, i, inner & ~left, -3);
                copyFrom(row, i, inner & left & (~up | (right & down)), -stride);
                copyFrom(row, i, inner & left & up & ~right, 3);
                copyFrom(row, i, inner & left & up & right & ~down, stride);
                forEachBit(marked & ~inner, i, [&](int x) {
                    const std::size_t neighbours = std::size_t{markAt(current, x - 1)} |
                                                   std::size_t{markAt(above, x)} << 1 |
                                                   std::size_t{markAt(current, x + 1)} << 2 |
                                                   std::size_t{markAt(below, x)} << 3;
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
        currentAny = belowAny;
    }
    return result;
}

}  // namespace orlenta

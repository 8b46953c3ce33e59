#include "image/MaskMarks.h"

#include <algorithm>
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
using Word = MaskMarks::Word;
constexpr int kWordBits = MaskMarks::kWordBits;
constexpr std::size_t kWordBytes = 3 * kWordBits;
constexpr std::size_t kBlocksPerWord = kWordBits / raw::kBlockPixels;

bool isPureRed(const Byte* p) {
    return (p[raw::kBlue] | p[raw::kGreen] | (p[raw::kRed] ^ 0xFF)) == 0;
}

// The pure red pixels of the 64 from p on.
Word pureRed64(const Byte* p) {
    Word word = 0;
    for (int block = 0; block < kWordBits; block += raw::kBlockPixels) {
        word |= Word{bits::pureRed16(raw::at(p, block))} << block;
    }
    return word;
}

// Pixels of bits (a word's bits of the 64 from p on) become pure red.
void paint(Byte* p, Word bits) {
    forEachMark(bits, 0, [p](int x) { raw::store(raw::at(p, x), kMaskColour); });
}

// The pure red pixels of the whole 64 of a row into out; returns how many
// words. They are rare, so 64 pixels are first checked for any full byte.
std::size_t redWholeWords(const Byte* row, int width, std::span<Word> out) {
    std::size_t w = 0;
    for (int x = 0; x + kWordBits <= width; x += kWordBits, ++w) {
        const Byte* p = raw::at(row, x);
        out[w] = bits::anyByteFull(p, kBlocksPerWord) ? pureRed64(p) : 0;
    }
    return w;
}

#if defined(ORLENTA_HAVE_AVX2_CODE)
ORLENTA_AVX2 std::size_t redWholeWordsAvx2(const Byte* row, int width, std::span<Word> out) {
    std::size_t w = 0;
    for (int x = 0; x + kWordBits <= width; x += kWordBits, ++w) {
        const Byte* p = raw::at(row, x);
        out[w] = bits::avx2::anyByteFull64(p) ? bits::avx2::pureRed64(p) : 0;
    }
    return w;
}
#else
std::size_t redWholeWordsAvx2(const Byte* row, int width, std::span<Word> out) {
    return redWholeWords(row, width, out);
}
#endif

// The marks of the whole 64 pixels of a reference row, dark or pure red, into
// out; returns how many words. With Copy, the pixels also go to row, the
// marked ones pure red. Both are rare, so 64 pixels are looked at closer
// only when a byte of them is dark or full.
template <bool Copy>
std::size_t markWholeWords(const Byte* source, Byte* row, int width, Byte limit,
                           std::span<Word> out) {
    std::size_t w = 0;
    for (int x = 0; x + kWordBits <= width; x += kWordBits, ++w) {
        const Byte* s = raw::at(source, x);
        Word marks = bits::anyByteFull(s, kBlocksPerWord) ? pureRed64(s) : 0;
        if (bits::anyByteBelow(s, kBlocksPerWord, limit)) {
            for (int block = 0; block < kWordBits; block += raw::kBlockPixels) {
                marks |= Word{bits::redBelow16(raw::at(s, block), limit)} << block;
            }
        }
        if constexpr (Copy) {
            Byte* p = raw::at(row, x);
            std::memcpy(p, s, kWordBytes);
            paint(p, marks);
        }
        out[w] = marks;
    }
    return w;
}

#if defined(ORLENTA_HAVE_AVX2_CODE)
// markWholeWords with AVX2: the dark pixels come from the reds gathered out of
// the registers loaded, without a test first; only pure red, which is rare,
// is looked for after a test for full bytes. Everything is read from the
// source: loads of bytes just stored would span two stores and wait for both.
template <bool Copy>
ORLENTA_AVX2 std::size_t markWholeWordsAvx2(const Byte* source, Byte* row, int width, Byte limit,
                                            std::span<Word> out) {
    const __m256i highest = _mm256_set1_epi8(static_cast<char>(limit - 1));
    const __m256i full = _mm256_set1_epi8(-1);
    std::size_t w = 0;
    for (int x = 0; x + kWordBits <= width; x += kWordBits, ++w) {
        const Byte* s = raw::at(source, x);
        __m256i most = _mm256_setzero_si256();
        Word marks = 0;
        for (int half = 0; half < 2; ++half) {
            const std::ptrdiff_t offset = half * avx2::kBlockBytes;
            const __m256i a = bits::avx2::load(s + offset);
            const __m256i b = bits::avx2::load(s + offset + 32);
            const __m256i c = bits::avx2::load(s + offset + 64);
            if constexpr (Copy) {
                Byte* p = raw::at(row, x) + offset;
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), a);
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + 32), b);
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + 64), c);
            }
            most = _mm256_max_epu8(most, _mm256_max_epu8(a, _mm256_max_epu8(b, c)));
            const __m256i reds = avx2::gatherChannelOf(a, b, c, raw::kRed);
            const __m256i below = _mm256_cmpeq_epi8(_mm256_min_epu8(reds, highest), reds);
            marks |= Word{static_cast<std::uint32_t>(_mm256_movemask_epi8(below))} << (32 * half);
        }
        if constexpr (Copy) paint(raw::at(row, x), marks);
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi8(most, full)) != 0) {
            marks |= bits::avx2::pureRed64(s);
        }
        out[w] = marks;
    }
    return w;
}
#else
template <bool Copy>
std::size_t markWholeWordsAvx2(const Byte* source, Byte* row, int width, Byte limit,
                               std::span<Word> out) {
    return markWholeWords<Copy>(source, row, width, limit, out);
}
#endif

// How many reference rows ahead building asks for.
constexpr int kReadAhead = 3;

// The marks of a 24-bit reference for 1 <= limit <= 255, into picture too with Copy.
template <bool Copy>
void markRows(const Bitmap& reference, Byte limit, MaskMarks& marks, Bitmap* picture) {
    const int width = reference.width();
    const bool avx2 = cpu::hasAvx2();
    for (int y = 0; y < reference.height(); ++y) {
        if (y + kReadAhead < reference.height()) raw::prefetchRow(reference, y + kReadAhead);
        const Byte* source = reference.row(y);
        Byte* row = Copy ? picture->row(y) : nullptr;
        const std::span<Word> out = marks.row(y);
        const std::size_t w = avx2 ? markWholeWordsAvx2<Copy>(source, row, width, limit, out)
                                   : markWholeWords<Copy>(source, row, width, limit, out);
        const int x = static_cast<int>(w) * kWordBits;
        if (x == width) continue;
        Word tail = 0;
        for (int k = 0; x + k < width; ++k) {
            const Byte* p = raw::at(source, x + k);
            tail |= Word{p[raw::kRed] < limit || isPureRed(p)} << k;
        }
        if constexpr (Copy) {
            std::memcpy(raw::at(row, x), raw::at(source, x),
                        3 * static_cast<std::size_t>(width - x));
            paint(raw::at(row, x), tail);
        }
        out[w] = tail;
    }
}

}  // namespace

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
        const Word upTo = to == kWordBits ? ~Word{0} : (Word{1} << to) - 1;
        bitsOfWords[i] = upTo & ~((Word{1} << from) - 1);
    }
    return bitsOfWords;
}

MaskMarks redPixels(const Bitmap& picture) {
    if (picture.format() != PixelFormat::Bgr24) return redPixels(picture.toBgr24());
    const int width = picture.width();
    MaskMarks marks(width, picture.height());
    const bool avx2 = cpu::hasAvx2();
    for (int y = 0; y < picture.height(); ++y) {
        const Byte* row = picture.row(y);
        const std::span<Word> out = marks.row(y);
        const std::size_t w =
            avx2 ? redWholeWordsAvx2(row, width, out) : redWholeWords(row, width, out);
        const int x = static_cast<int>(w) * kWordBits;
        Word tail = 0;
        for (int k = 0; x + k < width; ++k) {
            tail |= Word{isPureRed(raw::at(row, x + k))} << k;
        }
        if (x < width) out[w] = tail;
    }
    return marks;
}

MaskMarks findMarks(const Bitmap& reference, int comparison, Bitmap* picture) {
    if (reference.format() != PixelFormat::Bgr24) {
        return findMarks(reference.toBgr24(), comparison, picture);
    }
    const int width = reference.width();
    const int height = reference.height();
    if (comparison <= 0) {
        if (picture != nullptr) *picture = reference;
        return redPixels(reference);
    }
    MaskMarks marks(width, height);
    if (comparison > 255) {
        const std::vector<Word> all = marks.columns(0, width);
        for (int y = 0; y < height; ++y) {
            std::ranges::copy(all, marks.row(y).begin());
        }
        if (picture != nullptr) {
            *picture = Bitmap::forOverwrite(width, height);
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    raw::store(raw::at(picture->row(y), x), kMaskColour);
                }
            }
        }
        return marks;
    }
    const auto limit = static_cast<Byte>(comparison);
    if (picture == nullptr) {
        markRows<false>(reference, limit, marks, nullptr);
    } else {
        *picture = Bitmap::forOverwrite(width, height);
        markRows<true>(reference, limit, marks, picture);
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

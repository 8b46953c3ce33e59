#include "image/PixelErrorFlags.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "image/Avx2Pixels.h"
#include "image/CpuFeatures.h"
#include "image/PixelBits.h"
#include "image/RawPixels.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orlenta::pixel_errors {
namespace {

using Byte = std::uint8_t;
using Word = std::uint64_t;

// Pixels per block of the AVX2 gather.
constexpr std::size_t kAvx2Pixels = 32;

Byte grayAt(const Byte* row, int x) {
    return raw::at(row, x)[raw::kRed];
}

#if defined(__SSE2__)
// The red bytes of the 16 pixels from p on. Interleaving the first halves of
// the three blocks with the second halves of the next, four times over,
// sorts the 48 bytes by their place in the pixel; of the last round only the
// reds are needed.
__m128i gatherRed16(const Byte* p) {
    static_assert(raw::kRed == 2);
    const auto load = [p](int k) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k));
    };
    const auto high = [](__m128i v) { return _mm_unpackhi_epi64(v, v); };
    __m128i a = load(0);
    __m128i b = load(16);
    __m128i c = load(32);
    for (int round = 0; round < 3; ++round) {
        const __m128i nextA = _mm_unpacklo_epi8(a, high(b));
        const __m128i nextB = _mm_unpacklo_epi8(high(a), c);
        c = _mm_unpacklo_epi8(b, high(c));
        a = nextA;
        b = nextB;
    }
    return _mm_unpacklo_epi8(b, high(c));
}

#endif

// The near and far bits of a row, word k in entry k + 1, with zero words
// in entry 0 and from entry words + 1 on (at least to the next multiple of
// four, so that words can be listed four at a time), and room to list the
// words, words + 4 entries.
struct PairWords {
    Word* near;
    Word* far;
    std::uint32_t* listed;
};

// Writes the x of the count set bits of a word whose first pixel is first to
// xs, in increasing order. Four entries whatever the count: a loop to the
// last bit would mispredict its end for most words, and most hold one to
// four. The top bit keeps the count of zeros defined without a branch; it
// does not change where the lowest set bit is.
[[gnu::always_inline]] inline void writePositions(Word bits, int first, int count, int* xs) {
    for (int slot = 0; slot < 4; ++slot) {
        xs[slot] = first + std::countr_zero(bits | Word{1} << 63);
        bits &= bits - 1;
    }
    for (int slot = 4; slot < count; ++slot) {
        xs[slot] = first + std::countr_zero(bits);
        bits &= bits - 1;
    }
}

// The flags of a word from its near and far bits, the words before and the
// near word after: x is the odd one out as the middle of x-1, x, x+1, the
// left of x, x+1, x+2 or the right of x-2, x-1, x. Pairs that leave the row
// have no bits, so neither do flags there.
[[gnu::always_inline]] inline Word flagWord(Word n, Word f, Word nearBefore, Word farBefore,
                                            Word nearAfter) {
    const Word nearLeft = n << 1 | nearBefore >> 63;   // near(x - 1)
    const Word nearLeft2 = n << 2 | nearBefore >> 62;  // near(x - 2)
    const Word nearRight = n >> 1 | nearAfter << 63;   // near(x + 1)
    const Word farLeft = f << 1 | farBefore >> 63;     // far(x - 1)
    const Word farLeft2 = f << 2 | farBefore >> 62;    // far(x - 2)
    return (nearLeft & n & ~farLeft) | (n & f & ~nearRight) | (farLeft2 & nearLeft & ~nearLeft2);
}

#if defined(ORLENTA_HAVE_AVX2_CODE)
// The grays of the whole blocks of 32 pixels of a row; returns the pixels
// done.
ORLENTA_AVX2 int gatherGraysAvx2(const Byte* row, int width, Byte* grays) {
    int x = 0;
    for (; x + static_cast<int>(kAvx2Pixels) <= width; x += static_cast<int>(kAvx2Pixels)) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(grays + x),
                            avx2::gatherChannel(raw::at(row, x), raw::kRed));
    }
    return x;
}

ORLENTA_AVX2_INLINE __m256i load32(const Byte* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// Bit j: gray j of a and of b differ by more than the limit; above is the
// limit + 1, and the test needs no inversion.
ORLENTA_AVX2_INLINE std::uint32_t beyond32(__m256i a, __m256i b, __m256i above) {
    const __m256i distance = _mm256_or_si256(_mm256_subs_epu8(a, b), _mm256_subs_epu8(b, a));
    return static_cast<std::uint32_t>(
        _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_max_epu8(distance, above), distance)));
}

#endif

#if defined(__SSE2__)
// The near and far bits of the 64 grays from g on, four 16-byte blocks.
struct Sse2Pairs {
    Byte limit;

    void operator()(const Byte* g, Word& near, Word& far) const {
        const __m128i above = _mm_set1_epi8(static_cast<char>(limit + 1));
        const auto load = [](const Byte* p) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        };
        const auto beyond = [above](__m128i a, __m128i b) {
            const __m128i distance = _mm_or_si128(_mm_subs_epu8(a, b), _mm_subs_epu8(b, a));
            return static_cast<Word>(static_cast<std::uint16_t>(
                _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(distance, above), distance))));
        };
        near = 0;
        far = 0;
        for (int block = 0; block < 4; ++block) {
            const Byte* p = g + 16 * block;
            const __m128i a = load(p);
            near |= beyond(a, load(p + 1)) << (16 * block);
            far |= beyond(a, load(p + 2)) << (16 * block);
        }
    }
    // std::popcount is a library call without -mpopcnt.
    struct Count {
        int operator()(Word w) const { return bits::setBitCount(w); }
    };
};
using BaselinePairs = Sse2Pairs;
#else
// One pair at a time.
struct PlainPairs {
    Byte limit;

    void operator()(const Byte* g, Word& near, Word& far) const {
        const auto beyond = [this](Byte a, Byte b) { return (a > b ? a - b : b - a) > limit; };
        near = 0;
        far = 0;
        for (int j = 0; j < 64; ++j) {
            near |= Word{beyond(g[j], g[j + 1])} << j;
            far |= Word{beyond(g[j], g[j + 2])} << j;
        }
    }
    struct Count {
        int operator()(Word w) const { return bits::setBitCount(w); }
    };
};
using BaselinePairs = PlainPairs;
#endif

// Clears the near and far bits of word k that pair pixels past the row:
// near(j) needs j + 1 in the row, far(j) j + 2.
void clearPastRow(std::size_t k, int width, Word& near, Word& far) {
    const std::int64_t farValid = std::int64_t{width} - 2 - static_cast<std::int64_t>(64 * k);
    if (farValid >= 64) return;
    const auto lowBits = [](std::int64_t count) {
        if (count <= 0) return Word{0};
        return count >= 64 ? ~Word{0} : (Word{1} << count) - 1;
    };
    near &= lowBits(farValid + 1);
    far &= lowBits(farValid);
}

// Only the last two words can pair pixels past the row.
void clearPastRowEnd(PairWords pairs, int width, std::size_t words) {
    for (std::size_t k = words >= 2 ? words - 2 : 0; k < words; ++k) {
        clearPastRow(k, width, pairs.near[k + 1], pairs.far[k + 1]);
    }
}

// Lists the words with a differing pair and returns how many there are.
// Without a branch per word: about one word in four has such a pair, and a
// test per word would guess wrong about as often.
std::size_t listWordsWithPairs(PairWords pairs, std::size_t words) {
    std::size_t listed = 0;
    for (std::size_t k = 0; k < words; ++k) {
        pairs.listed[listed] = static_cast<std::uint32_t>(k);
        listed += (pairs.near[k + 1] | pairs.far[k + 1]) != 0 ? 1 : 0;
    }
    return listed;
}

// The flags of a row, a word of 64 pixels at a time, from its pair bits.
// Only a listed word can hold flags, besides the first pixel of the word
// after it. Writes the positions of the flags to xs unless that is null.
template <typename Count>
int flagListedWords(PairWords pairs, std::size_t listed, Word* flags, std::size_t words, int* xs) {
    std::fill_n(flags, words, Word{0});
    const Word* near = pairs.near;
    const Word* far = pairs.far;
    int count = 0;
    for (std::size_t i = 0; i < listed; ++i) {
        const std::size_t k = pairs.listed[i];
        const Word n = near[k + 1];
        const Word f = far[k + 1];
        const Word flagged = flagWord(n, f, near[k], far[k], near[k + 2]);
        flags[k] = flagged;
        const int inWord = Count{}(flagged);
        if (xs != nullptr) writePositions(flagged, static_cast<int>(64 * k), inWord, xs + count);
        count += inWord;
        // The right pixel of the triple from 64 k + 62 on, when the next
        // word is not listed itself.
        const bool spills =
            (f >> 62 & n >> 63 & ~(n >> 62) & 1) != 0 && (near[k + 2] | far[k + 2]) == 0;
        if (spills) [[unlikely]] {
            flags[k + 1] = 1;
            if (xs != nullptr) xs[count] = static_cast<int>(64 * (k + 1));
            ++count;
        }
    }
    return count;
}

// The flags of a row from its grays: the pair bits of each word from pairs.
// The blocks read into the room after the row's grays.
template <typename Pairs>
int flagRowWith(const Pairs& pairs, const Byte* grays, int width, Word* flags, std::size_t words,
                int* xs, PairWords scratch) {
    for (std::size_t k = 0; k < words; ++k) {
        pairs(grays + 64 * k, scratch.near[k + 1], scratch.far[k + 1]);
    }
    clearPastRowEnd(scratch, width, words);
    return flagListedWords<typename Pairs::Count>(scratch, listWordsWithPairs(scratch, words),
                                                  flags, words, xs);
}

#if defined(ORLENTA_HAVE_AVX2_CODE)
// Bit j: gray j of g and gray j + kShift differ by more than the limit
// (above is the limit + 1); across holds the high lane of g and the low lane
// of the grays after it. The shifted grays come from the registers: loaded
// back from the grays just stored, they would wait for the stores.
template <int kShift>
ORLENTA_AVX2_INLINE std::uint32_t beyondShifted(__m256i g, __m256i across, __m256i above) {
    return beyond32(g, _mm256_alignr_epi8(across, g, kShift), above);
}

// Half a word of pair bits, 32 pixels; words are little-endian here.
ORLENTA_AVX2_INLINE void storeHalf(Byte* words, int half, std::uint32_t bits) {
    std::memcpy(words + 4 * static_cast<std::size_t>(half), &bits, sizeof bits);
}

// Copies a row, gathers its grays and sets the near and far bits of 32
// pixels at a time (half a word each) from the same loads, so that the
// work on the bits overlaps the waits for the next pixels. Returns the
// number of blocks of 32 pixels whose bits are set: all whole blocks but the
// last, which needs the pixels after it. Copies and gathers whole blocks only.
ORLENTA_AVX2 int copyAndPairAvx2(const Byte* row, int width, Byte* copy, Byte* grays, Byte limit,
                                 Byte* near, Byte* far, const Byte* nextRow, Byte* nextCopy) {
    const __m256i above = _mm256_set1_epi8(static_cast<char>(limit + 1));
    const int blocks = width / static_cast<int>(kAvx2Pixels);
    __m256i before = _mm256_setzero_si256();
    for (int block = 0; block < blocks; ++block) {
        const std::size_t i = static_cast<std::size_t>(block) * 3 * kAvx2Pixels;
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + i + 32));
        const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + i + 64));
        if (nextRow != nullptr) {  // at most 64 bytes apart: every line
            _mm_prefetch(reinterpret_cast<const char*>(nextRow + i), _MM_HINT_T0);
            _mm_prefetch(reinterpret_cast<const char*>(nextRow + i + 64), _MM_HINT_T0);
            __builtin_prefetch(nextCopy + i, 1);
            __builtin_prefetch(nextCopy + i + 64, 1);
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(copy + i), a);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(copy + i + 32), b);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(copy + i + 64), c);
        const __m256i g = avx2::gatherChannelOf(a, b, c, raw::kRed);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(grays + kAvx2Pixels * block), g);
        if (block > 0) {
            const __m256i across = _mm256_permute2x128_si256(before, g, 0x21);
            storeHalf(near, block - 1, beyondShifted<1>(before, across, above));
            storeHalf(far, block - 1, beyondShifted<2>(before, across, above));
        }
        before = g;
    }
    return std::max(blocks - 1, 0);
}

// The near and far bits of the 32 grays from g on, from loads.
ORLENTA_AVX2 void pairBlockAvx2(const Byte* g, Byte limit, Byte* near, Byte* far, int half) {
    const __m256i above = _mm256_set1_epi8(static_cast<char>(limit + 1));
    const __m256i low = load32(g);
    storeHalf(near, half, beyond32(low, load32(g + 1), above));
    storeHalf(far, half, beyond32(low, load32(g + 2), above));
}

// Entry m: the lanes whose bit is set in m, in increasing order.
constexpr auto kSetLanes = [] {
    std::array<std::array<std::uint32_t, 4>, 16> table{};
    for (std::uint32_t m = 0; m < 16; ++m) {
        std::uint32_t n = 0;
        for (std::uint32_t j = 0; j < 4; ++j) {
            if ((m >> j & 1) != 0) table[m][n++] = j;
        }
    }
    return table;
}();

// The flags of a row from its pair bits, four words at a time: the words
// on either side are the same arrays loaded a word earlier or later, so no
// word needs a branch. The words with flags are listed on the way (their
// indices for each combination among four from a table), and only they
// give positions.
ORLENTA_AVX2 int flagPairsAvx2(PairWords pairs, int width, Word* flags, std::size_t words,
                               int* xs) {
    clearPastRowEnd(pairs, width, words);
    std::size_t listed = 0;
    for (std::size_t k = 0; k < words; k += 4) {
        const Word* near = pairs.near + k + 1;
        const Word* far = pairs.far + k + 1;
        const __m256i n = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(near));
        const __m256i f = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(far));
        const __m256i nearBefore = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(near - 1));
        const __m256i farBefore = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(far - 1));
        const __m256i nearAfter = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(near + 1));
        // As in flagWord.
        const __m256i nearLeft =
            _mm256_or_si256(_mm256_slli_epi64(n, 1), _mm256_srli_epi64(nearBefore, 63));
        const __m256i nearLeft2 =
            _mm256_or_si256(_mm256_slli_epi64(n, 2), _mm256_srli_epi64(nearBefore, 62));
        const __m256i nearRight =
            _mm256_or_si256(_mm256_srli_epi64(n, 1), _mm256_slli_epi64(nearAfter, 63));
        const __m256i farLeft =
            _mm256_or_si256(_mm256_slli_epi64(f, 1), _mm256_srli_epi64(farBefore, 63));
        const __m256i farLeft2 =
            _mm256_or_si256(_mm256_slli_epi64(f, 2), _mm256_srli_epi64(farBefore, 62));
        const __m256i flagged = _mm256_or_si256(
            _mm256_or_si256(_mm256_andnot_si256(farLeft, _mm256_and_si256(nearLeft, n)),
                            _mm256_andnot_si256(nearRight, _mm256_and_si256(n, f))),
            _mm256_andnot_si256(nearLeft2, _mm256_and_si256(farLeft2, nearLeft)));
        if (k + 4 <= words) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(flags + k), flagged);
        } else {  // the row's last words only
            const __m256i lanes =
                _mm256_cmpgt_epi64(_mm256_set1_epi64x(static_cast<long long>(words - k)),
                                   _mm256_setr_epi64x(0, 1, 2, 3));
            _mm256_maskstore_epi64(reinterpret_cast<long long*>(flags + k), lanes, flagged);
        }
        const int none = _mm256_movemask_pd(
            _mm256_castsi256_pd(_mm256_cmpeq_epi64(flagged, _mm256_setzero_si256())));
        const int some = ~none & 0xF;
        const __m128i indices =
            _mm_add_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(kSetLanes[some].data())),
                          _mm_set1_epi32(static_cast<int>(k)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pairs.listed + listed), indices);
        listed += static_cast<std::size_t>(std::popcount(static_cast<unsigned>(some)));
    }
    int count = 0;
    for (std::size_t i = 0; i < listed; ++i) {
        const std::size_t k = pairs.listed[i];
        const Word bits = flags[k];
        const int inWord = std::popcount(bits);
        if (xs != nullptr) writePositions(bits, static_cast<int>(64 * k), inWord, xs + count);
        count += inWord;
    }
    return count;
}
#endif

}  // namespace

FlagBits::FlagBits(int width, int height)
    : wordsPerRow_((static_cast<std::size_t>(width) + 63) / 64),
      words_(
          std::make_unique_for_overwrite<Word[]>(wordsPerRow_ * static_cast<std::size_t>(height))) {
#if defined(ORLENTA_MARK_UNSET_PIXELS)
    // Test builds: flags that detection forgets to write are not zero.
    std::fill_n(words_.get(), wordsPerRow_ * static_cast<std::size_t>(height),
                Word{0xA5A5A5A5A5A5A5A5u});
#endif
}

int FlagBits::positionsInRow(int y, int* xs) const {
    const Word* words = rowWords(y);
    int n = 0;
    for (std::size_t k = 0; k < wordsPerRow_; ++k) {
        Word bits = words[k];
        if (bits == 0) continue;
        const int count = bits::setBitCount(bits);
        writePositions(bits, static_cast<int>(64 * k), count, xs + n);
        n += count;
    }
    return n;
}

void gatherGrays(const Byte* row, int width, Byte* grays) {
    int x = 0;
#if defined(ORLENTA_HAVE_AVX2_CODE)
    if (cpu::hasAvx2()) x = gatherGraysAvx2(row, width, grays);
#endif
#if defined(__SSE2__)
    for (; x + 16 <= width; x += 16) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(grays + x), gatherRed16(raw::at(row, x)));
    }
#endif
    // Pointers, as a byte store could alias anything else the loop reads.
    const Byte* red = raw::at(row, x) + raw::kRed;
    for (; x < width; ++x, red += 3) {
        grays[x] = *red;
    }
}

int rowsPerTurn(std::size_t stride) {
    constexpr std::size_t kTurnBytes = 192 * 1024;
    constexpr std::size_t kMostRows = 32;
    return static_cast<int>(
        std::clamp<std::size_t>(kTurnBytes / std::max<std::size_t>(stride, 1), 1, kMostRows));
}

std::size_t grayRowSize(int width) {
    // Whole words of 64 pixels and two grays more, in 32-byte blocks.
    const auto words = (static_cast<std::size_t>(width) + 63) / 64;
    return (words + 1) * 64;
}

Detector::Detector(const Bitmap& image, int abweichung)
    : image_(image),
      active_(image.width() >= 3 && abweichung >= 0 && abweichung < 255),
      limit_(static_cast<Byte>(active_ ? abweichung : 0)),
      avx2_(cpu::hasAvx2()),
      grays_(grayRowSize(image.width()), 0),
      words_((static_cast<std::size_t>(image.width()) + 63) / 64),
      nearWords_((words_ + 3) / 4 * 4 + 2, 0),
      farWords_(nearWords_.size(), 0),
      wordsWithPairs_(words_ + 4) {}

int Detector::flagRow(int y, FlagBits& flags, Bitmap& out, Byte* grays, int* positions) {
    const Byte* row = image_.row(y);
    Byte* copy = out.row(y);
    const int w = image_.width();
    Byte* target = grays != nullptr ? grays : grays_.data();
    const PairWords pairs{nearWords_.data(), farWords_.data(), wordsWithPairs_.data()};
#if defined(ORLENTA_HAVE_AVX2_CODE)
    if (avx2_) {
        const bool last = y + 1 == image_.height();
        Byte* near = reinterpret_cast<Byte*>(pairs.near + 1);
        Byte* far = reinterpret_cast<Byte*>(pairs.far + 1);
        const int done =
            copyAndPairAvx2(row, w, copy, target, limit_, near, far,
                            last ? nullptr : image_.row(y + 1), last ? nullptr : out.row(y + 1));
        // The pixels after the whole blocks, and the bits of the blocks left.
        const int whole = w / static_cast<int>(kAvx2Pixels) * static_cast<int>(kAvx2Pixels);
        const std::size_t copied = static_cast<std::size_t>(whole) * 3;
        std::memcpy(copy + copied, row + copied, image_.stride() - copied);
        for (int x = whole; x < w; ++x) {
            target[x] = grayAt(row, x);
        }
        for (int half = done; half < static_cast<int>(2 * words_); ++half) {
            pairBlockAvx2(target + kAvx2Pixels * static_cast<std::size_t>(half), limit_, near, far,
                          half);
        }
        return flagPairsAvx2(pairs, w, flags.rowWords(y), words_, positions);
    }
#endif
    std::memcpy(copy, row, image_.stride());
    gatherGrays(row, w, target);
    return flagRowWith(BaselinePairs{limit_}, target, w, flags.rowWords(y), words_, positions,
                       pairs);
}

}  // namespace orlenta::pixel_errors

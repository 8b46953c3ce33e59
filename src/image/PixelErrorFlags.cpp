#include "image/PixelErrorFlags.h"

#include <algorithm>
#include <array>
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

// Written so that the block loops below compile to byte max/min instructions.
Byte larger(Byte a, Byte b) {
    return a > b ? a : b;
}
Byte smaller(Byte a, Byte b) {
    return a < b ? a : b;
}

// 0xFF when the values differ by more than limit.
Byte differs(Byte a, Byte b, Byte limit) {
    return static_cast<Byte>(larger(a, b) - smaller(a, b)) > limit ? 0xFF : 0;
}

Byte grayAt(const Byte* row, int x) {
    return raw::at(row, x)[raw::kRed];
}

// Whether x is the odd one out of a triple of its row. near(j): pixels j and
// j+1 differ; far(j): pixels j and j+2 differ; both false where the pair
// leaves the row, so triples past the ends never fire.
bool flaggedAt(const Byte* row, int width, Byte limit, int x) {
    const auto near = [&](int j) {
        return j >= 0 && j + 1 < width && differs(grayAt(row, j), grayAt(row, j + 1), limit);
    };
    const auto far = [&](int j) {
        return j >= 0 && j + 2 < width && differs(grayAt(row, j), grayAt(row, j + 2), limit);
    };
    return (near(x - 1) && near(x) && !far(x - 1)) ||    // middle of x-1, x, x+1
           (near(x) && far(x) && !near(x + 1)) ||        // left of x, x+1, x+2
           (far(x - 2) && near(x - 1) && !near(x - 2));  // right of x-2, x-1, x
}

// flaggedAt for the 16 pixels from p on, each with two pixels on either side
// inside the row: bit i set when pixel i is flagged.
std::uint32_t flaggedBlock(const Byte* p, Byte limit) {
    std::array<Byte, raw::kBlockPixels + 4> g;  // gray values from two pixels before p
    for (std::size_t i = 0; i < g.size(); ++i) {
        g[i] = p[3 * static_cast<std::ptrdiff_t>(i) - 4];
    }
    std::array<Byte, raw::kBlockPixels> flags;
    for (std::size_t i = 0; i < flags.size(); ++i) {
        const Byte g0 = g[i], g1 = g[i + 1], g2 = g[i + 2], g3 = g[i + 3], g4 = g[i + 4];
        const Byte nearLeft2 = differs(g0, g1, limit), nearLeft = differs(g1, g2, limit);
        const Byte nearRight = differs(g2, g3, limit), nearRight2 = differs(g3, g4, limit);
        const Byte farLeft2 = differs(g0, g2, limit), farLeft = differs(g1, g3, limit);
        const Byte farRight = differs(g2, g4, limit);
        flags[i] = static_cast<Byte>((nearLeft & nearRight & ~farLeft) |
                                     (nearRight & farRight & ~nearRight2) |
                                     (farLeft2 & nearLeft & ~nearLeft2));
    }
    std::uint64_t words[2];
    std::memcpy(words, flags.data(), sizeof words);
    return static_cast<std::uint32_t>(raw::topBits(words[0]) | (raw::topBits(words[1]) << 8));
}

// Whether one of the 16 pixels from p on differs from its right neighbour
// by more than limit, in any channel. Every flag needs such a pair beside it:
// each of the three terms of flaggedAt holds near(x - 1) or near(x).
bool anyDifferingPair(const Byte* p, Byte limit) {
#if defined(__SSE2__)
    const __m128i limits = _mm_set1_epi8(static_cast<char>(limit));
    const auto beyond = [&](int k) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k + 3));
        const __m128i distance = _mm_or_si128(_mm_subs_epu8(a, b), _mm_subs_epu8(b, a));
        return _mm_subs_epu8(distance, limits);  // nonzero where distance > limit
    };
    const __m128i any = _mm_or_si128(_mm_or_si128(beyond(0), beyond(16)), beyond(32));
    return _mm_movemask_epi8(_mm_cmpeq_epi8(any, _mm_setzero_si128())) != 0xFFFF;
#else
    Byte any = 0;
    for (int k = 0; k < raw::kBlockBytes; ++k) {
        any |= differs(p[k], p[k + 3], limit);
    }
    return any != 0;
#endif
}

// The SSE2 or plain blocks of 16 pixels.
struct BaselineBlocks {
    static constexpr int kPixels = raw::kBlockPixels;
    static bool differing(const Byte* p, Byte limit) { return anyDifferingPair(p, limit); }
    static std::uint32_t flagged(const Byte* p, Byte limit) { return flaggedBlock(p, limit); }
};

#if defined(ORLENTA_HAVE_AVX2_CODE)
// Byte distances of the 32 bytes at p and the 32 bytes 3 later, the same
// byte of the next pixel.
ORLENTA_AVX2 __m256i nextPixelDistance(const Byte* p) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 3));
    return _mm256_or_si256(_mm256_subs_epu8(a, b), _mm256_subs_epu8(b, a));
}

// anyDifferingPair for the 32 pixels from p on.
ORLENTA_AVX2 bool anyDifferingPair32(const Byte* p, Byte limit) {
    const __m256i largest =
        _mm256_max_epu8(_mm256_max_epu8(nextPixelDistance(p), nextPixelDistance(p + 32)),
                        nextPixelDistance(p + 64));
    const __m256i beyond = _mm256_subs_epu8(largest, _mm256_set1_epi8(static_cast<char>(limit)));
    return _mm256_testz_si256(beyond, beyond) == 0;
}

// 0xFF where the bytes agree, that is differ by no more than limits.
ORLENTA_AVX2 __m256i agree(__m256i a, __m256i b, __m256i limits) {
    const __m256i distance = _mm256_or_si256(_mm256_subs_epu8(a, b), _mm256_subs_epu8(b, a));
    return _mm256_cmpeq_epi8(_mm256_max_epu8(distance, limits), limits);
}

// flaggedBlock for the 32 pixels from p on, on their gray values: five rows
// of 32 grays, shifted by -2 to 2 pixels, and the formula of flaggedAt.
ORLENTA_AVX2 std::uint32_t flaggedBlock32(const Byte* p, Byte limit) {
    const __m256i limits = _mm256_set1_epi8(static_cast<char>(limit));
    const __m256i g0 = avx2::gatherChannel(p - 6, raw::kRed);
    const __m256i g1 = avx2::gatherChannel(p - 3, raw::kRed);
    const __m256i g2 = avx2::gatherChannel(p, raw::kRed);
    const __m256i g3 = avx2::gatherChannel(p + 3, raw::kRed);
    const __m256i g4 = avx2::gatherChannel(p + 6, raw::kRed);
    const __m256i nearLeft2 = agree(g0, g1, limits), nearLeft = agree(g1, g2, limits);
    const __m256i nearRight = agree(g2, g3, limits), nearRight2 = agree(g3, g4, limits);
    const __m256i farLeft2 = agree(g0, g2, limits), farLeft = agree(g1, g3, limits);
    const __m256i farRight = agree(g2, g4, limits);
    // The three terms of flaggedAt in agreements: ~x & ~y & z.
    const __m256i middle = _mm256_andnot_si256(_mm256_or_si256(nearLeft, nearRight), farLeft);
    const __m256i left = _mm256_andnot_si256(_mm256_or_si256(nearRight, farRight), nearRight2);
    const __m256i right = _mm256_andnot_si256(_mm256_or_si256(farLeft2, nearLeft), nearLeft2);
    const __m256i flags = _mm256_or_si256(_mm256_or_si256(middle, left), right);
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(flags));  // lane 1 holds pixels 16-31
}

struct Avx2Blocks {
    static constexpr int kPixels = 32;
    ORLENTA_AVX2 static bool differing(const Byte* p, Byte limit) {
        return anyDifferingPair32(p, limit);
    }
    ORLENTA_AVX2 static std::uint32_t flagged(const Byte* p, Byte limit) {
        return flaggedBlock32(p, limit);
    }
};
#endif

// One row's detection, from left to right. Blocks are first checked for a
// differing pair; a block without one can have a flag only at its first
// pixel, from the pair it forms with the pixel before. The first two pixels,
// the last two and those of rows too short for a block are tested one by one.
class RowScan {
  public:
    RowScan(const Byte* row, int width, int y, Byte limit, FlagBits& flags)
        : row_(row), width_(width), y_(y), limit_(limit), flags_(flags) {
        for (; x_ < std::min(2, width_); ++x_) {
            test(x_);
        }
    }

    // Blocks need two pixels on either side.
    template <typename Blocks>
    [[gnu::always_inline]] inline void blocks() {
        for (; x_ + Blocks::kPixels + 2 <= width_; x_ += Blocks::kPixels) {
            const Byte* p = raw::at(row_, x_);
            const bool differing = Blocks::differing(p, limit_);
            if (differing) {
                const std::uint32_t bits = Blocks::flagged(p, limit_);
                flags_.setBits(x_, y_, bits);
                count_ += bits::setBitCount(bits);
            } else if (previousDiffering_) {
                test(x_);
            }
            previousDiffering_ = differing;
        }
    }

    // One more block that ends two pixels before the row's end, overlapping
    // the blocks before it, instead of testing each pixel between.
    template <typename Blocks>
    [[gnu::always_inline]] inline void lastBlock() {
        const int start = width_ - 2 - Blocks::kPixels;
        if (x_ >= width_ - 2 || start < 2) return;
        // Pixels before x_ are done; a block without a differing pair has no
        // flags past its first pixel.
        const Byte* p = raw::at(row_, start);
        if (Blocks::differing(p, limit_)) {
            const std::uint32_t bits = Blocks::flagged(p, limit_) & (~0u << (x_ - start));
            flags_.setBits(start, y_, bits);
            count_ += bits::setBitCount(bits);
        }
        x_ = width_ - 2;
    }

    int finish() {
        for (; x_ < width_; ++x_) {
            test(x_);
        }
        return count_;
    }

  private:
    void test(int x) {
        if (flaggedAt(row_, width_, limit_, x)) {
            flags_.set(x, y_);
            ++count_;
        }
    }

    const Byte* row_;
    int width_;
    int y_;
    Byte limit_;
    FlagBits& flags_;
    int x_ = 0;
    int count_ = 0;
    bool previousDiffering_ = true;  // the first block's first pixel has no block before
};

#if defined(ORLENTA_HAVE_AVX2_CODE)
ORLENTA_AVX2 void avx2Blocks(RowScan& scan) {
    scan.blocks<Avx2Blocks>();
    scan.lastBlock<Avx2Blocks>();
    scan.blocks<BaselineBlocks>();  // rows too short for the above
    scan.lastBlock<BaselineBlocks>();
}
#endif

}  // namespace

Detector::Detector(const Bitmap& image, int maxDeviation)
    : image_(image),
      active_(image.width() >= 3 && maxDeviation >= 0 && maxDeviation < 255),
      limit_(static_cast<Byte>(active_ ? maxDeviation : 0)),
      avx2_(cpu::hasAvx2()) {}

int Detector::flagRow(int y, FlagBits& flags) {
    RowScan scan(image_.row(y), image_.width(), y, limit_, flags);
#if defined(ORLENTA_HAVE_AVX2_CODE)
    if (avx2_) {
        avx2Blocks(scan);
        return scan.finish();
    }
#endif
    scan.blocks<BaselineBlocks>();
    scan.lastBlock<BaselineBlocks>();
    return scan.finish();
}

}  // namespace orlenta::pixel_errors

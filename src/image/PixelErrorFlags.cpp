#include "image/PixelErrorFlags.h"

#include <algorithm>
#include <array>
#include <cstring>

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

constexpr int kFirstBlockPixel = 2;  // blocks need two pixels on either side

// popcount is a library call without -mpopcnt.
int bitCount(std::uint32_t v) {
    v = v - ((v >> 1) & 0x55555555u);
    v = (v & 0x33333333u) + ((v >> 2) & 0x33333333u);
    v = (v + (v >> 4)) & 0x0F0F0F0Fu;
    return static_cast<int>((v * 0x01010101u) >> 24);
}

}  // namespace

Detector::Detector(const Bitmap& image, int maxDeviation)
    : image_(image),
      active_(image.width() >= 3 && maxDeviation >= 0 && maxDeviation < 255),
      limit_(static_cast<Byte>(active_ ? maxDeviation : 0)),
      blocks_(std::max(0, (image.width() - 2 - kFirstBlockPixel) / raw::kBlockPixels)) {}

// Blocks of 16 pixels are first checked for a differing pair; a block without
// one can have a flag only at its first pixel, from the pair it forms with
// the pixel before. The pixels outside the blocks are tested one by one.
int Detector::flagRow(int y, FlagBits& flags) {
    const int w = image_.width();
    const Byte* row = image_.row(y);
    int count = 0;
    const auto test = [&](int x) {
        if (flaggedAt(row, w, limit_, x)) {
            flags.set(x, y);
            ++count;
        }
    };
    const auto blockStart = [](int b) { return kFirstBlockPixel + b * raw::kBlockPixels; };
    for (int x = 0; x < std::min(kFirstBlockPixel, w); ++x) {
        test(x);
    }
    bool previousDiffering = true;  // the first block's first pixel has no block before
    for (int b = 0; b < blocks_; ++b) {
        const Byte* p = raw::at(row, blockStart(b));
        const bool differing = anyDifferingPair(p, limit_);
        if (differing) {
            const std::uint32_t bits = flaggedBlock(p, limit_);
            flags.setSixteen(blockStart(b), y, bits);
            count += bitCount(bits);
        } else if (previousDiffering) {
            test(blockStart(b));
        }
        previousDiffering = differing;
    }
    for (int x = std::max(kFirstBlockPixel, blockStart(blocks_)); x < w; ++x) {
        test(x);
    }
    return count;
}

}  // namespace orlenta::pixel_errors

/*
 * Finds the smallest and largest red byte of a picture, builds a table that spreads this range
 * over 0 .. 255, and rewrites every pixel in place as the gray its red byte maps to. Where vectors
 * are available, the table is replaced by a 16-bit multiplication, but only after multiplierFor()
 * has shown that it reproduces every entry in the range. Table and vector paths therefore give the
 * same bytes, and the choice between them affects speed alone. The vector loops leave their
 * remainder to the plain loops, so each of them must stop on a pixel boundary.
 */
#include "image/BrightnessStretch.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "image/Avx2Pixels.h"
#include "image/CpuFeatures.h"
#include "image/Errors.h"
#include "image/ExactProduct.h"
#include "image/PixelBits.h"

namespace orlenta {

namespace {

// The start values are reversed so that the first value seen replaces both. A range over no pixels
// stays 255 .. 0 and changes nothing in merged().
struct GrayRange {
    int smallest = 255;
    int largest = 0;
};

// The span must hold whole pixels: the last loop steps by 3 and stops only on exact equality with
// the end.
GrayRange redRange(std::span<const std::uint8_t> bytes) {
    GrayRange range;
    const std::uint8_t* p = bytes.data();
    const std::uint8_t* const end = p + bytes.size();
#if defined(__SSE2__)
    // 16 pixels as three vectors; the bytes that are not red are set to 255
    // for the minimum and to 0 for the maximum.
    if (end - p >= 48) {
        // Red is byte 2 of each pixel. Since 16 is no multiple of 3, its places shift from vector
        // to vector: 2, 5, 8 .. in the first, 1, 4, 7 .. in the second and 0, 3, 6 .. in the
        // third.
        const auto redMask = [](int offset) {
            alignas(16) std::array<std::uint8_t, 16> mask{};
            for (int j = 0; j < 16; ++j)
                mask[j] = (offset + j) % 3 == 2 ? 0xFF : 0;
            return _mm_load_si128(reinterpret_cast<const __m128i*>(mask.data()));
        };
        const __m128i red0 = redMask(0);
        const __m128i red1 = redMask(16);
        const __m128i red2 = redMask(32);
        const __m128i ones = _mm_set1_epi8(-1);
        const __m128i other0 = _mm_xor_si128(red0, ones);
        const __m128i other1 = _mm_xor_si128(red1, ones);
        const __m128i other2 = _mm_xor_si128(red2, ones);
        __m128i smallest = ones;
        __m128i largest = _mm_setzero_si128();
        // 48 is the smallest number of bytes that is a multiple of both 16 and 3, so every round
        // starts at a pixel and the three masks fit again.
        for (; end - p >= 48; p += 48) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
            const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32));
            smallest = _mm_min_epu8(smallest, _mm_or_si128(a, other0));
            smallest = _mm_min_epu8(smallest, _mm_or_si128(b, other1));
            smallest = _mm_min_epu8(smallest, _mm_or_si128(c, other2));
            largest = _mm_max_epu8(largest, _mm_and_si128(a, red0));
            largest = _mm_max_epu8(largest, _mm_and_si128(b, red1));
            largest = _mm_max_epu8(largest, _mm_and_si128(c, red2));
        }
        alignas(16) std::array<std::uint8_t, 16> low{};
        alignas(16) std::array<std::uint8_t, 16> high{};
        _mm_store_si128(reinterpret_cast<__m128i*>(low.data()), smallest);
        _mm_store_si128(reinterpret_cast<__m128i*>(high.data()), largest);
        // Each of the 16 lanes holds its own extreme, and lanes that met no red byte would still
        // hold 255 or 0, which cannot win here.
        range.smallest = *std::min_element(low.begin(), low.end());
        range.largest = *std::max_element(high.begin(), high.end());
    }
#endif
    // Takes what the vector loop left, fewer than 16 pixels, or the whole span without SSE2, and
    // continues from the range found so far.
    for (; p != end; p += 3) {
        range.smallest = std::min<int>(range.smallest, p[2]);
        range.largest = std::max<int>(range.largest, p[2]);
    }
    return range;
}

GrayRange merged(GrayRange a, GrayRange b) {
    return {std::min(a.smallest, b.smallest), std::max(a.largest, b.largest)};
}

#if defined(ORLENTA_HAVE_AVX2_CODE)
// 0xFF at the red bytes of the 32 bytes from offset on, counted from a pixel start.
ORLENTA_AVX2 __m256i redBytes(int offset) {
    alignas(32) std::array<std::uint8_t, 32> mask{};
    for (int j = 0; j < 32; ++j)
        mask[j] = (offset + j) % 3 == 2 ? 0xFF : 0;
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(mask.data()));
}

ORLENTA_AVX2 GrayRange redRangeAvx2(std::span<const std::uint8_t> bytes) {
    const std::uint8_t* p = bytes.data();
    const std::uint8_t* const end = p + bytes.size();
    // Red bytes in 96 bytes as three vectors: the other bytes are set to 255
    // for the minimum and to 0 for the maximum.
    const __m256i red[3] = {redBytes(0), redBytes(32), redBytes(64)};
    const __m256i other[3] = {_mm256_xor_si256(red[0], _mm256_set1_epi8(-1)),
                              _mm256_xor_si256(red[1], _mm256_set1_epi8(-1)),
                              _mm256_xor_si256(red[2], _mm256_set1_epi8(-1))};
    __m256i smallest = _mm256_set1_epi8(-1);
    __m256i largest = _mm256_setzero_si256();
    // The same masking as in redRange() with blocks of 32 pixels; three masks repeat because 96 is
    // a multiple of 3.
    for (; end - p >= avx2::kBlockBytes; p += avx2::kBlockBytes) {
        for (int k = 0; k < 3; ++k) {
            const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * k));
            smallest = _mm256_min_epu8(smallest, _mm256_or_si256(v, other[k]));
            largest = _mm256_max_epu8(largest, _mm256_and_si256(v, red[k]));
        }
    }
    alignas(32) std::array<std::uint8_t, 32> low{};
    alignas(32) std::array<std::uint8_t, 32> high{};
    _mm256_store_si256(reinterpret_cast<__m256i*>(low.data()), smallest);
    _mm256_store_si256(reinterpret_cast<__m256i*>(high.data()), largest);
    const GrayRange blocks{*std::min_element(low.begin(), low.end()),
                           *std::max_element(high.begin(), high.end())};
    // The rest is shorter than a block and goes to the baseline loop. If there was no full block,
    // the first range is still 255 .. 0 and drops out.
    return merged(blocks, redRange({p, end}));
}
#endif

// Every pixel becomes the gray colour of table[red]; four pixels are stored as
// one 12-byte group where the byte order allows it.
void applyToRed(std::uint8_t* p, std::uint8_t* const end,
                const std::array<std::uint8_t, 256>& table) {
    // The packed integers below rely on the low byte being stored first; other machines use the
    // plain loop for everything.
    if constexpr (std::endian::native == std::endian::little) {
        for (; end - p >= 12; p += 12) {
            // All four red bytes are read before anything is stored, because the result overwrites
            // its own source.
            const std::uint64_t a = table[p[2]];
            const std::uint64_t b = table[p[5]];
            const std::uint64_t c = table[p[8]];
            const std::uint32_t d = table[p[11]];
            // Bytes 0 .. 2 take a, 3 .. 5 take b, and 6 and 7 the first two of c. The second word
            // begins with the third byte of c, followed by three of d.
            const std::uint64_t first = a * 0x010101u | (b * 0x010101u) << 24 | (c * 0x0101u) << 48;
            const auto second = static_cast<std::uint32_t>(c | d * 0x010101u << 8);
            std::memcpy(p, &first, 8);
            std::memcpy(p + 8, &second, 4);
        }
    }
    for (; p != end; p += 3) {
        const std::uint8_t v = table[p[2]];
        p[0] = v;
        p[1] = v;
        p[2] = v;
    }
}

#if defined(__SSE2__)
// table[g] = min(255, (g - smallest) * multiplier / 2^16) for every g in the
// range, checked entry by entry, so that gray pixels can be computed 16 bytes
// at a time instead of looked up.
struct StretchMultiplier {
    int smallest;
    int high;  // multiplier / 2^16, at most 256 so that sums fit 16 bits
    int low;   // multiplier % 2^16
};

// The range must not be uniform, as its width is the divisor; stretchBrightness() throws for that
// case before it calls this.
std::optional<StretchMultiplier> multiplierFor(const GrayRange& range,
                                               const std::array<std::uint8_t, 256>& table) {
    const std::int64_t span = range.largest - range.smallest;
    // 2^24 / span rounded up, that is 256 / span in units of 2^-16. For span 100 this is 167773,
    // and d = 50 gives 8388650 >> 16 = 128 as wanted; rounded down, 167772 would give 127.
    const std::int64_t nearest = ((std::int64_t{1} << 24) + span - 1) / span;
    for (const std::int64_t m : {nearest, nearest - 1, nearest + 1}) {
        // Keeps the high part at 256 or less. That value is needed for span 1, where the
        // multiplier is exactly 2^24.
        if (m < 0 || m >= std::int64_t{257} << 16) continue;
        bool exact = true;
        // Only distances up to the span are compared, as no red byte of the picture lies outside
        // the range.
        for (std::int64_t d = 0; d <= span && exact; ++d)
            exact = std::min<std::int64_t>(255, d * m >> 16) == table[range.smallest + d];
        if (exact)
            return StretchMultiplier{range.smallest, static_cast<int>(m >> 16),
                                     static_cast<int>(m & 0xFFFF)};
    }
    return std::nullopt;
}

// Gray pixels are stretched byte by byte; every byte of a gray pixel lies in
// the red range, so g - smallest never goes below zero.
void applyComputed(std::uint8_t* p, std::uint8_t* const end, const StretchMultiplier& multiplier,
                   const std::array<std::uint8_t, 256>& table) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i smallest = _mm_set1_epi16(static_cast<short>(multiplier.smallest));
    const __m128i high = _mm_set1_epi16(static_cast<short>(multiplier.high));
    const __m128i low =
        _mm_set1_epi16(static_cast<short>(static_cast<std::uint16_t>(multiplier.low)));
    const __m128i top = _mm_set1_epi16(255);
    const auto stretch = [&](__m128i words) {
        const __m128i d = _mm_sub_epi16(words, smallest);
        // Gives floor(d * multiplier / 2^16) exactly: d * high is a whole number, and mulhi keeps
        // the whole part of d * low / 2^16.
        const __m128i v = _mm_add_epi16(_mm_mullo_epi16(d, high), _mm_mulhi_epu16(d, low));
        // SSE2 has no unsigned 16-bit minimum. The saturating difference is the excess over 255,
        // or 0 if there is none: 256 loses 1, while 200 loses nothing.
        return _mm_sub_epi16(v, _mm_subs_epu16(v, top));  // unsigned minimum with 255
    };
    for (; end - p > 48; p += 48) {
        // Blue and green of a colour pixel may lie below the smallest red, where the subtraction
        // would wrap, and they must not affect the result anyway. Such a block goes through the
        // table, which looks at red only.
        if (!bits::sixteenGrayPixels(p)) {
            applyToRed(p, p + 48, table);
            continue;
        }
        for (int k = 0; k < 48; k += 16) {
            auto* const at = reinterpret_cast<__m128i*>(p + k);
            const __m128i bytes = _mm_loadu_si128(at);
            // Bytes are widened to 16-bit words for the arithmetic and packed again in the same
            // order; the values are at most 255 by then, so packing changes none.
            _mm_storeu_si128(at, _mm_packus_epi16(stretch(_mm_unpacklo_epi8(bytes, zero)),
                                                  stretch(_mm_unpackhi_epi8(bytes, zero))));
        }
    }
    applyToRed(p, end, table);
}
#endif

#if defined(ORLENTA_HAVE_AVX2_CODE)
// Only the red byte of a pixel counts: it is gathered, stretched and written
// to all three bytes, so colour pixels need no separate path.
struct WideMultiplier {
    // The three parts of StretchMultiplier, each repeated in all sixteen 16-bit lanes.
    __m256i smallest;
    __m256i high;
    __m256i low;
};

// The arithmetic of the stretch in applyComputed(), with the minimum as one instruction. The words
// must be red values of the range, so that the difference is never negative.
ORLENTA_AVX2 __m256i stretchWords(__m256i words, const WideMultiplier& m) {
    const __m256i d = _mm256_sub_epi16(words, m.smallest);
    const __m256i v = _mm256_add_epi16(_mm256_mullo_epi16(d, m.high), _mm256_mulhi_epu16(d, m.low));
    return _mm256_min_epu16(v, _mm256_set1_epi16(255));
}

ORLENTA_AVX2 void applyComputedAvx2(std::uint8_t* p, std::uint8_t* const end,
                                    const StretchMultiplier& multiplier,
                                    const std::array<std::uint8_t, 256>& table) {
    const __m256i zero = _mm256_setzero_si256();
    const WideMultiplier m{
        _mm256_set1_epi16(static_cast<short>(multiplier.smallest)),
        _mm256_set1_epi16(static_cast<short>(multiplier.high)),
        _mm256_set1_epi16(static_cast<short>(static_cast<std::uint16_t>(multiplier.low)))};
    for (; end - p >= avx2::kBlockBytes; p += avx2::kBlockBytes) {
        const __m256i red = avx2::gatherChannel(p, 2);
        // Unpacking and packing both work within each 128-bit half, so the two cancel out and the
        // 32 values keep their order.
        avx2::storeGrays(p, _mm256_packus_epi16(stretchWords(_mm256_unpacklo_epi8(red, zero), m),
                                                stretchWords(_mm256_unpackhi_epi8(red, zero), m)));
    }
    applyToRed(p, end, table);
}
#endif

}  // namespace

Bitmap stretchBrightness(Bitmap image) {
    if (image.format() != PixelFormat::Bgr24) image = image.toBgr24();
    // Must come before the range is used: without pixels it is 255 .. 0, which the test for a
    // uniform picture would let through with a width of -255.
    if (image.isEmpty()) return image;

#if defined(ORLENTA_HAVE_AVX2_CODE)
    const bool wide = cpu::hasAvx2();
    const GrayRange range = wide ? redRangeAvx2(image.bytes()) : redRange(image.bytes());
#else
    const GrayRange range = redRange(image.bytes());
#endif
    if (range.smallest == range.largest) throw UserError(kDivisionByZeroText);

    const ExactFactor factor(extendedQuotient(256, range.largest - range.smallest));
    // For a range of 50 .. 150 the factor is 2.56: 51 becomes 2, 100 becomes 128, and 150 would be
    // 256 and is limited to 255. Entries outside the range stay 0 and are never looked up.
    std::array<std::uint8_t, 256> stretched{};
    for (int g = range.smallest; g <= range.largest; ++g) {
        stretched[g] = static_cast<std::uint8_t>(
            std::min<std::int64_t>(255, factor.truncatedProduct(g - range.smallest)));
    }
    std::uint8_t* const begin = image.bytes().data();
    std::uint8_t* const end = begin + image.bytes().size();
#if defined(__SSE2__)
    // The multiplier is derived from the finished table, so the table stays the reference; it also
    // serves the remainders and colour blocks.
    if (const auto multiplier = multiplierFor(range, stretched)) {
#if defined(ORLENTA_HAVE_AVX2_CODE)
        if (wide) {
            applyComputedAvx2(begin, end, *multiplier, stretched);
            return image;
        }
#endif
        applyComputed(begin, end, *multiplier, stretched);
        return image;
    }
#endif
    // Reached when no multiplier reproduces the table, or in a build without SSE2.
    applyToRed(begin, end, stretched);
    return image;
}

}  // namespace orlenta

#pragma once

// The tests of PixelBits.h on 32 or 64 Bgr24 pixels at once with AVX2 (32
// bytes per operation). Call them only from code that runs when
// cpu::hasAvx2() is true. Each reads exactly the pixels it names.

#include <cstdint>

#include "image/PixelBits.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ORLENTA_HAVE_AVX2_CODE 1

namespace orlenta::bits::avx2 {

#define ORLENTA_AVX2 __attribute__((target("avx2"), always_inline)) inline

ORLENTA_AVX2 __m256i load(const std::uint8_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// Bit k set when byte k of the 32 from p on is below limit (limit >= 1).
ORLENTA_AVX2 std::uint32_t bytesBelow32(const std::uint8_t* p, std::uint8_t limit) {
    const __m256i highest = _mm256_set1_epi8(static_cast<char>(limit - 1));
    const __m256i v = load(p);
    return static_cast<std::uint32_t>(
        _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_min_epu8(v, highest), v)));
}

// Bit k set when byte k of the 32 from p on equals byte k of pattern.
ORLENTA_AVX2 std::uint32_t equalBytes32(const std::uint8_t* p, const std::uint8_t* pattern) {
    return static_cast<std::uint32_t>(
        _mm256_movemask_epi8(_mm256_cmpeq_epi8(load(p), load(pattern))));
}

// The 96-bit byte mask of 32 pixels, low and high, split into the 48 bits of
// each 16, and f applied to both halves.
template <typename F>
ORLENTA_AVX2 std::uint32_t perHalf(std::uint64_t low, std::uint64_t high, F f) {
    constexpr std::uint64_t k48 = (std::uint64_t{1} << 48) - 1;
    return f(low & k48) | f((low >> 48) | (high << 16)) << 16;
}

// Whether any byte of the 64 pixels (192 bytes) from p on is below limit (limit >= 1).
ORLENTA_AVX2 bool anyByteBelow64(const std::uint8_t* p, std::uint8_t limit) {
    const __m256i least =
        _mm256_min_epu8(_mm256_min_epu8(_mm256_min_epu8(load(p), load(p + 32)),
                                        _mm256_min_epu8(load(p + 64), load(p + 96))),
                        _mm256_min_epu8(load(p + 128), load(p + 160)));
    const __m256i highest = _mm256_set1_epi8(static_cast<char>(limit - 1));
    return _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_min_epu8(least, highest), least)) != 0;
}

// Whether any byte of the 64 pixels (192 bytes) from p on is 0xFF.
ORLENTA_AVX2 bool anyByteFull64(const std::uint8_t* p) {
    const __m256i most =
        _mm256_max_epu8(_mm256_max_epu8(_mm256_max_epu8(load(p), load(p + 32)),
                                        _mm256_max_epu8(load(p + 64), load(p + 96))),
                        _mm256_max_epu8(load(p + 128), load(p + 160)));
    return _mm256_movemask_epi8(_mm256_cmpeq_epi8(most, _mm256_set1_epi8(-1))) != 0;
}

// Bit i set when pixel i of the 32 from p on has a red byte below limit.
ORLENTA_AVX2 std::uint32_t redBelow32(const std::uint8_t* p, std::uint8_t limit) {
    const std::uint64_t low = bytesBelow32(p, limit) | std::uint64_t{bytesBelow32(p + 32, limit)}
                                                           << 32;
    const std::uint64_t high = bytesBelow32(p + 64, limit);
    return perHalf(low, high, [](std::uint64_t m) {
        return gatherEveryThird((m >> raw::kRed) & kFirstBytes);
    });
}

// Bit i set when pixel i of the 32 from p on is pure red 0x0000FF.
ORLENTA_AVX2 std::uint32_t pureRed32(const std::uint8_t* p) {
    // The pattern repeats every three bytes: 32 of its bytes from an offset of
    // the same remainder serve for each part (0, 32 % 3 = 2, 64 % 3 = 1).
    const std::uint8_t* red = raw::kRedBytes.data();
    const std::uint64_t low = equalBytes32(p, red) | std::uint64_t{equalBytes32(p + 32, red + 2)}
                                                         << 32;
    const std::uint64_t high = equalBytes32(p + 64, red + 16);
    return perHalf(low, high, [](std::uint64_t m) {
        return gatherEveryThird(m & (m >> 1) & (m >> 2) & kFirstBytes);
    });
}

#undef ORLENTA_AVX2

}  // namespace orlenta::bits::avx2

#endif

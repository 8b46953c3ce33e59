#pragma once

// Tests on 64 Bgr24 pixels (192 bytes) at once with AVX2, 32 bytes per
// operation; the answers as in PixelBits.h. Call them only from code that runs
// when cpu::hasAvx2() is true. Each reads exactly the 192 bytes.

#include <cstdint>

#include "image/PixelBits.h"

#include "image/Avx2Target.h"

#if defined(ORLENTA_HAVE_AVX2_CODE)

namespace orlenta::bits::avx2 {

ORLENTA_AVX2_INLINE __m256i load(const std::uint8_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// Whether any byte of the 64 pixels (192 bytes) from p on is below limit (limit >= 1).
ORLENTA_AVX2_INLINE bool anyByteBelow64(const std::uint8_t* p, std::uint8_t limit) {
    const __m256i least =
        _mm256_min_epu8(_mm256_min_epu8(_mm256_min_epu8(load(p), load(p + 32)),
                                        _mm256_min_epu8(load(p + 64), load(p + 96))),
                        _mm256_min_epu8(load(p + 128), load(p + 160)));
    const __m256i highest = _mm256_set1_epi8(static_cast<char>(limit - 1));
    return _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_min_epu8(least, highest), least)) != 0;
}

// Whether any byte of the 64 pixels (192 bytes) from p on is 0xFF.
ORLENTA_AVX2_INLINE bool anyByteFull64(const std::uint8_t* p) {
    const __m256i most =
        _mm256_max_epu8(_mm256_max_epu8(_mm256_max_epu8(load(p), load(p + 32)),
                                        _mm256_max_epu8(load(p + 64), load(p + 96))),
                        _mm256_max_epu8(load(p + 128), load(p + 160)));
    return _mm256_movemask_epi8(_mm256_cmpeq_epi8(most, _mm256_set1_epi8(-1))) != 0;
}

// Group g (0..7) of the 64 pixels (192 bytes) from p on: eight pixels, one in
// each 32-bit lane with the top byte zero.
ORLENTA_AVX2_INLINE __m256i eightPixels(const std::uint8_t* p, int group) {
    // Within each 128-bit half, pixel i (bytes 3i..3i+2) to lane i.
    const __m256i spread = _mm256_broadcastsi128_si256(
        _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1));
    // The 24 bytes of a group start the 32 loaded, so the upper half takes
    // 32-bit words 3..6; the last group is loaded 8 bytes early so as not to
    // read past the 192.
    if (group < 7) {
        const __m256i halves = _mm256_setr_epi32(0, 1, 2, 3, 3, 4, 5, 6);
        return _mm256_shuffle_epi8(_mm256_permutevar8x32_epi32(load(p + 24 * group), halves),
                                   spread);
    }
    const __m256i lastHalves = _mm256_setr_epi32(2, 3, 4, 5, 5, 6, 7, 7);
    return _mm256_shuffle_epi8(_mm256_permutevar8x32_epi32(load(p + 160), lastHalves), spread);
}

// One bit per 32-bit lane: the lanes whose top bit is set.
ORLENTA_AVX2_INLINE std::uint64_t laneBits(__m256i v) {
    return static_cast<std::uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(v)));
}

// Bit i set when pixel i of the 64 (192 bytes) from p on is pure red 0x0000FF.
ORLENTA_AVX2_INLINE std::uint64_t pureRed64(const std::uint8_t* p) {
    const __m256i red = _mm256_set1_epi32(0x00FF0000);
    std::uint64_t marks = 0;
    for (int group = 0; group < 8; ++group) {
        marks |= laneBits(_mm256_cmpeq_epi32(eightPixels(p, group), red)) << (8 * group);
    }
    return marks;
}

}  // namespace orlenta::bits::avx2

#endif

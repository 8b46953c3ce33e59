#pragma once

// Thirty-two Bgr24 pixels (96 bytes) at a time with AVX2. The 256-bit byte
// shuffle only moves bytes within a 128-bit lane, so the pixels are held as two
// blocks of sixteen: lane 0 takes pixels 0-15, lane 1 pixels 16-31, and one
// shuffle pattern gathers or spreads a channel in both.
//
// For functions compiled with ORLENTA_AVX2 and called only when
// cpu::hasAvx2() is true.

#include <array>
#include <cstddef>
#include <cstdint>

#include "image/Avx2Target.h"

#if defined(ORLENTA_HAVE_AVX2_CODE)

namespace orlenta::avx2 {

inline constexpr std::ptrdiff_t kBlockBytes = 96;

namespace detail {

using Pattern = std::array<std::int8_t, 16>;

// Byte j of the result takes byte 3 j + channel of the 48-byte block, where
// that byte lies in the part from offset part * 16; else 0 (index -128).
constexpr Pattern gatherPattern(int part, int channel) {
    Pattern p{};
    for (int j = 0; j < 16; ++j) {
        const int byte = 3 * j + channel - 16 * part;
        p[j] = static_cast<std::int8_t>(byte >= 0 && byte < 16 ? byte : -128);
    }
    return p;
}

// Byte i of the part from offset part * 16 takes value j of its pixel.
constexpr Pattern spreadPattern(int part) {
    Pattern p{};
    for (int i = 0; i < 16; ++i)
        p[i] = static_cast<std::int8_t>((16 * part + i) / 3);
    return p;
}

ORLENTA_AVX2_INLINE __m256i bothLanes(const Pattern& p) {
    const __m128i half = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p.data()));
    return _mm256_broadcastsi128_si256(half);
}

// Part part (16 bytes) of the first block from lane 0, of the second from lane 1.
ORLENTA_AVX2_INLINE void storeParts(std::uint8_t* p, int part, __m256i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 16 * part), _mm256_castsi256_si128(v));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 48 + 16 * part),
                     _mm256_extracti128_si256(v, 1));
}

}  // namespace detail

// One channel (0 blue, 1 green, 2 red) of 32 pixels held in a, b and c,
// their bytes 0-31, 32-63 and 64-95: byte j of lane 0 is pixel j, byte j of
// lane 1 pixel 16 + j. The parts come from the three 32-byte blocks,
// rearranged, which costs less than six 16-byte loads.
ORLENTA_AVX2_INLINE __m256i gatherChannelOf(__m256i a, __m256i b, __m256i c, int channel) {
    using detail::bothLanes;
    using detail::gatherPattern;
    // Bytes 0-15 and 48-63, 16-31 and 64-79, 32-47 and 80-95.
    const __m256i part0 = _mm256_permute2x128_si256(a, b, 0x30);
    const __m256i part1 = _mm256_permute2x128_si256(a, c, 0x21);
    const __m256i part2 = _mm256_permute2x128_si256(b, c, 0x30);
    return _mm256_or_si256(
        _mm256_or_si256(_mm256_shuffle_epi8(part0, bothLanes(gatherPattern(0, channel))),
                        _mm256_shuffle_epi8(part1, bothLanes(gatherPattern(1, channel)))),
        _mm256_shuffle_epi8(part2, bothLanes(gatherPattern(2, channel))));
}

// The same for the 32 pixels from p on.
ORLENTA_AVX2_INLINE __m256i gatherChannel(const std::uint8_t* p, int channel) {
    return gatherChannelOf(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)),
                           _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32)),
                           _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 64)), channel);
}

// Writes the 32 pixels from p on as the grays of values, laid out as
// gatherChannel gives them.
ORLENTA_AVX2_INLINE void storeGrays(std::uint8_t* p, __m256i values) {
    for (int part = 0; part < 3; ++part) {
        const __m256i spread = detail::bothLanes(detail::spreadPattern(part));
        detail::storeParts(p, part, _mm256_shuffle_epi8(values, spread));
    }
}

namespace detail {

// Bit i: byte offset + i is not the last byte of its pixel.
constexpr std::uint32_t pairsInsidePixels(int offset) {
    std::uint32_t bits = 0;
    for (int i = 0; i < 32; ++i) {
        if ((offset + i) % 3 != 2) bits |= std::uint32_t{1} << i;
    }
    return bits;
}

ORLENTA_AVX2_INLINE bool pairsEqual(const std::uint8_t* p, int offset) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + offset));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + offset + 1));
    const auto equal = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(a, b)));
    return (equal & pairsInsidePixels(offset)) == pairsInsidePixels(offset);
}

}  // namespace detail

// Whether the 32 pixels from p on are all gray; reads one byte past them.
// Each byte is compared with the next one; only pairs inside a pixel count.
ORLENTA_AVX2_INLINE bool allGray(const std::uint8_t* p) {
    return detail::pairsEqual(p, 0) && detail::pairsEqual(p, 32) && detail::pairsEqual(p, 64);
}

}  // namespace orlenta::avx2

#endif

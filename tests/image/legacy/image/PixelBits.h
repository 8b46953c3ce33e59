#pragma once

// Sixteen Bgr24 pixels (48 bytes) tested at once and the answer packed into
// one bit per pixel, bit i for pixel i. Reads exactly the 48 bytes, never
// past them (except sixteenGrayPixels, which says so). SSE2 where the
// compiler offers it, plain loops otherwise.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "image/RawPixels.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orlenta::bits {

// Bits 0, 3, 6, ... 45 of a 48-bit byte mask: the first byte of each pixel.
inline constexpr std::uint64_t kFirstBytes = 0x249249249249u;

// The number of set bits of v; std::popcount is a library call on the x86-64
// baseline (no -mpopcnt).
inline int setBitCount(std::uint64_t v) {
    v -= (v >> 1) & 0x5555555555555555u;
    v = (v & 0x3333333333333333u) + ((v >> 2) & 0x3333333333333333u);
    v = (v + (v >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
    return static_cast<int>((v * 0x0101010101010101u) >> 56);
}

// Bit 3i (i < 16) of v moved to bit i; the other bits of v must be clear.
inline std::uint32_t gatherEveryThird(std::uint64_t v) {
    v = (v | (v >> 2)) & 0x0C30C30C30C3u;
    v = (v | (v >> 4)) & 0x00F00F00F00Fu;
    v = (v | (v >> 8)) & 0x0000FF0000FFu;
    v = (v | (v >> 16)) & 0xFFFFu;
    return static_cast<std::uint32_t>(v);
}

#if defined(__SSE2__)
inline std::uint64_t movemask48(__m128i a, __m128i b, __m128i c) {
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(a))) |
           static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(b))) << 16 |
           static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(c))) << 32;
}
#endif

// Bit k set when byte k of p equals byte k of pattern.
inline std::uint64_t equalBytes(const std::uint8_t* p, const raw::Block& pattern) {
#if defined(__SSE2__)
    const auto load = [](const std::uint8_t* q) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
    };
    return movemask48(_mm_cmpeq_epi8(load(p), load(pattern.data())),
                      _mm_cmpeq_epi8(load(p + 16), load(pattern.data() + 16)),
                      _mm_cmpeq_epi8(load(p + 32), load(pattern.data() + 32)));
#else
    std::uint64_t mask = 0;
    for (std::size_t k = 0; k < pattern.size(); ++k) {
        mask |= static_cast<std::uint64_t>(p[k] == pattern[k]) << k;
    }
    return mask;
#endif
}

// Bit k set when byte k of p is below limit (limit >= 1).
inline std::uint64_t bytesBelow(const std::uint8_t* p, std::uint8_t limit) {
#if defined(__SSE2__)
    const __m128i highest = _mm_set1_epi8(static_cast<char>(limit - 1));
    const auto below = [highest](const std::uint8_t* q) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
        return _mm_cmpeq_epi8(_mm_min_epu8(v, highest), v);
    };
    return movemask48(below(p), below(p + 16), below(p + 32));
#else
    std::uint64_t mask = 0;
    for (std::size_t k = 0; k < raw::kBlockBytes; ++k) {
        mask |= static_cast<std::uint64_t>(p[k] < limit) << k;
    }
    return mask;
#endif
}

// Quick filters over whole blocks: when they say no, no pixel of the blocks
// can pass the exact tests below, and those can be skipped.

// Whether any byte of the blocks blocks from p on is below limit (limit >= 1).
inline bool anyByteBelow(const std::uint8_t* p, std::size_t blocks, std::uint8_t limit) {
#if defined(__SSE2__)
    const auto load = [p](std::size_t k) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
    };
    __m128i least = load(0);
    for (std::size_t k = 1; k < 3 * blocks; ++k) {
        least = _mm_min_epu8(least, load(k));
    }
    const __m128i highest = _mm_set1_epi8(static_cast<char>(limit - 1));
    return _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(least, highest), least)) != 0;
#else
    std::uint8_t least = 255;
    for (std::size_t k = 0; k < blocks * raw::kBlockBytes; ++k) {
        least = std::min(least, p[k]);
    }
    return least < limit;
#endif
}

// Whether any byte of the blocks blocks from p on is 0xFF.
inline bool anyByteFull(const std::uint8_t* p, std::size_t blocks) {
#if defined(__SSE2__)
    const auto load = [p](std::size_t k) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
    };
    __m128i most = load(0);
    for (std::size_t k = 1; k < 3 * blocks; ++k) {
        most = _mm_max_epu8(most, load(k));
    }
    return _mm_movemask_epi8(_mm_cmpeq_epi8(most, _mm_set1_epi8(-1))) != 0;
#else
    std::uint8_t most = 0;
    for (std::size_t k = 0; k < blocks * raw::kBlockBytes; ++k) {
        most = std::max(most, p[k]);
    }
    return most == 255;
#endif
}

// Bit i set when pixel i of the 16 from p on is pure red 0x0000FF.
inline std::uint32_t pureRed16(const std::uint8_t* p) {
    const std::uint64_t m = equalBytes(p, raw::kRedBytes);
    return gatherEveryThird(m & (m >> 1) & (m >> 2) & kFirstBytes);
}

// Bit i set when pixel i of the 16 from p on has a red byte below limit.
inline std::uint32_t redBelow16(const std::uint8_t* p, std::uint8_t limit) {
    return gatherEveryThird((bytesBelow(p, limit) >> raw::kRed) & kFirstBytes);
}

#if defined(__SSE2__)
// Whether the 16 pixels at p are all gray; reads one byte past them. Each byte
// is compared with the next one, and only pairs inside a pixel count.
inline bool sixteenGrayPixels(const std::uint8_t* p) noexcept {
    const auto at = [p](std::ptrdiff_t offset) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + offset));
    };
    // Byte i pairs with byte i + 1 unless i is a pixel's last byte (i % 3 == 2).
    constexpr int kFirst = 0xB6DB;   // 16 bytes from offset 0
    constexpr int kSecond = 0xDB6D;  // from offset 16
    constexpr int kThird = 0x6DB6;   // from offset 32
    const int first = _mm_movemask_epi8(_mm_cmpeq_epi8(at(0), at(1))) & kFirst;
    const int second = _mm_movemask_epi8(_mm_cmpeq_epi8(at(16), at(17))) & kSecond;
    const int third = _mm_movemask_epi8(_mm_cmpeq_epi8(at(32), at(33))) & kThird;
    return first == kFirst && second == kSecond && third == kThird;
}
#endif

}  // namespace orlenta::bits

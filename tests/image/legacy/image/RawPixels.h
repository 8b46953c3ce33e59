#pragma once

// Byte-level access to Bgr24 rows for the repair operations. Each pixel is
// blue, green, red; the gray value is the red byte.
//
// Blocks: sixteen pixels (48 bytes) at a time. Loops over a fixed 48 bytes
// compile to vector code at -O2 without any platform intrinsics; each byte
// stands for the pixel it belongs to, and a pattern picks the bytes that count.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "image/Bitmap.h"

namespace orlenta::raw {

inline constexpr std::size_t kBlue = 0;
inline constexpr std::size_t kGreen = 1;
inline constexpr std::size_t kRed = 2;

inline const std::uint8_t* at(const std::uint8_t* row, int x) {
    return row + static_cast<std::size_t>(x) * 3;
}
inline std::uint8_t* at(std::uint8_t* row, int x) {
    return row + static_cast<std::size_t>(x) * 3;
}

inline Colour colourOf(const std::uint8_t* p) {
    return rgbColour(p[kRed], p[kGreen], p[kBlue]);
}

inline void store(std::uint8_t* p, Colour c) {
    p[kBlue] = blueOf(c);
    p[kGreen] = greenOf(c);
    p[kRed] = redOf(c);
}

inline void storeGray(std::uint8_t* p, std::uint8_t v) {
    p[kBlue] = p[kGreen] = p[kRed] = v;
}

inline bool isBlack(const std::uint8_t* p) {
    return (p[kBlue] | p[kGreen] | p[kRed]) == 0;
}

// Asks for every line of row y ahead of its use. Left to the hardware, rows
// read in order still arrive too slowly for one core.
inline void prefetchRow(const Bitmap& image, int y) {
#if defined(__GNUC__)
    constexpr std::size_t kLineBytes = 64;
    const std::uint8_t* row = image.row(y);
    for (std::size_t k = 0; k < image.stride(); k += kLineBytes) {
        __builtin_prefetch(row + k);
    }
#else
    static_cast<void>(image);
    static_cast<void>(y);
#endif
}

inline constexpr int kBlockPixels = 16;
inline constexpr int kBlockBytes = 3 * kBlockPixels;
using Block = std::array<std::uint8_t, kBlockBytes>;

// Byte patterns of a block: 0xFF at one byte of every pixel. The red one is
// also the bytes of pure red 0x0000FF.
constexpr Block everyThirdByte(std::size_t first) {
    Block b{};
    for (std::size_t k = first; k < b.size(); k += 3) {
        b[k] = 0xFF;
    }
    return b;
}
inline constexpr Block kBlueBytes = everyThirdByte(kBlue);
inline constexpr Block kGreenBytes = everyThirdByte(kGreen);
inline constexpr Block kRedBytes = everyThirdByte(kRed);

inline Block loadBlock(const std::uint8_t* p) {
    Block b;
    std::memcpy(b.data(), p, b.size());
    return b;
}

static_assert(std::endian::native == std::endian::little, "block masks assume little endian");

// Bit i set when byte i of word has its top bit set. The eight products
// land on distinct bits, so the top byte gathers the eight top bits.
inline std::uint64_t topBits(std::uint64_t word) {
    return ((word & 0x8080808080808080u) * 0x0002040810204081u) >> 56;
}

inline bool anySet(const Block& b) {
    std::uint64_t words[kBlockBytes / 8];
    std::memcpy(words, b.data(), sizeof words);
    std::uint64_t any = 0;
    for (const std::uint64_t w : words) {
        any |= w;
    }
    return any != 0;
}

// Bit k set when byte k of b has its top bit set (the bytes are 0 or 0xFF).
inline std::uint64_t byteMask(const Block& b) {
    if (!anySet(b)) return 0;
    std::uint64_t mask = 0;
    for (std::size_t w = 0; w < b.size() / 8; ++w) {
        std::uint64_t word;
        std::memcpy(&word, b.data() + 8 * w, 8);
        mask |= topBits(word) << (8 * w);
    }
    return mask;
}

// The tests below read 50 bytes from p: the 16 pixels and two bytes of the
// next one, which must exist. Each result byte looks at the pixel starting
// there, so only the blue (first) bytes count.

// 0xFF at the blue byte of each black pixel of the 16 from p on.
inline Block blackPixels(const std::uint8_t* p) {
    Block out;
    for (std::size_t k = 0; k < out.size(); ++k) {
        out[k] = ((p[k] | p[k + 1] | p[k + 2]) == 0 ? 0xFF : 0) & kBlueBytes[k];
    }
    return out;
}

// 0xFF at the blue byte of each pure red pixel of the 16 from p on.
inline Block pureRedPixels(const std::uint8_t* p) {
    Block out;
    for (std::size_t k = 0; k < out.size(); ++k) {
        const std::uint8_t blackBlueGreen = (p[k] | p[k + 1]) == 0 ? 0xFF : 0;
        const std::uint8_t fullRed = p[k + 2] == 0xFF ? 0xFF : 0;
        out[k] = blackBlueGreen & fullRed & kBlueBytes[k];
    }
    return out;
}

}  // namespace orlenta::raw

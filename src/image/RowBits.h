#pragma once

// Which pixels of a row pass a test, one bit a pixel: bit x % 64 of word
// x / 64 for pixel x, the bits past the row's end clear. The tests are
// written once for every instruction set; the loops of the operations then
// visit the set bits only.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

#include "image/Bitmap.h"

namespace orlenta {

using BitWord = std::uint64_t;
inline constexpr int kWordPixels = 64;

constexpr std::size_t wordsFor(int width) {
    return (static_cast<std::size_t>(width) + kWordPixels - 1) / kWordPixels;
}

// For each of the functions below: frame a working frame (Gray8, Gray16,
// Bgr24; std::logic_error for Indexed8), y a row of it, out at least
// wordsFor(width) words; only those are written.

// Gray value below limit: the sample of a gray frame, the red byte of a
// colour one. limit <= 0 sets none, a limit above every sample all.
void grayBelowBits(const Bitmap& frame, int y, std::int64_t limit, std::span<BitWord> out);
// The same for the pixels first <= x < end of the row only, first a multiple
// of 64: out[0] holds the pixels from first on.
void grayBelowBits(const Bitmap& frame, int y, std::int64_t limit, int first, int end,
                   std::span<BitWord> out);

// Black: every channel 0, so in a gray frame the sample 0.
void blackBits(const Bitmap& frame, int y, std::span<BitWord> out);

// A mask's marks in a reference row: gray value below limit as above, and in
// a colour frame also every pure red pixel 0x0000FF. With copy (a colour
// frame only), the row's width * 3 bytes also go there as they are read.
void maskBits(const Bitmap& frame, int y, std::int64_t limit, std::span<BitWord> out,
              std::uint8_t* copy = nullptr);

// f(x) for every set bit of bits, word i of a row, in ascending order.
template <typename F>
void forEachBit(BitWord bits, std::size_t i, F f) {
    for (; bits != 0; bits &= bits - 1) {
        f(static_cast<int>(i * kWordPixels) + std::countr_zero(bits));
    }
}

}  // namespace orlenta

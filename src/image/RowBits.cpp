/*
 * Packs a per-pixel test over a row into bits, 64 pixels a word, with kernels compiled for each
 * instruction set and chosen at run time. The public functions at the end check the format, settle
 * limits that do not fit a sample, and dispatch to a kernel. Gray kernels go straight through
 * rowBits; colour kernels go through colourBits, which skips words that cannot hold a hit and
 * hands the others to rowBits. Results go to words the caller owns, and the kernels share no state
 * of their own.
 */
#include "image/RowBits.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>
#include <type_traits>

#undef HWY_TARGET_INCLUDE
// foreach_target.h includes this path again for further targets, so it has to name this very file,
// also after a rename or move.
#define HWY_TARGET_INCLUDE "image/RowBits.cpp"
#include "hwy/foreach_target.h"  // IWYU pragma: keep
#include "hwy/highway.h"

HWY_BEFORE_NAMESPACE();
namespace orlenta {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// At most a word's pixels a vector, so that a word takes whole vectors.
template <typename T>
using Tag = hn::CappedTag<T, kWordPixels>;

// The bits of a mask as the low bits of a word. They are read back as one
// integer of exactly the size stored, so that the load takes them straight
// from the store.
template <class D, class M>
HWY_INLINE BitWord bitsOf(D d, M mask) {
    constexpr std::size_t kBytes = (hn::MaxLanes(D()) + 7) / 8;
    using Chunk = std::conditional_t<
        kBytes == 1, std::uint8_t,
        std::conditional_t<kBytes == 2, std::uint16_t,
                           std::conditional_t<kBytes <= 4, std::uint32_t, std::uint64_t>>>;
    // StoreMaskBits may write up to 8 bytes even for a short mask, so the buffer must not shrink
    // to kBytes.
    std::uint8_t bytes[8] = {};
    hn::StoreMaskBits(d, mask, bytes);
    if constexpr (std::endian::native == std::endian::little && kBytes == sizeof(Chunk)) {
        Chunk chunk;
        std::memcpy(&chunk, bytes, sizeof chunk);
        return chunk;
    } else {
        BitWord bits = 0;
        for (std::size_t k = 0; k < kBytes; ++k)
            bits |= BitWord{bytes[k]} << (8 * k);
        return bits;
    }
}

// The bits of the n pixels of row, channels samples each: test(p) gives the
// mask of the vector's pixels from p on. The last few pixels are tested from
// a copy, so that no test reads past the row.
template <class D, class Test>
HWY_INLINE void rowBits(D d, const hn::TFromD<D>* HWY_RESTRICT row, std::size_t n,
                        std::size_t channels, BitWord* HWY_RESTRICT out, const Test& test) {
    using T = hn::TFromD<D>;
    const std::size_t lanes = hn::Lanes(d);
    for (std::size_t x = 0, w = 0; x < n; x += kWordPixels, ++w) {
        // With n = 100 and 16 lanes, word 0 takes four vectors; word 1 has count 36, takes two
        // vectors and leaves 4 pixels for the tail, whose bits land at 32 to 35.
        const std::size_t count = std::min<std::size_t>(kWordPixels, n - x);
        BitWord word = 0;
        std::size_t i = 0;
        for (; i + lanes <= count; i += lanes)
            word |= bitsOf(d, test(row + (x + i) * channels)) << i;
        if (i < count) {
            const std::size_t rest = count - i;
            // Room for a full vector of three-channel pixels at the 64-lane cap, since test loads
            // a whole vector whatever rest is.
            HWY_ALIGN T tail[3 * kWordPixels] = {};
            std::copy_n(row + (x + i) * channels, rest * channels, tail);
            // The zeros behind the copied pixels would pass a below-limit or black test, so their
            // bits are cut off. rest is less than lanes, hence below 64, and the shift stays
            // defined.
            word |= (bitsOf(d, test(tail)) & ((BitWord{1} << rest) - 1)) << i;
        }
        out[w] = word;
    }
}

void GrayBelow8(const std::uint8_t* HWY_RESTRICT row, std::size_t n, std::uint8_t limit,
                BitWord* HWY_RESTRICT out) {
    const Tag<std::uint8_t> d;
    const auto v = hn::Set(d, limit);
    rowBits(d, row, n, 1, out,
            [&](const std::uint8_t* p) HWY_ATTR { return hn::Lt(hn::LoadU(d, p), v); });
}

void GrayBelow16(const std::uint16_t* HWY_RESTRICT row, std::size_t n, std::uint16_t limit,
                 BitWord* HWY_RESTRICT out) {
    const Tag<std::uint16_t> d;
    const auto v = hn::Set(d, limit);
    rowBits(d, row, n, 1, out,
            [&](const std::uint16_t* p) HWY_ATTR { return hn::Lt(hn::LoadU(d, p), v); });
}

// A colour row: the test needs the channels apart, which costs shuffles, so
// each word's bytes are first looked at whole, and most words are found
// clear from their smallest and largest byte alone: reject(lowest, highest).
// With copy, the row's bytes also go there as they are read.
template <class Reject, class Test>
HWY_INLINE void colourBits(const std::uint8_t* HWY_RESTRICT row, std::size_t n,
                           BitWord* HWY_RESTRICT out, std::uint8_t* HWY_RESTRICT copy,
                           const Reject& reject, const Test& test) {
    const Tag<std::uint8_t> d;
    const std::size_t lanes = hn::Lanes(d);
    const auto channels = [&](const std::uint8_t* p) HWY_ATTR {
        hn::Vec<decltype(d)> b, g, r;
        hn::LoadInterleaved3(d, p, b, g, r);
        return test(b, g, r);
    };
    std::size_t x = 0;
    for (std::size_t w = 0; x + kWordPixels <= n; x += kWordPixels, ++w) {
        const std::uint8_t* word = row + 3 * x;
        auto lowest = hn::LoadU(d, word);
        auto highest = lowest;
        // Stored before reject is asked, so that a rejected word's bytes arrive too.
        if (copy != nullptr) hn::StoreU(lowest, d, copy + 3 * x);
        for (std::size_t k = lanes; k < 3 * kWordPixels; k += lanes) {
            const auto v = hn::LoadU(d, word + k);
            lowest = hn::Min(lowest, v);
            highest = hn::Max(highest, v);
            if (copy != nullptr) hn::StoreU(v, d, copy + 3 * x + k);
        }
        // lowest and highest mix blue, green and red bytes, so reject may let a word through
        // without a hit but must not refuse one that has a hit.
        if (reject(lowest, highest)) {
            out[w] = 0;
            continue;
        }
        rowBits(d, word, kWordPixels, 3, out + w, channels);
    }
    if (x == n) return;
    // Fewer than 64 pixels are left, too few for the whole-word loads above, so they go to the
    // exact test at once.
    rowBits(d, row + 3 * x, n - x, 3, out + x / kWordPixels, channels);
    if (copy != nullptr) std::copy_n(row + 3 * x, 3 * (n - x), copy + 3 * x);
}

void RedBelow(const std::uint8_t* HWY_RESTRICT row, std::size_t n, std::uint8_t limit,
              BitWord* HWY_RESTRICT out) {
    const Tag<std::uint8_t> d;
    const auto v = hn::Set(d, limit);
    // A red byte below limit pulls a lane of lowest below it too. With limit 32, a pixel of blue
    // 10 and red 200 gets past this look and is sorted out by the red test.
    colourBits(
        row, n, out, nullptr,
        [&](auto lowest, auto) HWY_ATTR { return hn::AllFalse(d, hn::Lt(lowest, v)); },
        [&](auto, auto, auto r) HWY_ATTR { return hn::Lt(r, v); });
}

// Red below limit, or pure red; with copy, the row is copied there too.
void MaskColours(const std::uint8_t* HWY_RESTRICT row, std::size_t n, std::uint8_t limit,
                 BitWord* HWY_RESTRICT out, std::uint8_t* HWY_RESTRICT copy) {
    const Tag<std::uint8_t> d;
    const auto v = hn::Set(d, limit);
    const auto full = hn::Set(d, 0xFF);
    const auto zero = hn::Zero(d);
    // Pure red needs a 0xFF byte, so a word with neither a 0xFF nor a byte below limit is clear. A
    // white pixel also gets past this look, but its blue | green is not 0, so the exact test
    // leaves its bit clear.
    colourBits(
        row, n, out, copy,
        [&](auto lowest, auto highest)
            HWY_ATTR { return hn::AllFalse(d, hn::Or(hn::Lt(lowest, v), hn::Eq(highest, full))); },
        [&](auto b, auto g, auto r) HWY_ATTR {
            return hn::Or(hn::Lt(r, v), hn::And(hn::Eq(hn::Or(b, g), zero), hn::Eq(r, full)));
        });
}

void BlackColours(const std::uint8_t* HWY_RESTRICT row, std::size_t n, BitWord* HWY_RESTRICT out) {
    const Tag<std::uint8_t> d;
    const auto zero = hn::Zero(d);
    // A word without any zero byte holds no black pixel; the exact test uses that an OR is 0 only
    // when all three channels are.
    colourBits(
        row, n, out, nullptr,
        [&](auto lowest, auto) HWY_ATTR { return hn::AllFalse(d, hn::Eq(lowest, zero)); },
        [&](auto b, auto g, auto r) HWY_ATTR { return hn::Eq(hn::Or(hn::Or(b, g), r), zero); });
}

}  // namespace HWY_NAMESPACE
}  // namespace orlenta
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace orlenta {

HWY_EXPORT(GrayBelow8);
HWY_EXPORT(GrayBelow16);
HWY_EXPORT(RedBelow);
HWY_EXPORT(MaskColours);
HWY_EXPORT(BlackColours);

namespace {

void setAll(std::span<BitWord> out, int width) {
    const std::size_t words = wordsFor(width);
    std::fill_n(out.begin(), words, ~BitWord{0});
    // Width 70 gives two words, the second 0x3F for its 6 pixels. At width 64 the last word has to
    // stay full, and at width 0 there is none; the remainder test covers both.
    if (width % kWordPixels != 0) out[words - 1] = (BitWord{1} << (width % kWordPixels)) - 1;
}

void setNone(std::span<BitWord> out, int width) {
    std::fill_n(out.begin(), wordsFor(width), BitWord{0});
}

[[noreturn]] void noWorkingFrame() {
    throw std::logic_error("an Indexed8 bitmap is no working frame");
}

}  // namespace

void grayBelowBits(const Bitmap& frame, int y, std::int64_t limit, int first, int end,
                   std::span<BitWord> out) {
    const int width = end - first;
    const auto n = static_cast<std::size_t>(width);
    const std::int64_t top = frame.format() == PixelFormat::Gray16 ? 65535 : 255;
    if (frame.format() == PixelFormat::Indexed8) noWorkingFrame();
    // Both exits come before the cast to the sample type: a limit of 256 on 8-bit samples would
    // turn into 0 and set none instead of all.
    if (limit <= 0) return setNone(out, width);
    if (limit > top) return setAll(out, width);
    switch (frame.format()) {
        case PixelFormat::Gray8:
            return HWY_DYNAMIC_DISPATCH(GrayBelow8)(frame.row(y) + first, n,
                                                    static_cast<std::uint8_t>(limit), out.data());
        case PixelFormat::Gray16:
            return HWY_DYNAMIC_DISPATCH(GrayBelow16)(frame.samples<std::uint16_t>(y) + first, n,
                                                     static_cast<std::uint16_t>(limit), out.data());
        default:
            return HWY_DYNAMIC_DISPATCH(RedBelow)(
                frame.row(y) + 3 * static_cast<std::size_t>(first), n,
                static_cast<std::uint8_t>(limit), out.data());
    }
}

void grayBelowBits(const Bitmap& frame, int y, std::int64_t limit, std::span<BitWord> out) {
    grayBelowBits(frame, y, limit, 0, frame.width(), out);
}

void blackBits(const Bitmap& frame, int y, std::span<BitWord> out) {
    // Samples are whole numbers, so 0 is the same as below 1. An Indexed8 frame also goes this way
    // and throws there.
    if (frame.format() != PixelFormat::Bgr24) return grayBelowBits(frame, y, 1, out);
    HWY_DYNAMIC_DISPATCH(BlackColours)
    (frame.row(y), static_cast<std::size_t>(frame.width()), out.data());
}

void maskBits(const Bitmap& frame, int y, std::int64_t limit, std::span<BitWord> out,
              std::uint8_t* copy) {
    if (frame.format() != PixelFormat::Bgr24) {
        if (copy != nullptr) throw std::logic_error("only a colour row is copied");
        return grayBelowBits(frame, y, limit, out);
    }
    const auto n = static_cast<std::size_t>(frame.width());
    // Every red byte is below 256, so no pixel needs a look. The kernel that would have made the
    // copy does not run, so the row is copied here.
    if (limit > 255) {
        setAll(out, frame.width());
        if (copy != nullptr && n > 0) std::memcpy(copy, frame.row(y), 3 * n);
        return;
    }
    // A negative limit becomes 0 rather than an early exit, since pure red pixels still count;
    // cast as it is, -5 would become 251.
    HWY_DYNAMIC_DISPATCH(MaskColours)
    (frame.row(y), n, static_cast<std::uint8_t>(std::max<std::int64_t>(limit, 0)), out.data(),
     copy);
}

}  // namespace orlenta
#endif  // HWY_ONCE

#include "image/RowBits.h"

#include <algorithm>
#include <stdexcept>

#undef HWY_TARGET_INCLUDE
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

template <class D, class M>
HWY_INLINE BitWord bitsOf(D d, M mask) {
    std::uint8_t bytes[8] = {};
    hn::StoreMaskBits(d, mask, bytes);
    BitWord bits = 0;
    for (std::size_t k = 0; k < (hn::Lanes(d) + 7) / 8; ++k)
        bits |= BitWord{bytes[k]} << (8 * k);
    return bits;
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
        const std::size_t count = std::min<std::size_t>(kWordPixels, n - x);
        BitWord word = 0;
        std::size_t i = 0;
        for (; i + lanes <= count; i += lanes)
            word |= bitsOf(d, test(row + (x + i) * channels)) << i;
        if (i < count) {
            const std::size_t rest = count - i;
            HWY_ALIGN T tail[3 * kWordPixels] = {};
            std::copy_n(row + (x + i) * channels, rest * channels, tail);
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

void RedBelow(const std::uint8_t* HWY_RESTRICT row, std::size_t n, std::uint8_t limit,
              BitWord* HWY_RESTRICT out) {
    const Tag<std::uint8_t> d;
    const auto v = hn::Set(d, limit);
    rowBits(d, row, n, 3, out, [&](const std::uint8_t* p) HWY_ATTR {
        hn::Vec<decltype(d)> b, g, r;
        hn::LoadInterleaved3(d, p, b, g, r);
        return hn::Lt(r, v);
    });
}

// Red below limit, or pure red.
void MaskColours(const std::uint8_t* HWY_RESTRICT row, std::size_t n, std::uint8_t limit,
                 BitWord* HWY_RESTRICT out) {
    const Tag<std::uint8_t> d;
    const auto v = hn::Set(d, limit);
    const auto full = hn::Set(d, 0xFF);
    const auto zero = hn::Zero(d);
    rowBits(d, row, n, 3, out, [&](const std::uint8_t* p) HWY_ATTR {
        hn::Vec<decltype(d)> b, g, r;
        hn::LoadInterleaved3(d, p, b, g, r);
        return hn::Or(hn::Lt(r, v), hn::And(hn::Eq(hn::Or(b, g), zero), hn::Eq(r, full)));
    });
}

void BlackColours(const std::uint8_t* HWY_RESTRICT row, std::size_t n, BitWord* HWY_RESTRICT out) {
    const Tag<std::uint8_t> d;
    const auto zero = hn::Zero(d);
    rowBits(d, row, n, 3, out, [&](const std::uint8_t* p) HWY_ATTR {
        hn::Vec<decltype(d)> b, g, r;
        hn::LoadInterleaved3(d, p, b, g, r);
        return hn::Eq(hn::Or(hn::Or(b, g), r), zero);
    });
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
    if (width % kWordPixels != 0) out[words - 1] = (BitWord{1} << (width % kWordPixels)) - 1;
}

void setNone(std::span<BitWord> out, int width) {
    std::fill_n(out.begin(), wordsFor(width), BitWord{0});
}

[[noreturn]] void noWorkingFrame() {
    throw std::logic_error("an Indexed8 bitmap is no working frame");
}

}  // namespace

void grayBelowBits(const Bitmap& frame, int y, std::int64_t limit, std::span<BitWord> out) {
    const int width = frame.width();
    const auto n = static_cast<std::size_t>(width);
    const std::int64_t top = frame.format() == PixelFormat::Gray16 ? 65535 : 255;
    if (frame.format() == PixelFormat::Indexed8) noWorkingFrame();
    if (limit <= 0) return setNone(out, width);
    if (limit > top) return setAll(out, width);
    switch (frame.format()) {
        case PixelFormat::Gray8:
            return HWY_DYNAMIC_DISPATCH(GrayBelow8)(frame.row(y), n,
                                                    static_cast<std::uint8_t>(limit), out.data());
        case PixelFormat::Gray16:
            return HWY_DYNAMIC_DISPATCH(GrayBelow16)(frame.samples<std::uint16_t>(y), n,
                                                     static_cast<std::uint16_t>(limit), out.data());
        default:
            return HWY_DYNAMIC_DISPATCH(RedBelow)(frame.row(y), n, static_cast<std::uint8_t>(limit),
                                                  out.data());
    }
}

void blackBits(const Bitmap& frame, int y, std::span<BitWord> out) {
    if (frame.format() != PixelFormat::Bgr24) return grayBelowBits(frame, y, 1, out);
    HWY_DYNAMIC_DISPATCH(BlackColours)
    (frame.row(y), static_cast<std::size_t>(frame.width()), out.data());
}

void maskBits(const Bitmap& frame, int y, std::int64_t limit, std::span<BitWord> out) {
    if (frame.format() != PixelFormat::Bgr24) return grayBelowBits(frame, y, limit, out);
    if (limit > 255) return setAll(out, frame.width());
    HWY_DYNAMIC_DISPATCH(MaskColours)
    (frame.row(y), static_cast<std::size_t>(frame.width()),
     static_cast<std::uint8_t>(std::max<std::int64_t>(limit, 0)), out.data());
}

}  // namespace orlenta
#endif  // HWY_ONCE

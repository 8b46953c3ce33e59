/*
 * Finds the smallest and largest gray value of a run of samples, and stretches such a run in
 * place, with kernels compiled for each instruction set and dispatched at run time. A stretch
 * takes steps.smallest off each sample, multiplies by whole plus fraction, and caps the result at
 * white. No sample may therefore lie below steps.smallest, or the unsigned difference wraps round.
 * Vectors do the bulk and a scalar loop the last few; in colour rows the red byte is the gray
 * value.
 */
#include "image/StretchLoops.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "image/StretchLoops.cpp"
#include "hwy/foreach_target.h"  // IWYU pragma: keep
#include "hwy/highway.h"

HWY_BEFORE_NAMESPACE();
namespace orlenta::HWY_NAMESPACE {
namespace {

namespace hn = hwy::HWY_NAMESPACE;

// The lanes of a vector, stored and reduced one by one: Highway 1.0.3 has no
// minimum of u8 lanes on every target.
template <class D, class V>
SampleRange rangeOfLanes(D d, V smallest, V largest) {
    using T = hn::TFromD<D>;
    // Store needs an address aligned to the vector, and the arrays have room for the largest one;
    // the loop reads just the Lanes(d) entries written.
    alignas(HWY_MAX_BYTES) T low[HWY_MAX_BYTES / sizeof(T)];
    alignas(HWY_MAX_BYTES) T high[HWY_MAX_BYTES / sizeof(T)];
    hn::Store(smallest, d, low);
    hn::Store(largest, d, high);
    SampleRange range{low[0], high[0]};
    for (std::size_t i = 1; i < hn::Lanes(d); ++i) {
        range.smallest = std::min<int>(range.smallest, low[i]);
        range.largest = std::max<int>(range.largest, high[i]);
    }
    return range;
}

// n must be at least 1, since p[0] is read before n is looked at. With n = 35 and 16 lanes,
// vectors cover samples 0 to 31 and the scalar loop takes 32 to 34; with n below lanes the scalar
// loop does it all.
template <typename T>
SampleRange GrayRange(const T* HWY_RESTRICT p, std::size_t n) {
    const hn::ScalableTag<T> d;
    const std::size_t lanes = hn::Lanes(d);
    SampleRange range{p[0], p[0]};
    std::size_t i = 0;
    if (n >= lanes) {
        auto smallest = hn::LoadU(d, p);
        auto largest = smallest;
        for (i = lanes; i + lanes <= n; i += lanes) {
            const auto v = hn::LoadU(d, p + i);
            smallest = hn::Min(smallest, v);
            largest = hn::Max(largest, v);
        }
        range = rangeOfLanes(d, smallest, largest);
    }
    for (; i < n; ++i) {
        range.smallest = std::min<int>(range.smallest, p[i]);
        range.largest = std::max<int>(range.largest, p[i]);
    }
    return range;
}

// HWY_EXPORT takes a plain function name, so each sample type gets its own function around the
// template.
SampleRange GrayRange8(const std::uint8_t* HWY_RESTRICT p, std::size_t n) {
    return GrayRange(p, n);
}

SampleRange GrayRange16(const std::uint16_t* HWY_RESTRICT p, std::size_t n) {
    return GrayRange(p, n);
}

// n counts pixels, not bytes, and must be at least 1: the first pixel's red byte is read at once.
SampleRange RedRange(const std::uint8_t* HWY_RESTRICT bgr, std::size_t n) {
    const hn::ScalableTag<std::uint8_t> d;
    const std::size_t lanes = hn::Lanes(d);
    SampleRange range{bgr[2], bgr[2]};
    std::size_t i = 0;
    if (n >= lanes) {
        // 255 and 0 give way to the first values met, and n >= lanes makes sure that a vector is
        // read before the lanes are reduced.
        auto smallest = hn::Set(d, 255);
        auto largest = hn::Zero(d);
        for (; i + lanes <= n; i += lanes) {
            hn::Vec<decltype(d)> b, g, r;
            hn::LoadInterleaved3(d, bgr + 3 * i, b, g, r);
            smallest = hn::Min(smallest, r);
            largest = hn::Max(largest, r);
        }
        range = rangeOfLanes(d, smallest, largest);
    }
    for (; i < n; ++i) {
        range.smallest = std::min<int>(range.smallest, bgr[3 * i + 2]);
        range.largest = std::max<int>(range.largest, bgr[3 * i + 2]);
    }
    return range;
}

// The stretch of 8-bit gray values in 16-bit lanes: d * whole fits, since
// it stays at most white + 1, and the fraction is the high half of d * fraction.
template <class D16>
hn::Vec<D16> stretchedWords(D16 d16, hn::Vec<D16> v, const StretchSteps& steps) {
    // With smallest 50, whole 2, fraction 0x8000 (a half) and white 255, the value 151 gives d =
    // 101 and 202 + 50 = 252, the odd half dropped.
    const auto d = hn::Sub(v, hn::Set(d16, static_cast<std::uint16_t>(steps.smallest)));
    const auto stretched =
        hn::Add(hn::Mul(d, hn::Set(d16, static_cast<std::uint16_t>(steps.whole))),
                hn::MulHigh(d, hn::Set(d16, static_cast<std::uint16_t>(steps.fraction))));
    return hn::Min(stretched, hn::Set(d16, static_cast<std::uint16_t>(steps.white)));
}

// 8-bit gray values are stretched as many at a time as 16-bit lanes fit:
// loaded into them, and narrowed back (every value is at most 255, so the
// signed narrowing keeps it).
void Stretch8(std::uint8_t* HWY_RESTRICT p, std::size_t n, const StretchSteps& steps) {
    const hn::ScalableTag<std::uint16_t> d16;
    const hn::Rebind<std::uint8_t, decltype(d16)> d8;
    const hn::Rebind<std::int16_t, decltype(d16)> s16;
    const std::size_t lanes = hn::Lanes(d16);
    std::size_t i = 0;
    for (; i + lanes <= n; i += lanes) {
        const auto v = stretchedWords(d16, hn::PromoteTo(d16, hn::LoadU(d8, p + i)), steps);
        hn::StoreU(hn::DemoteTo(d8, hn::BitCast(s16, v)), d8, p + i);
    }
    // The last samples, fewer than a vector. stretchedGray has to agree with stretchedWords, or
    // equal samples would come out different by their place in the run.
    for (; i < n; ++i)
        p[i] =
            stretchedGray<std::uint8_t>(p[i] - static_cast<std::uint32_t>(steps.smallest), steps);
}

void StretchRed(std::uint8_t* HWY_RESTRICT bgr, std::size_t n, const StretchSteps& steps) {
    const hn::ScalableTag<std::uint16_t> d16;
    const hn::Rebind<std::uint8_t, decltype(d16)> d8;
    const hn::Rebind<std::int16_t, decltype(d16)> s16;
    const std::size_t lanes = hn::Lanes(d16);
    std::size_t i = 0;
    for (; i + lanes <= n; i += lanes) {
        hn::Vec<decltype(d8)> b, g, r;
        hn::LoadInterleaved3(d8, bgr + 3 * i, b, g, r);
        const auto v =
            hn::DemoteTo(d8, hn::BitCast(s16, stretchedWords(d16, hn::PromoteTo(d16, r), steps)));
        // The stretched red goes to all three channels, so the old blue and green are lost and the
        // pixel turns gray.
        hn::StoreInterleaved3(v, v, v, d8, bgr + 3 * i);
    }
    for (; i < n; ++i) {
        const std::uint8_t v = stretchedGray<std::uint8_t>(
            bgr[3 * i + 2] - static_cast<std::uint32_t>(steps.smallest), steps);
        bgr[3 * i] = bgr[3 * i + 1] = bgr[3 * i + 2] = v;
    }
}

// 16-bit samples in 32-bit lanes. d * fraction needs 48 bits; it is taken in
// two halves of the fraction, which gives the same high part:
// (d * fh + (d * fl >> 16)) >> 16, never above 2^32.
template <class D32>
hn::Vec<D32> stretchedDoubleWords(D32 d32, hn::Vec<D32> v, const StretchSteps& steps) {
    // Here fraction counts in units of 1 / 2^32, while stretchedWords takes it in units of 1 /
    // 65536, so steps made for one sample width do not serve the other. With d = 1001, whole 2 and
    // fraction 0x80000000, fractionHigh is 0x8000, part is 500 and the sum 2502.
    const auto d = hn::Sub(v, hn::Set(d32, static_cast<std::uint32_t>(steps.smallest)));
    const auto fractionHigh = hn::Set(d32, steps.fraction >> 16);
    const auto fractionLow = hn::Set(d32, steps.fraction & 0xFFFFu);
    const auto part = hn::ShiftRight<16>(
        hn::Add(hn::Mul(d, fractionHigh), hn::ShiftRight<16>(hn::Mul(d, fractionLow))));
    const auto stretched = hn::Add(hn::Mul(d, hn::Set(d32, steps.whole)), part);
    return hn::Min(stretched, hn::Set(d32, static_cast<std::uint32_t>(steps.white)));
}

void Stretch16(std::uint16_t* HWY_RESTRICT p, std::size_t n, const StretchSteps& steps) {
    // The products need 32-bit lanes, so a vector takes half as many samples as in Stretch8.
    const hn::ScalableTag<std::uint32_t> d32;
    const hn::Rebind<std::uint16_t, decltype(d32)> d16;
    const hn::Rebind<std::int32_t, decltype(d32)> s32;
    const std::size_t lanes = hn::Lanes(d32);
    std::size_t i = 0;
    for (; i + lanes <= n; i += lanes) {
        const auto v = stretchedDoubleWords(d32, hn::PromoteTo(d32, hn::LoadU(d16, p + i)), steps);
        // At most 65535: the signed narrowing keeps every value.
        hn::StoreU(hn::DemoteTo(d16, hn::BitCast(s32, v)), d16, p + i);
    }
    for (; i < n; ++i)
        p[i] =
            stretchedGray<std::uint16_t>(p[i] - static_cast<std::uint32_t>(steps.smallest), steps);
}

}  // namespace
}  // namespace orlenta::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace orlenta {

HWY_EXPORT(GrayRange8);
HWY_EXPORT(GrayRange16);
HWY_EXPORT(RedRange);
HWY_EXPORT(Stretch8);
HWY_EXPORT(Stretch16);
HWY_EXPORT(StretchRed);

// The overload picks the kernel by sample type, the dispatch its version for the running machine.
// An empty run is not allowed, as the kernel reads the first sample.
SampleRange grayRangeOf(const std::uint8_t* samples, std::size_t n) {
    return HWY_DYNAMIC_DISPATCH(GrayRange8)(samples, n);
}

SampleRange grayRangeOf(const std::uint16_t* samples, std::size_t n) {
    return HWY_DYNAMIC_DISPATCH(GrayRange16)(samples, n);
}

SampleRange redRangeOf(const std::uint8_t* bgr, std::size_t n) {
    return HWY_DYNAMIC_DISPATCH(RedRange)(bgr, n);
}

// An empty run is left alone here, unlike in grayRangeOf: both loops of the kernel end before
// their first step.
void stretchSamples(std::uint8_t* samples, std::size_t n, const StretchSteps& steps) {
    HWY_DYNAMIC_DISPATCH(Stretch8)(samples, n, steps);
}

void stretchSamples(std::uint16_t* samples, std::size_t n, const StretchSteps& steps) {
    HWY_DYNAMIC_DISPATCH(Stretch16)(samples, n, steps);
}

void stretchRed(std::uint8_t* bgr, std::size_t n, const StretchSteps& steps) {
    HWY_DYNAMIC_DISPATCH(StretchRed)(bgr, n, steps);
}

}  // namespace orlenta
#endif

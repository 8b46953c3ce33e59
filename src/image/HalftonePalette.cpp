#include "image/HalftonePalette.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// Highway compiles this file once per instruction set; what they share is
// defined on the first pass only.
#ifndef ORLENTA_HALFTONE_LOOKUP
#define ORLENTA_HALFTONE_LOOKUP
namespace orlenta {

namespace {

constexpr int kCubeStep = 51;
constexpr int kCubeSize = 216;
constexpr int kGrayCount = 46;  // steps of 17/3 from 0 to 255

constexpr int square(int v) {
    return v * v;
}

// Precomputed pieces of the nearest-entry search. The cube is separable: each
// channel takes its nearest level, and midpoints between levels 51 apart never
// fall on a whole number, so the cube's best entry is unique. Among grays the
// distance depends on the channel sum only. Cube entries come first, so the
// cube wins ties against the extra grays.
struct Lookup {
    std::vector<Colour> table;
    std::array<std::uint8_t, 256> cubeLevel{};
    std::array<int, 256> cubeError{};
    std::array<std::uint8_t, 766> grayOfSum{};       // nearest gray value for r + g + b
    std::array<std::uint8_t, 766> grayIndexOfSum{};  // its table entry
    std::array<std::uint8_t, 256> indexOfGray{};     // whole answer for r = g = b

    Lookup() {
        table.reserve(256);
        for (int r = 0; r < 6; ++r) {
            for (int g = 0; g < 6; ++g) {
                for (int b = 0; b < 6; ++b) {
                    table.push_back(rgbColour(static_cast<std::uint8_t>(r * kCubeStep),
                                              static_cast<std::uint8_t>(g * kCubeStep),
                                              static_cast<std::uint8_t>(b * kCubeStep)));
                }
            }
        }
        std::array<std::uint8_t, kGrayCount> grays{};
        std::array<std::uint8_t, kGrayCount> grayIndex{};
        for (int k = 0; k < kGrayCount; ++k) {
            const int level = (17 * k + 1) / 3;  // round(17 k / 3); never a tie
            grays[k] = static_cast<std::uint8_t>(level);
            if (level % kCubeStep == 0) {
                const int cube = level / kCubeStep;
                grayIndex[k] = static_cast<std::uint8_t>(cube * 43);  // 36 + 6 + 1
            } else {
                grayIndex[k] = static_cast<std::uint8_t>(table.size());
                table.push_back(Graufarbe(static_cast<std::uint8_t>(level)));
            }
        }

        for (int v = 0; v < 256; ++v) {
            const int level = (v + kCubeStep / 2) / kCubeStep;
            cubeLevel[v] = static_cast<std::uint8_t>(level);
            cubeError[v] = square(v - level * kCubeStep);
        }
        for (int sum = 0; sum < 766; ++sum) {
            // Distance to gray L is sum of squares - 2 L sum + 3 L^2; the first
            // of equal ones is the lower gray, which also has the lower index.
            int best = 0;
            for (int k = 1; k < kGrayCount; ++k) {
                const int l = grays[k];
                const int b = grays[best];
                if (3 * l * l - 2 * l * sum < 3 * b * b - 2 * b * sum) best = k;
            }
            grayOfSum[sum] = grays[best];
            grayIndexOfSum[sum] = grayIndex[best];
        }
        for (int v = 0; v < 256; ++v)
            indexOfGray[v] = nearest(v, v, v);
    }

    std::uint8_t nearest(int r, int g, int b) const noexcept {
        const int cubeDistance = cubeError[r] + cubeError[g] + cubeError[b];
        const int sum = r + g + b;
        const int gray = grayOfSum[sum];
        const int grayDistance = square(r - gray) + square(g - gray) + square(b - gray);
        if (grayDistance < cubeDistance) return grayIndexOfSum[sum];
        return static_cast<std::uint8_t>(36 * cubeLevel[r] + 6 * cubeLevel[g] + cubeLevel[b]);
    }

    // The entry of the Bgr24 pixel at p; grays take their table.
    std::uint8_t indexOf(const std::uint8_t* p) const noexcept {
        const std::uint8_t b = p[0];
        const std::uint8_t g = p[1];
        const std::uint8_t r = p[2];
        return r == g && g == b ? indexOfGray[r] : nearest(r, g, b);
    }
};

const Lookup& lookup() {
    static const Lookup instance;
    return instance;
}

}  // namespace
}  // namespace orlenta
#endif

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "image/HalftonePalette.cpp"
#include "hwy/foreach_target.h"  // IWYU pragma: keep
#include "hwy/highway.h"

HWY_BEFORE_NAMESPACE();
namespace orlenta::HWY_NAMESPACE {
namespace {

namespace hn = hwy::HWY_NAMESPACE;

// a div d for the reciprocal ceil(2^16 / d), exact in the ranges used below.
template <class D>
hn::Vec<D> quotient(D d, hn::Vec<D> a, std::uint16_t reciprocal) {
    return hn::MulHigh(a, hn::Set(d, reciprocal));
}

template <class D>
hn::Vec<D> times(D d, hn::Vec<D> a, std::uint16_t factor) {
    return hn::Mul(a, hn::Set(d, factor));
}

// Table index of the nearest gray entry for each gray value v (16-bit lanes).
// Of the 46 grays the nearest is k = (3 v + 7) div 17, except that the value
// midway below a cube gray (v + 3 a multiple of 51) takes the cube gray, which
// comes first in the table. A cube gray (k = 9 q) is entry 43 q; the others
// follow the cube in order, at 215 + k - q.
template <class D>
hn::Vec<D> grayIndices(D d, hn::Vec<D> v) {
    const auto x = hn::Add(times(d, v, 3), hn::Set(d, 7));
    const auto belowCube = hn::Add(v, hn::Set(d, 3));
    const auto midway = hn::Eq(times(d, quotient(d, belowCube, 1286), 51), belowCube);
    const auto k = hn::Add(quotient(d, x, 3856), hn::IfThenElseZero(midway, hn::Set(d, 1)));
    const auto q = quotient(d, k, 7282);
    const auto cube = hn::Eq(k, times(d, q, 9));
    const auto grayIndex = hn::Add(hn::Sub(k, q), hn::Set(d, 215));
    return hn::IfThenElse(cube, times(d, q, 43), grayIndex);
}

// The entries of n 8-bit gray samples, as many at a time as 16-bit lanes fit.
void HalftoneGrays(const std::uint8_t* HWY_RESTRICT in, std::uint8_t* HWY_RESTRICT out,
                   std::size_t n) {
    const hn::ScalableTag<std::uint16_t> d16;
    const hn::Rebind<std::uint8_t, decltype(d16)> d8;
    const hn::Rebind<std::int16_t, decltype(d16)> s16;
    const std::size_t lanes = hn::Lanes(d16);
    std::size_t i = 0;
    for (; i + lanes <= n; i += lanes) {
        const auto indices = grayIndices(d16, hn::PromoteTo(d16, hn::LoadU(d8, in + i)));
        hn::StoreU(hn::DemoteTo(d8, hn::BitCast(s16, indices)), d8, out + i);
    }
    const Lookup& halftone = lookup();
    for (; i < n; ++i)
        out[i] = halftone.indexOfGray[in[i]];
}

// The entries of n Bgr24 pixels. Gray images are the usual input: blocks of
// gray pixels are computed, any other block searched pixel by pixel.
void HalftoneBgr(const std::uint8_t* HWY_RESTRICT in, std::uint8_t* HWY_RESTRICT out,
                 std::size_t n) {
    const hn::ScalableTag<std::uint16_t> d16;
    const hn::Rebind<std::uint8_t, decltype(d16)> d8;
    const hn::Rebind<std::int16_t, decltype(d16)> s16;
    const std::size_t lanes = hn::Lanes(d16);
    const Lookup& halftone = lookup();
    std::size_t i = 0;
    for (; i + lanes <= n; i += lanes) {
        hn::Vec<decltype(d8)> b, g, r;
        hn::LoadInterleaved3(d8, in + 3 * i, b, g, r);
        if (!hn::AllTrue(d8, hn::And(hn::Eq(b, g), hn::Eq(g, r)))) {
            for (std::size_t k = i; k < i + lanes; ++k)
                out[k] = halftone.indexOf(in + 3 * k);
            continue;
        }
        const auto indices = grayIndices(d16, hn::PromoteTo(d16, r));
        hn::StoreU(hn::DemoteTo(d8, hn::BitCast(s16, indices)), d8, out + i);
    }
    for (; i < n; ++i)
        out[i] = halftone.indexOf(in + 3 * i);
}

}  // namespace
}  // namespace orlenta::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace orlenta {

namespace {

HWY_EXPORT(HalftoneGrays);
HWY_EXPORT(HalftoneBgr);

std::size_t pixelCount(const Bitmap& image) {
    return static_cast<std::size_t>(image.width()) * static_cast<std::size_t>(image.height());
}

// A gray frame of another depth or white level: each sample through the
// entry of its 8-bit reduction.
template <typename Sample>
void halftoneReduced(const Bitmap& frame, std::uint8_t* out) {
    const Lookup& halftone = lookup();
    const int white = frame.whiteLevel();
    std::vector<std::uint8_t> entry(std::size_t{1} << (8 * sizeof(Sample)));
    for (std::size_t v = 0; v < entry.size(); ++v)
        entry[v] = halftone.indexOfGray[eightBitGray(std::min(static_cast<int>(v), white), white)];
    const Sample* in = frame.samples<Sample>(0);
    const std::size_t n = pixelCount(frame);
    for (std::size_t i = 0; i < n; ++i)
        out[i] = entry[in[i]];
}

}  // namespace

const std::vector<Colour>& halftoneTable() {
    return lookup().table;
}

std::uint8_t halftoneIndex(Colour c) noexcept {
    return lookup().nearest(redOf(c), greenOf(c), blueOf(c));
}

Bitmap toHalftone(const Bitmap& image) {
    if (image.format() == PixelFormat::Indexed8) return toHalftone(image.toBgr24());
    Bitmap result = Bitmap::forOverwrite(image.width(), image.height(), PixelFormat::Indexed8);
    result.setColourTable(lookup().table);
    if (image.isEmpty()) return result;
    std::uint8_t* const out = result.bytes().data();
    switch (image.format()) {
        case PixelFormat::Bgr24:
            HWY_DYNAMIC_DISPATCH(HalftoneBgr)(image.bytes().data(), out, pixelCount(image));
            break;
        case PixelFormat::Gray8:
            if (image.whiteLevel() == kEightBitWhite) {
                HWY_DYNAMIC_DISPATCH(HalftoneGrays)(image.bytes().data(), out, pixelCount(image));
            } else {
                halftoneReduced<std::uint8_t>(image, out);
            }
            break;
        default:
            halftoneReduced<std::uint16_t>(image, out);
            break;
    }
    return result;
}

}  // namespace orlenta
#endif

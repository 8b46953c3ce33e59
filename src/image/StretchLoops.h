#pragma once

// The two passes of the brightness stretch over a frame's packed samples,
// written once for every instruction set (Highway, chosen at run time).
//
// A gray value g becomes stretchedGray(g - smallest): the exact product rule
// of the stretch, expressed as a whole part and a binary fraction of
// kFractionBits (16 for 8-bit samples, 32 for 16-bit ones) that the caller
// has checked against the rule for every g of the frame's range.

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace orlenta {

struct SampleRange {
    int smallest = 0;
    int largest = 0;
};

struct StretchSteps {
    int smallest = 0;
    std::uint32_t whole = 0;
    std::uint32_t fraction = 0;
    int white = 0;
};

template <typename Sample>
inline constexpr int kFractionBits = sizeof(Sample) == 1 ? 16 : 32;

// d = g - smallest, 0 <= d <= 65535.
template <typename Sample>
constexpr Sample stretchedGray(std::uint32_t d, const StretchSteps& steps) {
    const std::uint64_t v = std::uint64_t{d} * steps.whole +
                            ((std::uint64_t{d} * steps.fraction) >> kFractionBits<Sample>);
    return static_cast<Sample>(std::min<std::uint64_t>(v, static_cast<std::uint64_t>(steps.white)));
}

// n > 0 samples; for Bgr24 the red bytes of n pixels.
SampleRange grayRangeOf(const std::uint8_t* samples, std::size_t n);
SampleRange grayRangeOf(const std::uint16_t* samples, std::size_t n);
SampleRange redRangeOf(const std::uint8_t* bgr, std::size_t n);

void stretchSamples(std::uint8_t* samples, std::size_t n, const StretchSteps& steps);
void stretchSamples(std::uint16_t* samples, std::size_t n, const StretchSteps& steps);
// Every channel of a pixel takes the stretch of its red byte.
void stretchRed(std::uint8_t* bgr, std::size_t n, const StretchSteps& steps);

}  // namespace orlenta

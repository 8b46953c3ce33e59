#include "image/BrightnessStretch.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "image/Errors.h"
#include "image/ExactProduct.h"
#include "image/FramePixels.h"
#include "image/StretchLoops.h"

namespace orlenta {

namespace {

std::size_t pixelCount(const Bitmap& frame) {
    return static_cast<std::size_t>(frame.width()) * static_cast<std::size_t>(frame.height());
}

template <typename P>
SampleRange rangeOf(const Bitmap& frame, P) {
    const auto* samples = P::row(frame, 0);
    if constexpr (P::kChannels == 3) {
        return redRangeOf(samples, pixelCount(frame));
    } else {
        return grayRangeOf(samples, pixelCount(frame));
    }
}

// Whole part and binary fraction of s that give the table's value for every
// difference of the range: the fraction rounded down or up, whichever side
// of the exact product the double lies on.
template <typename Sample>
std::optional<StretchSteps> stepsFor(double s, const SampleRange& range, int white,
                                     const std::vector<Sample>& table) {
    const double whole = std::floor(s);
    const double fraction = std::floor(std::ldexp(s - whole, kFractionBits<Sample>));
    for (const double candidate : {fraction, fraction + 1}) {
        if (candidate >= std::ldexp(1.0, kFractionBits<Sample>)) continue;
        const StretchSteps steps{range.smallest, static_cast<std::uint32_t>(whole),
                                 static_cast<std::uint32_t>(candidate), white};
        bool exact = true;
        for (std::size_t d = 0; d < table.size() && exact; ++d)
            exact = stretchedGray<Sample>(static_cast<std::uint32_t>(d), steps) == table[d];
        if (exact) return steps;
    }
    return std::nullopt;
}

template <typename P>
void stretch(Bitmap& frame, P, const SampleRange& range) {
    using Sample = typename P::Sample;
    const int white = frame.whiteLevel();
    const double s = extendedQuotient(white + 1, range.largest - range.smallest);
    const ExactFactor factor(s);
    std::vector<Sample> table(static_cast<std::size_t>(range.largest - range.smallest) + 1);
    for (std::size_t d = 0; d < table.size(); ++d) {
        table[d] = static_cast<Sample>(std::min<std::int64_t>(
            white, factor.truncatedWideProduct(static_cast<std::int64_t>(d))));
    }
    Sample* const samples = P::row(frame, 0);
    if (const auto steps = stepsFor(s, range, white, table)) {
        if constexpr (P::kChannels == 3) {
            stretchRed(samples, pixelCount(frame), *steps);
        } else {
            stretchSamples(samples, pixelCount(frame), *steps);
        }
        return;
    }
    // One of the two fractions fitted every range of every 8-bit white level
    // and of the common deep ones (1023, 4095, 16383, 65535) when checked;
    // should some other need it, the table is the rule itself.
    const std::size_t n = pixelCount(frame) * P::kChannels;
    for (std::size_t i = 0; i < n; i += P::kChannels) {
        const Sample v = table[static_cast<std::size_t>(samples[i + P::kGray] - range.smallest)];
        for (int c = 0; c < P::kChannels; ++c)
            samples[i + c] = v;
    }
}

}  // namespace

Bitmap stretchBrightness(Bitmap image) {
    if (image.format() == PixelFormat::Indexed8) image = image.toBgr24();
    if (image.isEmpty()) return image;
    withPixels(image, [&image](auto pixels) {
        const SampleRange range = rangeOf(std::as_const(image), pixels);
        if (range.smallest == range.largest) throw UserError(kDivisionByZeroText);
        stretch(image, pixels, range);
    });
    return image;
}

}  // namespace orlenta

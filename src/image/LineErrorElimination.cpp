#include "image/LineErrorElimination.h"

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "image/ExactProduct.h"

namespace orlenta {

namespace {

constexpr std::uint8_t kPreviewRed = 255;

using ExtremeTable = std::array<bool, 256>;

ExtremeTable extremeGrays(int abweichung) {
    ExtremeTable extreme{};
    const std::int64_t a = abweichung;  // 255 - a must not overflow
    for (int g = 0; g < 256; ++g)
        extreme[g] = g < a || g > 255 - a;
    return extreme;
}

bool isBlankRow(const std::uint8_t* row, int width, const ExtremeTable& extreme, int maxpixels) {
    if (maxpixels < 0) return true;  // the first position already exceeds it
    // At most width + 1 positions can line up; skip rows that cannot reach the limit.
    if (std::int64_t{maxpixels} >= std::int64_t{width} + 1) return false;
    int run = 0;
    for (int x = 0; x < width; ++x) {
        run = extreme[row[3 * x + 2]] ? run + 1 : 0;
        if (run > maxpixels) return true;
    }
    // The position past the right edge reads as white.
    run = extreme[kOutsideGray] ? run + 1 : 0;
    return run > maxpixels;
}

// Rewrites rows first..last from the row above (white above the image) to the row below.
int interpolateRun(Bitmap& image, int first, int last, bool preview) {
    const int width = image.width();
    const int n = last - first + 1;
    const std::vector<std::uint8_t> white(first == 0 ? image.stride() : 0, kOutsideGray);
    const std::uint8_t* above = first == 0 ? white.data() : image.row(first - 1);
    const std::uint8_t* below = image.row(last + 1);
    for (int c = first; c <= last; ++c) {
        std::uint8_t* out = image.row(c);
        if (preview) {
            for (int x = 0; x < width; ++x, out += 3) {
                out[0] = 0;
                out[1] = 0;
                out[2] = kPreviewRed;
            }
            continue;
        }
        const ExactFactor weight(extendedQuotient(c - first + 1, n));
        for (int x = 0; x < width; ++x, out += 3) {
            const int a = above[3 * x + 2];
            const int b = below[3 * x + 2];
            const auto v = static_cast<std::uint8_t>(a + weight.truncatedProduct(b - a));
            out[0] = v;
            out[1] = v;
            out[2] = v;
        }
    }
    return n;
}

}  // namespace

Repaired eliminateLineErrors(Bitmap image, const LineErrorSettings& settings, bool preview) {
    if (image.format() != PixelFormat::Bgr24) image = image.toBgr24();
    const ExtremeTable extreme = extremeGrays(settings.abweichung);
    int count = 0;
    bool open = false;
    int first = 0;
    int last = 0;
    for (int y = 0; y < image.height(); ++y) {
        // Interpolation writes only rows above y, so y is tested on its original values.
        const bool blank = isBlankRow(image.row(y), image.width(), extreme, settings.maxpixels);
        if (blank) {
            if (!open) first = y;
            last = y;
            open = true;
        } else if (open) {
            count += interpolateRun(image, first, last, preview);
            open = false;
        }
    }
    return {std::move(image), count};
}

}  // namespace orlenta

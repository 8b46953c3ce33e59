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

// True when more than maxpixels consecutive positions of x = 0 .. width are
// extreme; x = width lies past the right edge and reads as white. Instead of
// walking every position, the scan probes the far end of the next window of
// maxpixels + 1 positions and walks back from there, so that a row that has no
// such run is mostly skipped; no position is read twice.
bool isBlankRow(const std::uint8_t* row, int width, const ExtremeTable& extreme, int maxpixels) {
    if (maxpixels < 0) return true;  // the first position already exceeds it
    const std::int64_t positions = std::int64_t{width} + 1;
    const std::int64_t needed = std::int64_t{maxpixels} + 1;
    if (needed > positions) return false;
    auto isExtreme = [&](std::int64_t x) {
        return extreme[x < width ? row[3 * x + 2] : kOutsideGray];
    };
    std::int64_t start = 0;  // the window start..start + needed - 1
    std::int64_t known = 0;  // start..known - 1 are known to be extreme
    while (start + needed <= positions) {
        const std::int64_t end = start + needed - 1;
        std::int64_t x = end;
        while (x >= known && isExtreme(x))
            --x;
        if (x < known) return true;
        start = x + 1;
        known = end + 1;
    }
    return false;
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

Repaired eliminateLineErrors(Bitmap image, const LineErrorParams& params) {
    if (image.format() != PixelFormat::Bgr24) image = image.toBgr24();
    const ExtremeTable extreme = extremeGrays(params.abweichung);
    int count = 0;
    bool open = false;
    int first = 0;
    int last = 0;
    for (int y = 0; y < image.height(); ++y) {
        // Interpolation writes only rows above y, so y is tested on its original values.
        const bool blank = isBlankRow(image.row(y), image.width(), extreme, params.maxpixels);
        if (blank) {
            if (!open) first = y;
            last = y;
            open = true;
        } else if (open) {
            count += interpolateRun(image, first, last, params.preview);
            open = false;
        }
    }
    return {std::move(image), count};
}

}  // namespace orlenta

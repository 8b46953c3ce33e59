/*
 * Fills black pixels from their neighbours in place and counts the pixels written.
 * completeMissingPixels chooses between simple, which bridges three black pixels in a row, and
 * extended, which fills single pixels first from above and below, then from the sides. Because
 * writes land in the image being read, filled pixels, or the red of a preview, influence the tests
 * that follow.
 */
#include "image/reference/PlainMissingPixelCompletion.h"

#include <cstdint>
#include <utility>

namespace orlenta::plain {
namespace {

constexpr Colour kRed = 0x0000FFu;

bool isBlack(const Bitmap& image, int x, int y) {
    return image.pixel(x, y) == 0;
}

// Between a = 100 and b = 140 the step is 10 and the run becomes 110, 120, 130. The division drops
// the remainder, so a difference below 4 repeats a.
int simple(Bitmap& image, bool preview) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        int x = 0;
        // The bound keeps x + 3 inside the row, so a run that touches the right edge is not
        // filled.
        while (x < image.width() - 3) {
            if (isBlack(image, x, y) && isBlack(image, x + 1, y) && isBlack(image, x + 2, y)) {
                const int b = image.gray(x + 3, y);
                const int a = image.gray(x - 1, y);
                const int step = (b - a) / 4;
                int v = a + step;
                for (int k = x; k <= x + 2; ++k) {
                    image.setPixel(k, y, preview ? kRed : Graufarbe(static_cast<std::uint8_t>(v)));
                    ++count;
                    v = v + step;
                }
                // A black run that follows directly takes the last value written here as its left
                // end.
                x = x + 3;
            } else {
                x = x + 1;
            }
        }
    }
    return count;
}

Colour channelMean(Colour c1, Colour c2, bool preview) {
    if (preview) return kRed;
    // Channels are averaged apart so that no carry spills into the next one.
    const Colour red = ((c1 & 0xFF) + (c2 & 0xFF)) / 2;
    const Colour green = (((c1 >> 8) & 0xFF) + ((c2 >> 8) & 0xFF)) / 2;
    const Colour blue = (((c1 >> 16) & 0xFF) + ((c2 >> 16) & 0xFF)) / 2;
    return red | (green << 8) | (blue << 16);
}

// Tests (x, y) between the neighbours (x1, y1) and (x2, y2) and fills it.
bool gap(Bitmap& image, int x, int y, int x1, int y1, int x2, int y2, bool preview) {
    const Colour c1 = image.pixel(x1, y1);
    const Colour c2 = image.pixel(x2, y2);
    // Zero only when both neighbours are black. One that is not suffices: 0 and 200 give 100.
    const std::uint32_t sum = c1 + c2;
    if (sum == 0 || image.pixel(x, y) != 0) return false;
    image.setPixel(x, y, channelMean(c1, c2, preview));
    return true;
}

// The last column is left out of both passes. Order matters: in a gap two pixels high between
// grays of 100, the upper becomes (100 + 0) / 2 = 50 and the lower (50 + 100) / 2 = 75.
int extended(Bitmap& image, bool preview) {
    int count = 0;
    for (int y = 1; y <= image.height() - 1; ++y) {
        for (int x = 0; x <= image.width() - 2; ++x) {
            if (gap(image, x, y, x, y - 1, x, y + 1, preview)) ++count;
        }
    }
    for (int y = 0; y <= image.height() - 1; ++y) {
        for (int x = 0; x <= image.width() - 2; ++x) {
            if (gap(image, x, y, x - 1, y, x + 1, y, preview)) ++count;
        }
    }
    return count;
}

}  // namespace

Repaired completeMissingPixels(Bitmap image, const MissingPixelParams& params) {
    Repaired result{std::move(image), 0};
    result.count = params.method == CompletionMethod::Simple
                       ? simple(result.image, params.preview)
                       : extended(result.image, params.preview);
    return result;
}

}  // namespace orlenta::plain

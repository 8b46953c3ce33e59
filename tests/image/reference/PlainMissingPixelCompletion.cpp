/*
 * Fills black pixels from their neighbours, either in runs of three along a row or singly between
 * two opposite neighbours. Both methods write into the image they are still reading, so earlier
 * fills influence later tests and means. In a preview the same walk leaves marks instead of
 * values, and the marks of a gray frame turn red only once the walk has ended.
 */
#include "image/reference/PlainMissingPixelCompletion.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace orlenta::plain {
namespace {

constexpr Colour kRed = 0x0000FFu;

// Pixel by pixel: a colour frame through its colours, a gray frame through
// its samples (white outside), with the preview's red marks noted and
// painted over its 24-bit picture at the end.
struct Completion {
    // Refers to the caller's image, which must outlive this object and is changed by the walk.
    Bitmap& image;
    bool preview;
    std::vector<std::pair<int, int>> marks;

    // A position outside a gray frame does not count as black; in a colour frame all channels must
    // be zero.
    bool isBlack(int x, int y) const {
        if (image.isGray()) return image.contains(x, y) && image.gray(x, y) == 0;
        return image.pixel(x, y) == 0;
    }

    // The mark also stops the pixel from being black, so later tests treat it as filled.
    void writeMark(int x, int y) {
        if (image.isGray()) {
            image.setGray(x, y, image.whiteLevel());
            marks.emplace_back(x, y);
        } else {
            image.setPixel(x, y, kRed);
        }
    }

    int simple() {
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            int x = 0;
            while (x < image.width() - 3) {
                if (isBlack(x, y) && isBlack(x + 1, y) && isBlack(x + 2, y)) {
                    const int b = image.gray(x + 3, y);
                    // At x = 0 this lies one step outside the row, which a gray frame reads as
                    // white.
                    const int a = image.gray(x - 1, y);
                    // Three pixels lie between a and b, hence four steps. With a = 10 and b = 50
                    // they become 20, 30 and 40. The division truncates towards zero: 200 and 190
                    // give a step of -2.
                    const int step = (b - a) / 4;
                    int v = a + step;
                    for (int k = x; k <= x + 2; ++k) {
                        if (preview) {
                            writeMark(k, y);
                        } else {
                            image.setGray(k, y, v);
                        }
                        ++count;
                        v = v + step;
                    }
                    // The search resumes at the pixel that served as b. If that is black too, the
                    // three were filled towards 0, and it starts the next test with the last
                    // written value on its left.
                    x = x + 3;
                } else {
                    x = x + 1;
                }
            }
        }
        return count;
    }

    // The channels are halved apart, each rounded down, so that no carry or lost bit passes into
    // the next one.
    static Colour channelMean(Colour c1, Colour c2) {
        const Colour red = ((c1 & 0xFF) + (c2 & 0xFF)) / 2;
        const Colour green = (((c1 >> 8) & 0xFF) + ((c2 >> 8) & 0xFF)) / 2;
        const Colour blue = (((c1 >> 16) & 0xFF) + ((c2 >> 16) & 0xFF)) / 2;
        return red | (green << 8) | (blue << 16);
    }

    // Tests (x, y) between the neighbours (x1, y1) and (x2, y2) and fills it.
    bool gap(int x, int y, int x1, int y1, int x2, int y2) {
        if (image.isGray()) {
            const int g1 = image.gray(x1, y1);
            const int g2 = image.gray(x2, y2);
            // One black neighbour is enough to go on: 0 and 80 give 40. Only two black ones leave
            // the pixel as it is.
            if ((g1 == 0 && g2 == 0) || !isBlack(x, y)) return false;
            if (preview) {
                writeMark(x, y);
            } else {
                image.setGray(x, y, (g1 + g2) / 2);
            }
            return true;
        }
        const Colour c1 = image.pixel(x1, y1);
        const Colour c2 = image.pixel(x2, y2);
        // For two 24-bit colours the sum cannot wrap, so it is zero only when both are black.
        const std::uint32_t sum = c1 + c2;
        if (sum == 0 || image.pixel(x, y) != 0) return false;
        image.setPixel(x, y, preview ? kRed : channelMean(c1, c2));
        return true;
    }

    // The vertical pass comes first and its fills serve the horizontal one. Going down, a filled
    // pixel is the upper neighbour of the next: 80, 0, 0, 0, 40 becomes 80, 40, 20, 30, 40. Row 0
    // is left to the horizontal pass, and neither pass tests the last column. A mean of 0 and 1 is
    // still 0, so such a pixel can be counted in both passes.
    int extended() {
        int count = 0;
        for (int y = 1; y <= image.height() - 1; ++y) {
            for (int x = 0; x <= image.width() - 2; ++x) {
                if (gap(x, y, x, y - 1, x, y + 1)) ++count;
            }
        }
        for (int y = 0; y <= image.height() - 1; ++y) {
            for (int x = 0; x <= image.width() - 2; ++x) {
                if (gap(x, y, x - 1, y, x + 1, y)) ++count;
            }
        }
        return count;
    }

    Bitmap shown() const {
        if (!preview || !image.isGray()) return image;
        Bitmap painted = image.toBgr24();
        for (const auto& [x, y] : marks)
            painted.setPixel(x, y, kRed);
        return painted;
    }
};

}  // namespace

Repaired completeMissingPixels(Bitmap image, const MissingPixelParams& params) {
    if (image.format() == PixelFormat::Indexed8) image = image.toBgr24();
    Completion completion{image, params.preview, {}};
    const int count =
        params.method == CompletionMethod::Simple ? completion.simple() : completion.extended();
    return {completion.shown(), count};
}

}  // namespace orlenta::plain

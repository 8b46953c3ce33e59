#include "image/LineErrorElimination.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "image/ExactProduct.h"
#include "image/FramePixels.h"
#include "image/MarkWriter.h"

namespace orlenta {

namespace {

constexpr Colour kPreviewRed = 0x0000FFu;

template <typename P>
class LineErrors {
  public:
    using T = typename P::Sample;

    LineErrors(Bitmap& frame, const LineErrorParams& params)
        : frame_(frame),
          width_(frame.width()),
          white_(frame.whiteLevel()),
          // In 64 bits, so that W - abweichung cannot overflow.
          low_(params.abweichung),
          high_(std::int64_t{frame.whiteLevel()} - params.abweichung),
          maxpixels_(params.maxpixels),
          preview_(params.preview),
          marks_(frame, kPreviewRed, params.preview) {}

    int run() {
        int count = 0;
        bool open = false;
        int first = 0;
        int last = 0;
        for (int y = 0; y < frame_.height(); ++y) {
            // Interpolation writes only rows above y, so y is tested on its original values.
            if (isBlankRow(P::row(frame_, y))) {
                if (!open) first = y;
                last = y;
                open = true;
            } else if (open) {
                count += interpolateRun(first, last);
                open = false;
            }
        }
        return count;
    }

    Bitmap finished(Bitmap frame) const { return marks_.finished(std::move(frame)); }

  private:
    bool isExtreme(const T* row, std::int64_t x) const {
        const std::int64_t g = x < width_ ? P::gray(row, static_cast<int>(x)) : white_;
        return g < low_ || g > high_;
    }

    // True when more than maxpixels consecutive positions of x = 0 .. width
    // are extreme; x = width lies past the right edge and reads as white.
    // Instead of walking every position, the scan probes the far end of the
    // next window of maxpixels + 1 positions and walks back from there, so
    // that a row that has no such run is mostly skipped; no position is read twice.
    bool isBlankRow(const T* row) const {
        if (maxpixels_ < 0) return true;  // the first position already exceeds it
        const std::int64_t positions = std::int64_t{width_} + 1;
        const std::int64_t needed = std::int64_t{maxpixels_} + 1;
        if (needed > positions) return false;
        std::int64_t start = 0;  // the window start..start + needed - 1
        std::int64_t known = 0;  // start..known - 1 are known to be extreme
        while (start + needed <= positions) {
            const std::int64_t end = start + needed - 1;
            std::int64_t x = end;
            while (x >= known && isExtreme(row, x))
                --x;
            if (x < known) return true;
            start = x + 1;
            known = end + 1;
        }
        return false;
    }

    // Rewrites rows first..last from the row above (white above the image) to the row below.
    int interpolateRun(int first, int last) {
        const int n = last - first + 1;
        const std::vector<T> white(first == 0 ? static_cast<std::size_t>(width_) * P::kChannels : 0,
                                   static_cast<T>(white_));
        const T* above = first == 0 ? white.data() : P::row(frame_, first - 1);
        const T* below = P::row(frame_, last + 1);
        for (int c = first; c <= last; ++c) {
            T* out = P::row(frame_, c);
            if (preview_) {
                for (int x = 0; x < width_; ++x)
                    marks_.write(out, x, c);
                continue;
            }
            const ExactFactor weight(extendedQuotient(c - first + 1, n));
            for (int x = 0; x < width_; ++x) {
                const int a = P::gray(above, x);
                const int b = P::gray(below, x);
                P::setGray(out, x, static_cast<T>(a + weight.truncatedWideProduct(b - a)));
            }
        }
        return n;
    }

    Bitmap& frame_;
    const int width_;
    const int white_;
    const std::int64_t low_;
    const std::int64_t high_;
    const int maxpixels_;
    const bool preview_;
    MarkWriter<P> marks_;
};

}  // namespace

Repaired eliminateLineErrors(Bitmap image, const LineErrorParams& params) {
    if (image.format() == PixelFormat::Indexed8) image = image.toBgr24();
    return withPixels(image, [&](auto pixels) {
        LineErrors<decltype(pixels)> lines(image, params);
        const int count = lines.run();
        return Repaired{lines.finished(std::move(image)), count};
    });
}

}  // namespace orlenta

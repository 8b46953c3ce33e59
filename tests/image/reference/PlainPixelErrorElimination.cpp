/*
 * Finds pixels that stand out from their row and replaces each with the mean of neighbours that do
 * not, or paints it green in a preview. Detection finishes for the whole image before the first
 * replacement. The means read the source image and the flags, not the growing result, so the order
 * of replacement has no effect on the values.
 */
#include "image/reference/PlainPixelErrorElimination.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace orlenta::plain {
namespace {

// Holds references to the image and the parameters, so both must outlive it; the flags are its
// own.
class Run {
  public:
    Run(const Bitmap& image, const PixelErrorParams& params)
        : image_(image),
          params_(params),
          grid_(static_cast<std::size_t>(image.width()) * static_cast<std::size_t>(image.height()),
                0) {}

    Repaired operator()() {
        detect();
        Repaired result{image_, 0};
        for (int y = 0; y < image_.height(); ++y) {
            for (int x = 0; x < image_.width(); ++x) {
                if (!flagged(x, y)) continue;
                if (params_.preview) {
                    // A gray frame holds no green: the marks make it colour.
                    if (result.image.isGray()) result.image = result.image.toBgr24();
                    result.image.setPixel(x, y, 0x00FF00u);
                } else {
                    result.image.setGray(x, y, neighbourMean(x, y));
                }
                ++result.count;
            }
        }
        return result;
    }

  private:
    // The bounds test comes first because the grid has no cell for a position outside. Such a
    // position counts as unflagged, so its gray as read from the image enters the means.
    bool flagged(int x, int y) const { return image_.contains(x, y) && grid_[index(x, y)] != 0; }
    void flag(int x, int y) { grid_[index(x, y)] = 1; }
    std::size_t index(int x, int y) const {
        return static_cast<std::size_t>(x) * static_cast<std::size_t>(image_.height()) +
               static_cast<std::size_t>(y);
    }

    void detect() {
        const int d = params_.abweichung;
        for (int y = 0; y < image_.height(); ++y) {
            // Rows of fewer than three pixels have no window and so no flags.
            for (int j = 0; j <= image_.width() - 3; ++j) {
                const int a = image_.gray(j, y);
                const int b = image_.gray(j + 1, y);
                const int c = image_.gray(j + 2, y);
                const bool dab = std::abs(a - b) > d;
                const bool dbc = std::abs(b - c) > d;
                const bool dac = std::abs(a - c) > d;
                // A pixel is flagged when it differs from both others by more than d while those
                // two agree. With d = 10, the grays 100, 150, 105 flag the middle one. If all
                // three differ, none is flagged. The windows overlap, so the end pixels are tested
                // as well: 100, 100, 200, 200 flags both pixels beside the step.
                if (dab && dbc && !dac) flag(j + 1, y);
                if (dab && dac && !dbc) flag(j, y);
                if (dac && dbc && !dab) flag(j + 2, y);
            }
        }
    }

    // Called for flagged pixels only, so the centre of the radius square drops out by the same
    // test as the other flagged ones.
    int neighbourMean(int x, int y) const {
        std::int64_t sum = 0;
        std::int64_t count = 0;
        const auto candidate = [&](int i, int j) {
            if (flagged(i, j)) return;
            sum += image_.gray(i, j);
            ++count;
        };
        switch (params_.averaging) {
            case Averaging::LeftRight:
                candidate(x - 1, y);
                candidate(x + 1, y);
                break;
            case Averaging::FourNeighbours:
                candidate(x - 1, y);
                candidate(x + 1, y);
                candidate(x, y - 1);
                candidate(x, y + 1);
                break;
            case Averaging::Radius: {
                const int n = params_.radius;
                for (int i = x - n; i <= x + n; ++i) {
                    for (int j = y - n; j <= y + n; ++j) {
                        candidate(i, j);
                    }
                }
                break;
            }
        }
        // The mean is truncated. Without a single unflagged candidate, as with radius 0, the pixel
        // keeps its gray.
        return count > 0 ? static_cast<int>(sum / count) : image_.gray(x, y);
    }

    const Bitmap& image_;
    const PixelErrorParams& params_;
    std::vector<std::uint8_t> grid_;  // column by column, as x * height + y
};

}  // namespace

Repaired eliminatePixelErrors(const Bitmap& image, const PixelErrorParams& params) {
    return Run(image, params)();
}

}  // namespace orlenta::plain

#pragma once

// The last rows of a frame that pixel error elimination took: their gray
// values, one sample a pixel (a gray frame's own rows; for a colour frame the
// red bytes of its rows, gathered into a ring of rows as they are taken), and
// the positions of their flags, so that a row's flag bits are read once.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "image/Bitmap.h"
#include "image/FramePixels.h"

namespace orlenta::pixel_errors {

// The red bytes of width Bgr24 pixels; the pixels go to copy too. The next
// row and its copy are fetched into the cache meanwhile, unless next is null.
void gatherRed(const std::uint8_t* bgr, int width, std::uint8_t* reds, std::uint8_t* copy,
               const std::uint8_t* next, std::uint8_t* nextCopy);

template <typename P>
class RecentGrays {
  public:
    using Sample = typename P::Sample;

    // Keeps the last keep rows taken (at least 1).
    RecentGrays(const Bitmap& frame, int keep)
        : frame_(frame), keep_(keep), positions_(static_cast<std::size_t>(keep)) {
        if constexpr (P::kChannels != 1) {
            ring_ = std::make_unique_for_overwrite<Sample[]>(
                static_cast<std::size_t>(frame.width()) * static_cast<std::size_t>(keep));
        }
    }

    // The grays of row y, which then counts among the rows kept. A colour
    // row is copied into row y of out on the way, in the same pass.
    const Sample* take(int y, Bitmap& out) {
        if constexpr (P::kChannels == 1) {
            return P::row(frame_, y);
        } else {
            Sample* grays = slot(y);
            const bool last = y + 1 == frame_.height();
            gatherRed(P::row(frame_, y), frame_.width(), grays, out.row(y),
                      last ? nullptr : P::row(frame_, y + 1), last ? nullptr : out.row(y + 1));
            return grays;
        }
    }

    // The x of the flags of row y, just taken, in increasing order.
    void keepPositions(int y, std::span<const std::int32_t> xs) {
        positions_[index(y)].assign(xs.begin(), xs.end());
    }

    // The grays and flag positions of a row among the last keep taken.
    const Sample* row(int y) {
        if constexpr (P::kChannels == 1) {
            return P::row(frame_, y);
        } else {
            return slot(y);
        }
    }
    std::span<const std::int32_t> positions(int y) const { return positions_[index(y)]; }

  private:
    std::size_t index(int y) const { return static_cast<std::size_t>(y % keep_); }
    Sample* slot(int y) {
        return ring_.get() + index(y) * static_cast<std::size_t>(frame_.width());
    }

    const Bitmap& frame_;
    int keep_;
    std::unique_ptr<Sample[]> ring_;  // colour frames only; each slot taken before it is read
    std::vector<std::vector<std::int32_t>> positions_;
};

}  // namespace orlenta::pixel_errors

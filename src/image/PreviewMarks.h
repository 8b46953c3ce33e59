#pragma once

// Preview marks in a gray frame, which holds no colour. An operation that
// works on the frame writes, at a marked pixel, the mark's gray: its red byte
// on the frame's scale, which is what a later read of that pixel gives in a
// colour bitmap too, so operations that read what they wrote decide as they
// do there. It notes the position here; painted() then gives the result the
// user sees: the frame's 8-bit reduction in 24 bits with every noted pixel in
// the mark colour. A colour frame takes its marks directly.

#include <cstdint>
#include <vector>

#include "image/Bitmap.h"

namespace orlenta {

class PreviewMarks {
  public:
    PreviewMarks(const Bitmap& frame, Colour mark);

    // The sample a marked pixel holds in the frame.
    int markGray() const noexcept { return markGray_; }
    void mark(int x, int y) {
        const std::size_t i = static_cast<std::size_t>(y) * width_ + static_cast<std::size_t>(x);
        bits_[i >> 6] |= std::uint64_t{1} << (i & 63);
    }
    // The frame as the preview shows it: Bgr24.
    Bitmap painted(const Bitmap& frame) const;

  private:
    std::size_t width_;
    Colour mark_;
    int markGray_;
    std::vector<std::uint64_t> bits_;
};

}  // namespace orlenta

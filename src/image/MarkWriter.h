#pragma once

// Preview marks as an operation's loop writes them into its working frame,
// one source for every format: a colour frame takes the mark colour itself;
// a gray frame, which holds no colour, takes the mark's gray, which later
// reads see as they would see the colour's red byte, and the position is
// noted (PreviewMarks). finished() gives what the preview shows.

#include <cstddef>
#include <optional>
#include <type_traits>
#include <utility>

#include "image/Bitmap.h"
#include "image/PreviewMarks.h"

namespace orlenta {

template <typename P>
class MarkWriter {
  public:
    using Sample = typename P::Sample;

    // Nothing is allocated unless preview is on; write() only then.
    MarkWriter(const Bitmap& frame, Colour mark, bool preview) : mark_(mark) {
        if constexpr (P::kChannels == 1) {
            if (preview) marks_.emplace(frame, mark);
        }
    }

    // The mark at pixel x of row y, whose samples are row.
    void write(Sample* row, int x, int y) {
        const std::size_t i = static_cast<std::size_t>(P::kChannels) * static_cast<std::size_t>(x);
        if constexpr (P::kChannels == 3) {
            row[i] = blueOf(mark_);
            row[i + 1] = greenOf(mark_);
            row[i + 2] = redOf(mark_);
            static_cast<void>(y);
        } else {
            row[i] = static_cast<Sample>(marks_->markGray());
            marks_->mark(x, y);
        }
    }

    // The frame as the user sees it: a gray frame under preview becomes 24-bit.
    Bitmap finished(Bitmap frame) const {
        if constexpr (P::kChannels == 1) {
            if (marks_) return marks_->painted(frame);
        }
        return frame;
    }

  private:
    struct NoMarks {};

    Colour mark_;
    // A colour frame notes nothing.
    [[no_unique_address]] std::conditional_t<P::kChannels == 1, std::optional<PreviewMarks>,
                                             NoMarks>
        marks_;
};

}  // namespace orlenta

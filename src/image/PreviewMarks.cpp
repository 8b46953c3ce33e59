/*
 * Keeps one bit per pixel, 64 to a word, and turns the set bits back into coloured pixels on a
 * 24-bit copy of the frame.
 */
#include "image/PreviewMarks.h"

#include <bit>
#include <stdexcept>

namespace orlenta {

// Adding 63 rounds up to whole words: 10 x 7 pixels take 2.
PreviewMarks::PreviewMarks(const Bitmap& frame, Colour mark)
    : width_(static_cast<std::size_t>(frame.width())),
      mark_(mark),
      markGray_(sampleOfEightBit(redOf(mark), frame.whiteLevel())),
      bits_((width_ * static_cast<std::size_t>(frame.height()) + 63) / 64, 0) {
    if (!frame.isGray()) throw std::logic_error("a colour frame takes its marks directly");
}

Bitmap PreviewMarks::painted(const Bitmap& frame) const {
    Bitmap result = frame.toBgr24();
    for (std::size_t word = 0; word < bits_.size(); ++word) {
        // Each step clears the lowest set bit, so unmarked pixels cost nothing.
        for (std::uint64_t bits = bits_[word]; bits != 0; bits &= bits - 1) {
            const std::size_t i = word * 64 + static_cast<std::size_t>(std::countr_zero(bits));
            result.setPixel(static_cast<int>(i % width_), static_cast<int>(i / width_), mark_);
        }
    }
    return result;
}

}  // namespace orlenta

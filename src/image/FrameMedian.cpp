/*
 * Combines frames of equal size and white level into one gray frame, pixel by pixel. medianFrame
 * checks the frames and lets their white level decide the sample type; medianOf then works row by
 * row, with readGrays unpacking that row of each frame into a buffer of its own before the values
 * at each column are compared. The buffers are reused for the next row, so working memory grows
 * with the width and the number of frames, not with the height.
 */
#include "image/FrameMedian.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace orlenta {

namespace {

// Row y of the frame as gray values.
template <typename Sample>
void readGrays(const Bitmap& frame, int y, std::vector<Sample>& grays) {
    // grays must already hold width elements, since the branches write into it without resizing.
    const int width = frame.width();
    switch (frame.format()) {
        case PixelFormat::Gray8: {
            const std::uint8_t* samples = frame.samples<std::uint8_t>(y);
            std::copy(samples, samples + width, grays.begin());
            return;
        }
        case PixelFormat::Gray16: {
            // Samples of white level 255 or less fit a Gray8 result.
            const std::uint16_t* samples = frame.samples<std::uint16_t>(y);
            for (int x = 0; x < width; ++x)
                grays[static_cast<std::size_t>(x)] = static_cast<Sample>(samples[x]);
            return;
        }
        case PixelFormat::Bgr24: {
            const std::uint8_t* p = frame.row(y);
            for (int x = 0; x < width; ++x)
                grays[static_cast<std::size_t>(x)] = p[3 * x + 2];
            return;
        }
        case PixelFormat::Indexed8:
            for (int x = 0; x < width; ++x)
                grays[static_cast<std::size_t>(x)] = static_cast<Sample>(frame.gray(x, y));
            return;
    }
}

template <typename Sample>
Bitmap medianOf(std::span<const Bitmap> frames, PixelFormat format) {
    const Bitmap& first = frames.front();
    Bitmap median = Bitmap::forOverwrite(first.width(), first.height(), format);
    median.setWhiteLevel(first.whiteLevel());
    const auto width = static_cast<std::size_t>(first.width());
    // Four frames give (4 - 1) / 2 = 1, the second smallest value; five give 2, the true middle.
    // With no frames the unsigned subtraction would wrap, so medianFrame rules that out first.
    const std::size_t lower = (frames.size() - 1) / 2;
    std::vector<std::vector<Sample>> rows(frames.size(), std::vector<Sample>(width));
    std::vector<Sample> values(frames.size());
    for (int y = 0; y < first.height(); ++y) {
        for (std::size_t i = 0; i < frames.size(); ++i)
            readGrays(frames[i], y, rows[i]);
        Sample* out = median.samples<Sample>(y);
        for (std::size_t x = 0; x < width; ++x) {
            for (std::size_t i = 0; i < frames.size(); ++i)
                values[i] = rows[i][x];
            // Puts the value of sorted rank lower at its index without a full sort. This reorders
            // values, so they are gathered afresh for each x.
            std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(lower),
                             values.end());
            out[x] = values[lower];
        }
    }
    return median;
}

}  // namespace

Bitmap medianFrame(std::span<const Bitmap> frames) {
    if (frames.empty()) throw std::invalid_argument("median of no frames");
    const Bitmap& first = frames.front();
    for (const Bitmap& frame : frames) {
        // Formats may differ, since readGrays goes by each frame's own.
        if (frame.width() != first.width() || frame.height() != first.height() ||
            frame.whiteLevel() != first.whiteLevel()) {
            throw std::invalid_argument("frames of different sizes or white levels");
        }
    }
    if (frames.size() == 1) return first;
    return first.whiteLevel() > kEightBitWhite
               ? medianOf<std::uint16_t>(frames, PixelFormat::Gray16)
               : medianOf<std::uint8_t>(frames, PixelFormat::Gray8);
}

}  // namespace orlenta

#include "image/RowFilling.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "image/FramePixels.h"
#include "image/Prefetch.h"
#include "image/RowBits.h"

namespace orlenta {

namespace {

// One row being filled, with its neighbours; rows outside the image are white rows.
template <typename P>
class RowFiller {
  public:
    using T = typename P::Sample;

    RowFiller(const RowFillingParams& settings, int white, int width)
        : settings_(settings),
          white_(white),
          // The rise test gL >= g && gL - g > anstieg, as one comparison.
          riseAbove_(std::clamp(settings.anstieg, -1, white)),
          dark_(wordsFor(width)) {}

    // Row y of frame, between the rows above and below.
    int fill(Bitmap& frame, int y, const T* above, const T* below) {
        frame_ = &frame;
        y_ = y;
        row_ = P::row(frame, y);
        above_ = above;
        below_ = below;
        width_ = frame.width();
        if (settings_.gesamteZeile) return fillWholeRow();
        return settings_.anstiegskriterium ? fillEndsDarkOnly() : fillEnds();
    }

  private:
    int gray(int x) const { return P::gray(row_, x); }
    // Also valid one step outside the row, which reads white.
    int grayOrWhite(int x) const { return x >= 0 && x < width_ ? gray(x) : white_; }
    bool isDark(int x) const { return gray(x) < settings_.grenzwert; }
    bool isBright(int g) const { return g > settings_.differenz; }
    bool neighboursBright(int x) const {
        return isBright(P::gray(above_, x)) && isBright(P::gray(below_, x));
    }
    void write(int x, int v) { P::setGray(row_, x, static_cast<T>(v)); }
    void writeMean(int x) {
        write(x, settings_.preview ? white_ : (P::gray(above_, x) + P::gray(below_, x)) / 2);
    }

    // Visits the dark pixel x; true when its rise ends the scan.
    bool fillDark(int x, int& n) {
        const int below = P::gray(below_, x);
        if (!settings_.anstiegskriterium && !(isBright(P::gray(above_, x)) && isBright(below))) {
            return false;
        }
        const int left = grayOrWhite(x - 1) - gray(x);
        write(x, settings_.preview ? white_ : below);
        ++n;
        return left > riseAbove_;
    }

    int fillWholeRow() {
        int n = 0;
        // A write changes only its own pixel, and the scan goes leftwards from
        // it, so the dark pixels can be found first, many at a time. A rise
        // often ends the scan early, so the first look takes a few words, and
        // each further one twice as many.
        std::size_t words = 2;
        for (std::size_t end = wordsFor(width_); end > 0; words *= 2) {
            const std::size_t first = end > words ? end - words : 0;
            const int firstPixel = static_cast<int>(first) * kWordPixels;
            const int endPixel = std::min(width_, static_cast<int>(end) * kWordPixels);
            prefetchAhead(first, 2 * words);
            grayBelowBits(*frame_, y_, settings_.grenzwert, firstPixel, endPixel, dark_);
            for (std::size_t i = end - first; i-- > 0;) {
                for (BitWord bits = dark_[i]; bits != 0;) {
                    const int bit = std::bit_width(bits) - 1;
                    bits &= ~(BitWord{1} << bit);
                    if (fillDark(firstPixel + static_cast<int>(i) * kWordPixels + bit, n)) return n;
                }
            }
            end = first;
        }
        return n;
    }

    // The words of the row and of the row below that the scan reaches after
    // the word end, going leftwards.
    void prefetchAhead(std::size_t end, std::size_t words) const {
        const std::size_t first = end > words ? end - words : 0;
        const std::size_t pixelBytes = sizeof(T) * P::kChannels;
        const std::size_t from = first * kWordPixels * pixelBytes;
        const std::size_t bytes = (end - first) * kWordPixels * pixelBytes;
        const auto* row = reinterpret_cast<const std::uint8_t*>(row_);
        const auto* below = reinterpret_cast<const std::uint8_t*>(below_);
        prefetchBytes(row + from, bytes);
        prefetchBytes(below + from, bytes);
    }

    int fillEnds() {
        int n = 0;
        if (settings_.linksrechts && grayOrWhite(0) < settings_.grenzwert) {
            ++n;
            for (int x = 0; x < width_ && isDark(x); ++x) {
                if (neighboursBright(x)) writeMean(x);
            }
        }
        // Tested after the left end was filled: a fully dark row is met again from the right.
        if (grayOrWhite(width_ - 1) < settings_.grenzwert) {
            ++n;
            for (int x = width_ - 1; x > 0 && isDark(x); --x) {
                if (neighboursBright(x)) writeMean(x);
            }
        }
        return n;
    }

    int fillEndsDarkOnly() {
        int n = 0;
        if (settings_.linksrechts) {
            for (int x = 0; x < width_ && isDark(x); ++x)
                writeMean(x);
            ++n;
        }
        for (int x = width_ - 1; x > 0 && isDark(x); --x)
            writeMean(x);
        ++n;
        return n;
    }

    const RowFillingParams settings_;
    const int white_;
    const int riseAbove_;
    std::vector<BitWord> dark_;
    Bitmap* frame_ = nullptr;
    int y_ = 0;
    T* row_ = nullptr;
    const T* above_ = nullptr;
    const T* below_ = nullptr;
    int width_ = 0;
};

// A white row of the frame's width, format and white level.
Bitmap whiteRowLike(const Bitmap& frame) {
    Bitmap row(frame.width(), 1, frame.format());
    if (frame.isGray()) row.setWhiteLevel(frame.whiteLevel());
    for (int x = 0; x < frame.width(); ++x)
        row.setGray(x, 0, frame.whiteLevel());
    return row;
}

template <typename P>
int fillFrame(Bitmap& image, const RowFillingParams& params) {
    using T = typename P::Sample;
    const int height = image.height();
    const std::vector<T> white(static_cast<std::size_t>(image.width()) * P::kChannels,
                               static_cast<T>(image.whiteLevel()));
    auto rowOrWhite = [&](int y) -> const T* {
        return y >= 0 && y < height ? P::row(image, y) : white.data();
    };
    RowFiller<P> filler(params, image.whiteLevel(), image.width());
    int count = 0;
    for (int y = 1; y < height - 1; ++y) {
        if (filler.fill(image, y, rowOrWhite(y - 1), rowOrWhite(y + 1)) > 0) ++count;
    }
    if (height > 0) {
        if (filler.fill(image, height - 1, rowOrWhite(height - 2), white.data()) > 0) ++count;
    } else {
        // Only an image without rows processes a row outside it: it reads
        // white and its writes go nowhere.
        Bitmap outside = whiteRowLike(image);
        if (filler.fill(outside, 0, white.data(), white.data()) > 0) ++count;
    }
    return count;
}

}  // namespace

Repaired fillRows(Bitmap image, const RowFillingParams& params) {
    if (image.format() == PixelFormat::Indexed8) image = image.toBgr24();
    const int count =
        withPixels(image, [&](auto pixels) { return fillFrame<decltype(pixels)>(image, params); });
    return {std::move(image), count};
}

}  // namespace orlenta

#include "image/MissingPixelCompletion.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

#include "image/FramePixels.h"
#include "image/MarkWriter.h"
#include "image/RowBits.h"

namespace orlenta {
namespace {

constexpr Colour kPreviewRed = 0x0000FFu;

// The first set bit of bits at or after x and before end, or end.
int nextBit(const std::vector<BitWord>& bits, int x, int end) {
    while (x < end) {
        const auto i = static_cast<std::size_t>(x) / kWordPixels;
        const BitWord rest = bits[i] >> (x % kWordPixels);
        if (rest != 0) return std::min(end, x + std::countr_zero(rest));
        x = static_cast<int>(i + 1) * kWordPixels;
    }
    return end;
}

// One row's bits, with a clear word after them for the shifts across words.
class RowBitsBuffer {
  public:
    explicit RowBitsBuffer(int width) : words_(wordsFor(width) + 1, 0) {}
    std::vector<BitWord>& words() { return words_; }
    // Only the bits of x < end stay.
    void keepBelow(int end) {
        for (std::size_t i = 0; i < words_.size(); ++i) {
            const std::int64_t first = static_cast<std::int64_t>(i) * kWordPixels;
            if (end <= first) {
                words_[i] = 0;
            } else if (end < first + kWordPixels) {
                words_[i] &= (BitWord{1} << (end - first)) - 1;
            }
        }
    }

  private:
    std::vector<BitWord> words_;
};

template <typename P>
class Completion {
  public:
    using T = typename P::Sample;

    Completion(Bitmap& frame, bool preview)
        : frame_(frame),
          preview_(preview),
          white_(frame.whiteLevel()),
          marks_(frame, kPreviewRed, preview) {}

    int simple() {
        const int w = frame_.width();
        const int runStartLimit = w - 3;  // so that x + 3 lies inside
        RowBitsBuffer black(w);
        RowBitsBuffer starts(w);
        int count = 0;
        for (int y = 0; y < frame_.height() && runStartLimit > 0; ++y) {
            T* row = P::row(frame_, y);
            blackBits(frame_, y, black.words());
            // A run of three starts at x where x, x + 1 and x + 2 are black.
            const std::vector<BitWord>& b = black.words();
            for (std::size_t i = 0; i + 1 < b.size(); ++i) {
                const BitWord next = b[i] >> 1 | b[i + 1] << (kWordPixels - 1);
                const BitWord afterNext = b[i] >> 2 | b[i + 1] << (kWordPixels - 2);
                starts.words()[i] = b[i] & next & afterNext;
            }
            // A fill writes only its own three pixels, so the starts after it stand.
            for (int x = 0; (x = nextBit(starts.words(), x, runStartLimit)) < runStartLimit;
                 x += 3) {
                const int before = x == 0 ? white_ : P::gray(row, x - 1);
                const int after = P::gray(row, x + 3);
                const int step = (after - before) / 4;  // truncates toward zero
                int value = before + step;
                for (int k = x; k < x + 3; ++k, value += step) {
                    if (preview_) {
                        marks_.write(row, k, y);
                    } else {
                        P::setGray(row, k, static_cast<T>(value));
                    }
                }
                count += 3;
            }
        }
        return count;
    }

    int extended() {
        const int w = frame_.width();
        const int h = frame_.height();
        RowBitsBuffer black(w);
        int count = 0;
        // A fill changes only its own pixel, which no other test of its row
        // reads in this pass: each row's black pixels can be found first.
        for (int y = 1; y < h; ++y) {
            const T* above = P::row(frame_, y - 1);
            const T* below = y + 1 < h ? P::row(frame_, y + 1) : nullptr;
            T* row = P::row(frame_, y);
            blackBits(frame_, y, black.words());
            black.keepBelow(w - 1);  // the last column is never tested
            forEachBlack(black, [&](int x) {
                count += fill(row, x, y, pixel(above, x), pixel(below, x)) ? 1 : 0;
            });
        }
        // Left neighbours may have been filled just before, so they are read as they are now.
        for (int y = 0; y < h; ++y) {
            T* row = P::row(frame_, y);
            blackBits(frame_, y, black.words());
            black.keepBelow(w - 1);
            forEachBlack(black, [&](int x) {
                count += fill(row, x, y, x == 0 ? nullptr : pixel(row, x - 1), pixel(row, x + 1))
                             ? 1
                             : 0;
            });
        }
        return count;
    }

    Bitmap finished(Bitmap frame) const { return marks_.finished(std::move(frame)); }

  private:
    static const T* pixel(const T* row, int x) {
        return row == nullptr ? nullptr : row + static_cast<std::size_t>(P::kChannels) * x;
    }

    template <typename F>
    static void forEachBlack(RowBitsBuffer& bits, F f) {
        const std::vector<BitWord>& words = bits.words();
        for (std::size_t i = 0; i < words.size(); ++i)
            forEachBit(words[i], i, f);
    }

    // The black pixel x of row y between the neighbours a and b (nullptr:
    // outside, which reads white and is not black) takes their channel mean,
    // unless the neighbours' colours add up to 0; returns whether it did.
    bool fill(T* row, int x, int y, const T* a, const T* b) {
        if constexpr (P::kChannels == 3) {
            // The colours as 32-bit values with wrap-around: only both black, or
            // the outside 0xFFFFFFFF and 0x000001, give 0.
            const Colour sum = colourOf(a) + colourOf(b);
            if (sum == 0) return false;
        } else {
            if (sampleOr(a, 0) == 0 && sampleOr(b, 0) == 0) return false;
        }
        if (preview_) {
            marks_.write(row, x, y);
            return true;
        }
        T* out = row + static_cast<std::size_t>(P::kChannels) * x;
        for (int c = 0; c < P::kChannels; ++c)
            out[c] = static_cast<T>((sampleOr(a, c) + sampleOr(b, c)) / 2);
        return true;
    }

    int sampleOr(const T* p, int channel) const { return p == nullptr ? white_ : p[channel]; }

    static Colour colourOf(const T* p) {
        return p == nullptr ? kOutsideColour : rgbColour(p[2], p[1], p[0]);
    }

    Bitmap& frame_;
    const bool preview_;
    const int white_;
    MarkWriter<P> marks_;
};

}  // namespace

Repaired completeMissingPixels(Bitmap image, const MissingPixelParams& params) {
    if (params.method != CompletionMethod::Simple && params.method != CompletionMethod::Extended) {
        throw std::invalid_argument("unknown completion method");
    }
    if (image.format() == PixelFormat::Indexed8) image = image.toBgr24();
    return withPixels(image, [&](auto pixels) {
        Completion<decltype(pixels)> completion(image, params.preview);
        const int count =
            params.method == CompletionMethod::Simple ? completion.simple() : completion.extended();
        return Repaired{completion.finished(std::move(image)), count};
    });
}

}  // namespace orlenta

// The band's slide, one source for every instruction set (Highway), and the
// means over the band's columns.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "image/RadiusMeans.cpp"
#include "image/RadiusMeans.h"
#include "hwy/foreach_target.h"  // IWYU pragma: keep
#include "hwy/highway.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "image/RecurringDivisors.h"

HWY_BEFORE_NAMESPACE();
namespace orlenta::pixel_errors {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// Per column, the sum gains the entering gray and loses the leaving one,
// modulo the range of S (the true sums fit it).
template <typename S, typename T>
void slideOf(S* sums, const T* entering, const T* leaving, std::size_t n) {
    const hn::ScalableTag<S> d;
    const hn::Rebind<T, decltype(d)> narrow;
    const std::size_t lanes = hn::Lanes(d);
    std::size_t i = 0;
    for (; i + lanes <= n; i += lanes) {
        const auto change = hn::Sub(hn::PromoteTo(d, hn::LoadU(narrow, entering + i)),
                                    hn::PromoteTo(d, hn::LoadU(narrow, leaving + i)));
        hn::StoreU(hn::Add(hn::LoadU(d, sums + i), change), d, sums + i);
    }
    for (; i < n; ++i) {
        sums[i] = static_cast<S>(sums[i] + entering[i] - leaving[i]);
    }
}

void Slide8To16(std::uint16_t* sums, const std::uint8_t* entering, const std::uint8_t* leaving,
                std::size_t n) {
    slideOf(sums, entering, leaving, n);
}
void Slide8To32(std::uint32_t* sums, const std::uint8_t* entering, const std::uint8_t* leaving,
                std::size_t n) {
    slideOf(sums, entering, leaving, n);
}
void Slide16To32(std::uint32_t* sums, const std::uint16_t* entering, const std::uint16_t* leaving,
                 std::size_t n) {
    slideOf(sums, entering, leaving, n);
}

}  // namespace HWY_NAMESPACE
}  // namespace orlenta::pixel_errors
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace orlenta::pixel_errors {
namespace {

HWY_EXPORT(Slide8To16);
HWY_EXPORT(Slide8To32);
HWY_EXPORT(Slide16To32);

void slide(std::uint16_t* sums, const std::uint8_t* entering, const std::uint8_t* leaving,
           std::size_t n) {
    HWY_DYNAMIC_DISPATCH(Slide8To16)(sums, entering, leaving, n);
}
void slide(std::uint32_t* sums, const std::uint8_t* entering, const std::uint8_t* leaving,
           std::size_t n) {
    HWY_DYNAMIC_DISPATCH(Slide8To32)(sums, entering, leaving, n);
}
void slide(std::uint32_t* sums, const std::uint16_t* entering, const std::uint16_t* leaving,
           std::size_t n) {
    HWY_DYNAMIC_DISPATCH(Slide16To32)(sums, entering, leaving, n);
}
// Bands of more rows than 32-bit sums hold: rare enough for a plain loop.
template <typename T>
void slide(std::uint64_t* sums, const T* entering, const T* leaving, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        sums[i] += std::uint64_t{entering[i]} - leaving[i];
    }
}

// The flags of a row, their squares' columns and the band of rows around it.
// S holds a column's gray sum and flag count over the band.
template <typename P, typename S>
class RadiusPass {
  public:
    using Sample = typename P::Sample;

    RadiusPass(FlaggedRows<P>& rows, const Bitmap& frame, int radius, Bitmap& out)
        : rows_(rows),
          frame_(frame),
          out_(out),
          radius_(radius),
          white_(static_cast<std::uint64_t>(frame.whiteLevel())),
          side_(2 * static_cast<std::uint64_t>(radius) + 1),
          positions_(side_ * side_),
          divisors_(positions_),
          sums_(static_cast<std::size_t>(frame.width()), 0),
          flagged_(sums_.size(), 0),
          zeros_(sums_.size(), 0) {}

    int run() {
        const int h = frame_.height();
        int count = 0;
        for (int y = 0; y < h; ++y) {
            const auto first =
                static_cast<int>(std::max<std::int64_t>(0, std::int64_t{y} - radius_));
            const auto last =
                static_cast<int>(std::min<std::int64_t>(h - 1, std::int64_t{y} + radius_));
            // Mostly one row enters and one leaves: one pass over the sums.
            for (; top_ < first && bottom_ < last; ++top_) {
                enter(++bottom_);
                slideBy(bottom_, top_);
            }
            for (; top_ < first; ++top_) {
                slideBy(-1, top_);
            }
            while (bottom_ < last) {
                enter(++bottom_);
                slideBy(bottom_, -1);
            }
            count += writeRow(y, static_cast<std::uint64_t>(last - first + 1));
        }
        return count;
    }

  private:
    void enter(int y) { rows_.take(y, out_); }

    // Row entering enters the band and row leaving leaves it; -1 for none.
    void slideBy(int entering, int leaving) {
        const Sample* in = entering >= 0 ? rows_.grays().row(entering) : zeros_.data();
        const Sample* gone = leaving >= 0 ? rows_.grays().row(leaving) : zeros_.data();
        slide(sums_.data(), in, gone, sums_.size());
        // Flagged pixels are no candidates: their grays leave the sums.
        const FlagBits& flags = rows_.flags();
        if (leaving >= 0) {
            flags.forEachInRow(leaving, [&](int x) {
                sums_[static_cast<std::size_t>(x)] += gone[x];
                --flagged_[static_cast<std::size_t>(x)];
            });
        }
        if (entering >= 0) {
            flags.forEachInRow(entering, [&](int x) {
                sums_[static_cast<std::size_t>(x)] -= in[x];
                ++flagged_[static_cast<std::size_t>(x)];
            });
        }
    }

    void addColumns(std::size_t first, std::size_t end, std::uint64_t& sum,
                    std::uint64_t& flagged) const {
        for (std::size_t i = first; i < end; ++i) {
            sum += sums_[i];
            flagged += flagged_[i];
        }
    }

    // The means of row y's flags, whose band of rows is bandRows high. The
    // columns of one square are carried over to the next, which lies to its
    // right, unless starting anew is cheaper; so a row costs at most about
    // twice its width whatever the radius.
    int writeRow(int y, std::uint64_t bandRows) {
        const std::int64_t w = frame_.width();
        Sample* target = P::row(out_, y);
        const Sample* source = P::row(frame_, y);
        std::size_t first = 0;
        std::size_t end = 0;  // the columns summed: first to end - 1
        std::uint64_t sum = 0;
        std::uint64_t flagged = 0;
        int count = 0;
        rows_.flags().forEachInRow(y, [&](int x) {
            const auto from =
                static_cast<std::size_t>(std::max<std::int64_t>(0, x - std::int64_t{radius_}));
            const auto to =
                static_cast<std::size_t>(std::min<std::int64_t>(w, x + std::int64_t{radius_} + 1));
            if (from >= end || 2 * (from - first) > to - from) {
                sum = 0;
                flagged = 0;
                first = end = from;
            }
            std::uint64_t droppedSum = 0;
            std::uint64_t droppedFlags = 0;
            addColumns(first, from, droppedSum, droppedFlags);
            sum -= droppedSum;
            flagged -= droppedFlags;
            addColumns(end, to, sum, flagged);
            first = from;
            end = to;
            write(target, source, x, (to - from) * bandRows, sum, flagged);
            ++count;
        });
        return count;
    }

    // With O positions outside the frame, U unflagged ones inside and their
    // gray sum s, the mean (s + W O) div (U + O) is W - ceil((W U - s) / (U + O)):
    // exact in 64 bits even when the square has close to 2^64 positions.
    // U + O is the square's positions less its flags, and the flags are few,
    // so the divisors recur.
    void write(Sample* target, const Sample* source, int x, std::uint64_t inside, std::uint64_t sum,
               std::uint64_t flagged) {
        if (flagged == positions_) {  // no candidate
            P::setGray(target, x, P::gray(source, x));
            return;
        }
        const std::uint64_t shortfall = white_ * (inside - flagged) - sum;
        const std::uint64_t below =
            shortfall == 0 ? 0 : divisors_.divide(shortfall - 1, flagged) + 1;
        P::setGray(target, x, static_cast<Sample>(white_ - below));
    }

    FlaggedRows<P>& rows_;
    const Bitmap& frame_;
    Bitmap& out_;
    int radius_;
    std::uint64_t white_;
    std::uint64_t side_;
    std::uint64_t positions_;  // side^2 < 2^64 for every int radius
    RecurringDivisors divisors_;
    std::vector<S> sums_;     // per column: the unflagged grays of the band
    std::vector<S> flagged_;  // and its flags
    std::vector<Sample> zeros_;
    int top_ = 0;  // the band's rows: top_ to bottom_
    int bottom_ = -1;
};

}  // namespace

int radiusRowsKept(int radius, int height) {
    return static_cast<int>(
        std::max<std::int64_t>(1, std::min<std::int64_t>(2 * std::int64_t{radius} + 2, height)));
}

template <typename P>
int writeRadiusMeans(FlaggedRows<P>& rows, const Bitmap& frame, int radius, Bitmap& out) {
    using Sample = typename P::Sample;
    const std::uint64_t bandRows = std::min<std::uint64_t>(
        2 * static_cast<std::uint64_t>(radius) + 1, static_cast<std::uint64_t>(frame.height()));
    const std::uint64_t mostSum = bandRows * std::numeric_limits<Sample>::max();
    if constexpr (sizeof(Sample) == 1) {
        if (mostSum <= std::numeric_limits<std::uint16_t>::max()) {
            return RadiusPass<P, std::uint16_t>(rows, frame, radius, out).run();
        }
    }
    if (mostSum <= std::numeric_limits<std::uint32_t>::max()) {
        return RadiusPass<P, std::uint32_t>(rows, frame, radius, out).run();
    }
    return RadiusPass<P, std::uint64_t>(rows, frame, radius, out).run();
}

template int writeRadiusMeans(FlaggedRows<Gray8Pixels>&, const Bitmap&, int, Bitmap&);
template int writeRadiusMeans(FlaggedRows<Gray16Pixels>&, const Bitmap&, int, Bitmap&);
template int writeRadiusMeans(FlaggedRows<ColourPixels>&, const Bitmap&, int, Bitmap&);

}  // namespace orlenta::pixel_errors
#endif  // HWY_ONCE

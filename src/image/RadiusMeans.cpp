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
#include <span>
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

// Adds columns first to end - 1 of a band's gray sums and flag counts to
// the totals, in 32-bit lanes emptied every chunk columns, before their sums
// could pass 2^32; the arrays are readable a vector past their end.
template <typename S>
struct VectorColumns {
    const S* sums;
    const S* flagged;
    std::size_t chunk;

    // Up to a vector of columns cost one load, however few they are.
    std::size_t oneLoad() const { return hn::Lanes(hn::ScalableTag<std::uint32_t>()); }

    void operator()(std::size_t first, std::size_t end, std::uint64_t& sum,
                    std::uint64_t& flags) const {
        const hn::ScalableTag<std::uint32_t> d;
        const std::size_t lanes = hn::Lanes(d);
        if (chunk < lanes) {
            for (std::size_t i = first; i < end; ++i) {
                sum += sums[i];
                flags += flagged[i];
            }
            return;
        }
        const auto load = [d](const S* p) {
            if constexpr (sizeof(S) == 4) {
                return hn::LoadU(d, p);
            } else {
                return hn::PromoteTo(d, hn::LoadU(hn::Rebind<S, decltype(d)>(), p));
            }
        };
        for (std::size_t i = first; i < end;) {
            const std::size_t stop = std::min(end, i + chunk);
            auto sumLanes = hn::Zero(d);
            auto flagLanes = hn::Zero(d);
            for (; i + lanes <= stop; i += lanes) {
                sumLanes = hn::Add(sumLanes, load(sums + i));
                flagLanes = hn::Add(flagLanes, load(flagged + i));
            }
            if (i < stop) {
                const auto inside = hn::FirstN(d, stop - i);
                sumLanes = hn::Add(sumLanes, hn::IfThenElseZero(inside, load(sums + i)));
                flagLanes = hn::Add(flagLanes, hn::IfThenElseZero(inside, load(flagged + i)));
                i = stop;
            }
            sum += hn::GetLane(hn::SumOfLanes(d, sumLanes));
            flags += hn::GetLane(hn::SumOfLanes(d, flagLanes));
        }
    }
};

// The same for 64-bit sums, one column at a time.
struct PlainColumns {
    const std::uint64_t* sums;
    const std::uint64_t* flagged;

    std::size_t oneLoad() const { return 1; }

    void operator()(std::size_t first, std::size_t end, std::uint64_t& sum,
                    std::uint64_t& flags) const {
        for (std::size_t i = first; i < end; ++i) {
            sum += sums[i];
            flags += flagged[i];
        }
    }
};

// The totals of the square columns of each flag x of a row, in increasing
// order: columns x - radius to x + radius within the width. Each square's
// columns are carried over to the next, which lies to its right, unless
// starting anew is cheaper (always for squares of one load); so a row costs
// at most about twice its width whatever the radius.
template <typename Columns>
void squareTotalsOf(const Columns& add, std::size_t width, const std::int32_t* xs,
                    std::size_t count, std::int64_t radius, std::uint64_t* sums,
                    std::uint64_t* flags) {
    const auto w = static_cast<std::int64_t>(width);
    std::size_t first = 0;
    std::size_t end = 0;  // the columns summed: first to end - 1
    std::uint64_t sum = 0;
    std::uint64_t flagged = 0;
    for (std::size_t k = 0; k < count; ++k) {
        const auto from = static_cast<std::size_t>(std::max<std::int64_t>(0, xs[k] - radius));
        const auto to = static_cast<std::size_t>(std::min<std::int64_t>(w, xs[k] + radius + 1));
        if (from >= end || 2 * (from - first) > to - from || to - from <= add.oneLoad()) {
            sum = 0;
            flagged = 0;
            first = end = from;
        }
        std::uint64_t droppedSum = 0;
        std::uint64_t droppedFlags = 0;
        add(first, from, droppedSum, droppedFlags);
        add(end, to, sum, flagged);
        sum -= droppedSum;
        flagged -= droppedFlags;
        first = from;
        end = to;
        sums[k] = sum;
        flags[k] = flagged;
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

void SquareTotals16(const std::uint16_t* columnSums, const std::uint16_t* columnFlags,
                    std::size_t chunk, std::size_t width, const std::int32_t* xs, std::size_t count,
                    std::int64_t radius, std::uint64_t* sums, std::uint64_t* flags) {
    squareTotalsOf(VectorColumns<std::uint16_t>{columnSums, columnFlags, chunk}, width, xs, count,
                   radius, sums, flags);
}
void SquareTotals32(const std::uint32_t* columnSums, const std::uint32_t* columnFlags,
                    std::size_t chunk, std::size_t width, const std::int32_t* xs, std::size_t count,
                    std::int64_t radius, std::uint64_t* sums, std::uint64_t* flags) {
    squareTotalsOf(VectorColumns<std::uint32_t>{columnSums, columnFlags, chunk}, width, xs, count,
                   radius, sums, flags);
}
void SquareTotals64(const std::uint64_t* columnSums, const std::uint64_t* columnFlags,
                    std::size_t /*chunk*/, std::size_t width, const std::int32_t* xs,
                    std::size_t count, std::int64_t radius, std::uint64_t* sums,
                    std::uint64_t* flags) {
    squareTotalsOf(PlainColumns{columnSums, columnFlags}, width, xs, count, radius, sums, flags);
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
HWY_EXPORT(SquareTotals16);
HWY_EXPORT(SquareTotals32);
HWY_EXPORT(SquareTotals64);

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

// The totals of each flag's square columns; see squareTotalsOf.
void squareTotals(const std::uint16_t* columnSums, const std::uint16_t* columnFlags,
                  std::size_t chunk, std::size_t width, const std::int32_t* xs, std::size_t count,
                  std::int64_t radius, std::uint64_t* sums, std::uint64_t* flags) {
    HWY_DYNAMIC_DISPATCH(SquareTotals16)
    (columnSums, columnFlags, chunk, width, xs, count, radius, sums, flags);
}
void squareTotals(const std::uint32_t* columnSums, const std::uint32_t* columnFlags,
                  std::size_t chunk, std::size_t width, const std::int32_t* xs, std::size_t count,
                  std::int64_t radius, std::uint64_t* sums, std::uint64_t* flags) {
    HWY_DYNAMIC_DISPATCH(SquareTotals32)
    (columnSums, columnFlags, chunk, width, xs, count, radius, sums, flags);
}
void squareTotals(const std::uint64_t* columnSums, const std::uint64_t* columnFlags,
                  std::size_t chunk, std::size_t width, const std::int32_t* xs, std::size_t count,
                  std::int64_t radius, std::uint64_t* sums, std::uint64_t* flags) {
    HWY_DYNAMIC_DISPATCH(SquareTotals64)
    (columnSums, columnFlags, chunk, width, xs, count, radius, sums, flags);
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
          squareArea_(side_ * side_),
          divisors_(squareArea_),
          chunk_(chunkFor(frame, radius)),
          sums_(width() + kReadPast, 0),
          flagged_(sums_.size(), 0),
          zeros_(width(), 0),
          squareSums_(width()),
          squareFlags_(width()) {}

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
    // Vector loads of the column sums read up to this many entries past the width.
    static constexpr std::size_t kReadPast = 64;

    // How many columns' sums 32-bit lanes hold: each column's sum and flag
    // count are at most the band's height times the largest sample.
    static std::size_t chunkFor(const Bitmap& frame, int radius) {
        const std::uint64_t bandRows = std::min<std::uint64_t>(
            2 * static_cast<std::uint64_t>(radius) + 1, static_cast<std::uint64_t>(frame.height()));
        const std::uint64_t most =
            std::max<std::uint64_t>(1, bandRows) * std::numeric_limits<typename P::Sample>::max();
        return static_cast<std::size_t>(std::numeric_limits<std::uint32_t>::max() / most);
    }

    std::size_t width() const { return static_cast<std::size_t>(frame_.width()); }

    void enter(int y) { rows_.take(y, out_); }

    // Row entering enters the band and row leaving leaves it; -1 for none.
    void slideBy(int entering, int leaving) {
        RecentGrays<P>& recent = rows_.rows();
        const Sample* in = entering >= 0 ? recent.row(entering) : zeros_.data();
        const Sample* gone = leaving >= 0 ? recent.row(leaving) : zeros_.data();
        slide(sums_.data(), in, gone, width());
        // Flagged pixels are no candidates: their grays leave the sums.
        if (leaving >= 0) {
            for (const std::int32_t x : recent.positions(leaving)) {
                sums_[static_cast<std::size_t>(x)] += gone[x];
                --flagged_[static_cast<std::size_t>(x)];
            }
        }
        if (entering >= 0) {
            for (const std::int32_t x : recent.positions(entering)) {
                sums_[static_cast<std::size_t>(x)] -= in[x];
                ++flagged_[static_cast<std::size_t>(x)];
            }
        }
    }

    // The means of row y's flags, whose band of rows is bandRows high.
    int writeRow(int y, std::uint64_t bandRows) {
        const std::span<const std::int32_t> xs = rows_.rows().positions(y);
        const std::size_t count = xs.size();
        if (count == 0) return 0;
        squareTotals(sums_.data(), flagged_.data(), chunk_, width(), xs.data(), count, radius_,
                     squareSums_.data(), squareFlags_.data());
        Sample* target = P::row(out_, y);
        const Sample* source = P::row(frame_, y);
        const auto w = static_cast<std::int64_t>(width());
        for (std::size_t k = 0; k < count; ++k) {
            const std::int64_t x = xs[k];
            const std::int64_t columns =
                std::min<std::int64_t>(w, x + radius_ + 1) - std::max<std::int64_t>(0, x - radius_);
            write(target, source, xs[k], static_cast<std::uint64_t>(columns) * bandRows,
                  squareSums_[k], squareFlags_[k]);
        }
        return static_cast<int>(count);
    }

    // With O positions outside the frame, U unflagged ones inside and their
    // gray sum s, the mean (s + W O) div (U + O) is W - ceil((W U - s) / (U + O)):
    // exact in 64 bits even when the square has close to 2^64 positions.
    // U + O is the square's positions less its flags, and the flags are few,
    // so the divisors recur.
    void write(Sample* target, const Sample* source, int x, std::uint64_t inside, std::uint64_t sum,
               std::uint64_t flagged) {
        if (flagged == squareArea_) {  // no candidate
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
    std::uint64_t squareArea_;  // side^2 < 2^64 for every int radius
    RecurringDivisors divisors_;
    std::size_t chunk_;
    std::vector<S> sums_;     // per column: the unflagged grays of the band
    std::vector<S> flagged_;  // and its flags
    std::vector<Sample> zeros_;
    // The totals of a row's squares.
    std::vector<std::uint64_t> squareSums_;
    std::vector<std::uint64_t> squareFlags_;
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

#include "image/PixelErrorElimination.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>

#include "image/FramePixels.h"
#include "image/PixelErrorFlags.h"
#include "image/PreviewMarks.h"
#include "image/RadiusMeans.h"

namespace orlenta {
namespace {

using pixel_errors::FlagBits;
using pixel_errors::FlaggedRows;

constexpr Colour kPreviewGreen = 0x00FF00u;

// sum div count for the at most four neighbours without a division:
// (sum * r) >> 32 with r = ceil(2^32 / count) is exact for sums below 2^31.
constexpr std::array<std::uint64_t, 5> kReciprocal = {
    0, std::uint64_t{1} << 32, std::uint64_t{1} << 31, 1431655766, std::uint64_t{1} << 30};

// What a flagged pixel of row y becomes when it needs no square: the mean of
// its direct neighbours, its own value or a preview mark. Reads come from the
// frame, writes go to out.
template <typename P>
class NeighbourRow {
  public:
    using Sample = typename P::Sample;

    NeighbourRow(const Bitmap& frame, const FlagBits& flags, const PixelErrorParams& params,
                 std::optional<PreviewMarks>& marks)
        : frame_(frame), flags_(flags), params_(params), marks_(marks) {}

    // xs: the flags of row y.
    void write(int y, std::span<const std::int32_t> xs, Bitmap& out) const {
        const Sample* row = P::row(frame_, y);
        Sample* target = P::row(out, y);
        for (const int x : xs) {
            if (params_.preview) {
                mark(target, x, y);
            } else if (params_.averaging == Averaging::Radius) {  // radius <= 0: an empty square
                P::setGray(target, x, P::gray(row, x));
            } else {
                P::setGray(target, x, mean(row, x, y));
            }
        }
    }

  private:
    void mark(Sample* target, int x, int y) const {
        if constexpr (P::kChannels == 3) {
            Sample* pixel = target + 3 * static_cast<std::size_t>(x);
            pixel[0] = blueOf(kPreviewGreen);
            pixel[1] = greenOf(kPreviewGreen);
            pixel[2] = redOf(kPreviewGreen);
        } else {
            P::setGray(target, x, static_cast<Sample>(marks_->markGray()));
            marks_->mark(x, y);
        }
    }

    // Outside neighbours count as unflagged white; flags decide by arithmetic,
    // as they come in no order.
    Sample mean(const Sample* row, int x, int y) const {
        const unsigned white = static_cast<unsigned>(frame_.whiteLevel());
        const int w = frame_.width();
        const int h = frame_.height();
        unsigned sum = 0;
        unsigned count = 0;
        const auto add = [&](bool inside, const Sample* r, int i, int j) {
            const bool candidate = !inside || !flags_.test(i, j);
            sum += candidate ? (inside ? unsigned{P::gray(r, i)} : white) : 0;
            count += candidate ? 1 : 0;
        };
        add(x > 0, row, x - 1, y);
        add(x + 1 < w, row, x + 1, y);
        if (params_.averaging == Averaging::FourNeighbours) {
            add(y > 0, y > 0 ? P::row(frame_, y - 1) : row, x, y - 1);
            add(y + 1 < h, y + 1 < h ? P::row(frame_, y + 1) : row, x, y + 1);
        }
        if (count == 0) return P::gray(row, x);
        return static_cast<Sample>((sum * kReciprocal[count]) >> 32);
    }

    const Bitmap& frame_;
    const FlagBits& flags_;
    const PixelErrorParams& params_;
    std::optional<PreviewMarks>& marks_;
};

template <typename P>
Repaired eliminate(const Bitmap& frame, const PixelErrorParams& params) {
    const bool bySquares =
        params.averaging == Averaging::Radius && params.radius > 0 && !params.preview;
    const int h = frame.height();
    // A row is written once the row below it is flagged, while both are in
    // the cache.
    const int lag = params.averaging == Averaging::FourNeighbours ? 1 : 0;
    FlaggedRows<P> rows(frame, params.abweichung,
                        bySquares ? pixel_errors::radiusRowsKept(params.radius, h) : lag + 1);
    if (!rows.active()) return {frame, 0};
    Bitmap out = Bitmap::likeForOverwrite(frame);
    int count = 0;
    std::optional<PreviewMarks> marks;
    if (bySquares) {
        count = pixel_errors::writeRadiusMeans(rows, frame, params.radius, out);
    } else {
        if (params.preview && frame.isGray()) marks.emplace(frame, kPreviewGreen);
        const NeighbourRow<P> neighbours(frame, rows.flags(), params, marks);
        for (int y = 0; y < h + lag; ++y) {
            if (y < h) rows.take(y, out);
            if (y < lag) continue;
            const std::span<const std::int32_t> xs = rows.rows().positions(y - lag);
            neighbours.write(y - lag, xs, out);
            count += static_cast<int>(xs.size());
        }
    }
    if (count == 0) return {frame, 0};
    if (marks) return {marks->painted(out), count};
    return {std::move(out), count};
}

}  // namespace

Repaired eliminatePixelErrors(const Bitmap& image, const PixelErrorParams& params) {
    if (params.averaging != Averaging::LeftRight && params.averaging != Averaging::FourNeighbours &&
        params.averaging != Averaging::Radius) {
        throw std::invalid_argument("unknown averaging mode");
    }
    if (image.format() == PixelFormat::Indexed8) {
        return eliminatePixelErrors(image.toBgr24(), params);
    }
    return withPixels(image,
                      [&](auto pixels) { return eliminate<decltype(pixels)>(image, params); });
}

}  // namespace orlenta

#include "image/PixelErrorElimination.h"

#include <array>
#include <cstdint>
#include <stdexcept>

#include "image/PixelErrorFlags.h"
#include "image/RadiusMeans.h"
#include "image/RawPixels.h"

namespace orlenta {
namespace {

using Byte = std::uint8_t;
using pixel_errors::FlagBits;

constexpr Colour kPreviewGreen = 0x00FF00u;

// sum div count for the at most four neighbours (sum <= 1020) without a
// division: exact for these sums, 21846 = ceil(65536 / 3).
constexpr std::array<unsigned, 5> kReciprocal = {0, 65536, 32768, 21846, 16384};

// Means over the direct neighbours, row by row; outside ones count as
// unflagged white. Flags decide by arithmetic, not by branches, since they
// come in no order.
class NeighbourMeans {
  public:
    NeighbourMeans(const Bitmap& image, const FlagBits& flags, bool withVertical)
        : image_(image), flags_(flags), withVertical_(withVertical) {}

    void writeRow(int y, Bitmap& out) const {
        const int w = image_.width();
        const int h = image_.height();
        const Byte* row = image_.row(y);
        const Byte* above = y > 0 ? image_.row(y - 1) : nullptr;
        const Byte* below = y + 1 < h ? image_.row(y + 1) : nullptr;
        Byte* target = out.row(y);
        flags_.forEachInRow(y, [&](int x) {
            unsigned sum = 0;
            unsigned count = 0;
            const auto add = [&](const Byte* candidateRow, int cx, int cy) {
                const bool inside = candidateRow != nullptr && cx >= 0 && cx < w;
                const unsigned unflagged = inside ? 1u - flags_.bit(cx, cy) : 1u;
                const unsigned gray = inside ? raw::at(candidateRow, cx)[raw::kRed] : kOutsideGray;
                sum += unflagged * gray;
                count += unflagged;
            };
            add(row, x - 1, y);
            add(row, x + 1, y);
            if (withVertical_) {
                add(above, x, y - 1);
                add(below, x, y + 1);
            }
            const Byte own = raw::at(row, x)[raw::kRed];
            raw::storeGray(raw::at(target, x),
                           count > 0 ? static_cast<Byte>((sum * kReciprocal[count]) >> 16) : own);
        });
    }

  private:
    const Bitmap& image_;
    const FlagBits& flags_;
    bool withVertical_;
};

}  // namespace

Repaired eliminatePixelErrors(const Bitmap& image, const PixelErrorParams& params) {
    if (params.averaging != Averaging::LeftRight && params.averaging != Averaging::FourNeighbours &&
        params.averaging != Averaging::Radius) {
        throw std::invalid_argument("unknown averaging mode");
    }
    if (image.format() != PixelFormat::Bgr24) return eliminatePixelErrors(image.toBgr24(), params);

    Repaired result{image, 0};
    pixel_errors::Detector detector(image, params.maxDeviation);
    if (!detector.active()) return result;
    FlagBits flags(image.width(), image.height());
    const bool bySquares =
        params.averaging == Averaging::Radius && params.radius > 0 && !params.preview;

    const NeighbourMeans neighbourMeans(image, flags,
                                        params.averaging == Averaging::FourNeighbours);
    // A row is corrected right after the row below it is flagged, while those
    // rows are still in the cache.
    const auto correctRow = [&](int y) {
        const Byte* pixels = image.row(y);
        Byte* target = result.image.row(y);
        if (params.preview) {
            flags.forEachInRow(y, [&](int x) { raw::store(raw::at(target, x), kPreviewGreen); });
        } else if (params.averaging == Averaging::Radius) {  // radius <= 0: an empty square
            flags.forEachInRow(y, [&](int x) {
                raw::storeGray(raw::at(target, x), raw::at(pixels, x)[raw::kRed]);
            });
        } else {
            neighbourMeans.writeRow(y, result.image);
        }
    };
    const auto flagRow = [&](int y) {
        const int count = detector.flagRow(y, flags);
        result.count += count;
        return count;
    };
    if (bySquares) {
        pixel_errors::writeRadiusMeans(image, flags, params.radius, result.image, flagRow);
        return result;
    }
    for (int y = 0; y < image.height(); ++y) {
        flagRow(y);
        if (y > 0) correctRow(y - 1);
    }
    if (image.height() > 0) correctRow(image.height() - 1);
    return result;
}

}  // namespace orlenta

#include "image/PixelErrorElimination.h"

#include <array>
#include <bit>
#include <cstdint>
#include <stdexcept>
#include <vector>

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
// unflagged white. The neighbours' flags come a flag word at a time: the
// row's own word shifted by one bit, and the words above and below. Flags
// decide by arithmetic, not by branches, since they come in no order.
class NeighbourMeans {
  public:
    NeighbourMeans(const Bitmap& image, const FlagBits& flags, bool withVertical)
        : image_(image),
          flags_(flags),
          withVertical_(withVertical),
          white_(withVertical ? image.stride() : 0, kOutsideGray),
          noFlags_(withVertical ? flags.wordsPerRow() : 0, 0) {}

    void writeRow(int y, Bitmap& out) const {
        const int w = image_.width();
        const int h = image_.height();
        const Byte* row = image_.row(y);
        // Rows outside: white and never flagged.
        const Byte* above = y > 0 ? image_.row(y - 1) : white_.data();
        const Byte* below = y + 1 < h ? image_.row(y + 1) : white_.data();
        const std::uint64_t* wordsAbove = y > 0 ? flags_.rowWords(y - 1) : noFlags_.data();
        const std::uint64_t* wordsBelow = y + 1 < h ? flags_.rowWords(y + 1) : noFlags_.data();
        const std::uint64_t* words = flags_.rowWords(y);
        const std::size_t n = flags_.wordsPerRow();
        Byte* target = out.row(y);
        for (std::size_t k = 0; k < n; ++k) {
            std::uint64_t bits = words[k];
            if (bits == 0) continue;
            // Bit i: pixel 64 k + i - 1, or + 1, is flagged.
            const std::uint64_t leftFlagged = bits << 1 | (k > 0 ? words[k - 1] >> 63 : 0);
            const std::uint64_t rightFlagged = bits >> 1 | (k + 1 < n ? words[k + 1] << 63 : 0);
            for (; bits != 0; bits &= bits - 1) {
                const int i = std::countr_zero(bits);
                const int x = static_cast<int>(64 * k) + i;
                const Byte* p = raw::at(row, x);
                const auto unflagged = [i](std::uint64_t flagged) {
                    return 1u - static_cast<unsigned>(flagged >> i & 1);
                };
                const unsigned left = unflagged(leftFlagged), right = unflagged(rightFlagged);
                unsigned sum = left * (x > 0 ? p[raw::kRed - 3] : kOutsideGray) +
                               right * (x + 1 < w ? p[raw::kRed + 3] : kOutsideGray);
                unsigned count = left + right;
                if (withVertical_) {
                    const unsigned up = unflagged(wordsAbove[k]), down = unflagged(wordsBelow[k]);
                    sum += up * raw::at(above, x)[raw::kRed] + down * raw::at(below, x)[raw::kRed];
                    count += up + down;
                }
                const Byte v =
                    count > 0 ? static_cast<Byte>((sum * kReciprocal[count]) >> 16) : p[raw::kRed];
                raw::storeGray(raw::at(target, x), v);
            }
        }
    }

  private:
    const Bitmap& image_;
    const FlagBits& flags_;
    bool withVertical_;
    std::vector<Byte> white_;
    std::vector<std::uint64_t> noFlags_;
};

}  // namespace

Repaired eliminatePixelErrors(const Bitmap& image, const PixelErrorParams& params) {
    if (params.averaging != Averaging::LeftRight && params.averaging != Averaging::FourNeighbours &&
        params.averaging != Averaging::Radius) {
        throw std::invalid_argument("unknown averaging mode");
    }
    if (image.format() != PixelFormat::Bgr24) return eliminatePixelErrors(image.toBgr24(), params);

    pixel_errors::Detector detector(image, params.maxDeviation);
    if (!detector.active()) return {image, 0};
    // Detection copies each row into the result; the corrections follow while
    // the rows are in the cache.
    Repaired result{Bitmap::forOverwrite(image.width(), image.height()), 0};
    result.image.setColourTable(image.colourTable());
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
    if (bySquares) {
        result.count =
            pixel_errors::writeRadiusMeans(image, detector, flags, params.radius, result.image);
        return result;
    }
    for (int y = 0; y < image.height(); ++y) {
        result.count += detector.flagRow(y, flags, result.image);
        if (y > 0) correctRow(y - 1);
    }
    if (image.height() > 0) correctRow(image.height() - 1);
    return result;
}

}  // namespace orlenta

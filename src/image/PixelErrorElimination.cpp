#include "image/PixelErrorElimination.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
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
// unflagged white. Flags decide by arithmetic, not by branches, since they
// come in no order.
class NeighbourMeans {
  public:
    NeighbourMeans(const Bitmap& image, const FlagBits& flags, bool withVertical)
        : image_(image),
          flags_(flags),
          withVertical_(withVertical),
          white_(withVertical ? image.stride() : 0, kOutsideGray),
          noFlags_(withVertical ? flags.wordsPerRow() : 0, 0) {}

    // xs: the flagged pixels of row y.
    void writeRow(int y, std::span<const int> xs, Bitmap& out) const {
        const int w = image_.width();
        const int h = image_.height();
        const Byte* row = image_.row(y);
        // Rows outside: white and never flagged.
        const Byte* above = y > 0 ? image_.row(y - 1) : white_.data();
        const Byte* below = y + 1 < h ? image_.row(y + 1) : white_.data();
        const std::uint64_t* wordsAbove = y > 0 ? flags_.rowWords(y - 1) : noFlags_.data();
        const std::uint64_t* wordsBelow = y + 1 < h ? flags_.rowWords(y + 1) : noFlags_.data();
        const std::uint64_t* words = flags_.rowWords(y);
        // 1 when pixel j of the row with these words is not flagged.
        const auto unflagged = [](const std::uint64_t* rowWords, int j) {
            return 1u - static_cast<unsigned>(rowWords[j >> 6] >> (j & 63) & 1);
        };
        Byte* target = out.row(y);
        for (const int x : xs) {
            const Byte* p = raw::at(row, x);
            const unsigned left = x > 0 ? unflagged(words, x - 1) : 1;
            const unsigned right = x + 1 < w ? unflagged(words, x + 1) : 1;
            unsigned sum = left * (x > 0 ? p[raw::kRed - 3] : kOutsideGray) +
                           right * (x + 1 < w ? p[raw::kRed + 3] : kOutsideGray);
            unsigned count = left + right;
            if (withVertical_) {
                const unsigned up = unflagged(wordsAbove, x);
                const unsigned down = unflagged(wordsBelow, x);
                sum += up * raw::at(above, x)[raw::kRed] + down * raw::at(below, x)[raw::kRed];
                count += up + down;
            }
            const Byte v =
                count > 0 ? static_cast<Byte>((sum * kReciprocal[count]) >> 16) : p[raw::kRed];
            raw::storeGray(raw::at(target, x), v);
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

    pixel_errors::Detector detector(image, params.abweichung);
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
    if (bySquares) {
        result.count =
            pixel_errors::writeRadiusMeans(image, detector, flags, params.radius, result.image);
        return result;
    }
    // Rows are corrected in turns, each once the row below it is flagged,
    // while those rows are still in the cache; detection gives the positions
    // of the flags of the rows not corrected yet, one row after another.
    const int turn = pixel_errors::rowsPerTurn(image.stride());
    const auto positions = std::make_unique_for_overwrite<int[]>(
        static_cast<std::size_t>(turn + 1) * flags.positionsRoom());
    std::vector<int> flagged;  // per row not corrected yet
    std::size_t used = 0;
    int next = 0;  // the first row not corrected yet
    const auto correctRowsBefore = [&](int end) {
        std::size_t offset = 0;
        std::size_t row = 0;
        for (; next < end; ++next, ++row) {
            const std::span<const int> xs(positions.get() + offset,
                                          static_cast<std::size_t>(flagged[row]));
            offset += xs.size();
            Byte* target = result.image.row(next);
            if (params.preview) {
                for (const int x : xs) {
                    raw::store(raw::at(target, x), kPreviewGreen);
                }
            } else if (params.averaging == Averaging::Radius) {  // radius <= 0: an empty square
                const Byte* pixels = image.row(next);
                for (const int x : xs) {
                    raw::storeGray(raw::at(target, x), raw::at(pixels, x)[raw::kRed]);
                }
            } else {
                neighbourMeans.writeRow(next, xs, result.image);
            }
        }
        std::copy(positions.get() + offset, positions.get() + used, positions.get());
        used -= offset;
        flagged.erase(flagged.begin(), flagged.begin() + static_cast<std::ptrdiff_t>(row));
    };
    for (int y = 0; y < image.height(); ++y) {
        const int inRow = detector.flagRow(y, flags, result.image, nullptr, positions.get() + used);
        used += static_cast<std::size_t>(inRow);
        flagged.push_back(inRow);
        result.count += inRow;
        if ((y + 1) % turn == 0) correctRowsBefore(y);
    }
    correctRowsBefore(image.height());
    return result;
}

}  // namespace orlenta

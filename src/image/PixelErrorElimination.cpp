#include "image/PixelErrorElimination.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

#include "image/RawPixels.h"

namespace orlenta {
namespace {

constexpr Colour kPreviewGreen = 0x00FF00u;

// One byte per pixel (1 = flagged), row-major and sized to the image.
struct Flags {
    int width = 0;
    int height = 0;
    std::unique_ptr<std::uint8_t[]> bytes;
    std::vector<char> rowFlagged;
    int flaggedRows = 0;

    const std::uint8_t* row(int y) const {
        return bytes.get() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    }
    std::uint8_t* row(int y) {
        return bytes.get() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    }
};

// Scratch rows for the detection of one row, padded by two zero entries on
// each side so that triples reaching past the row's ends never fire.
class RowDetector {
  public:
    RowDetector(int width, int maxDeviation)
        : width_(width),
          limit_(static_cast<std::uint8_t>(maxDeviation)),
          gray_(static_cast<std::size_t>(width)),
          near_(static_cast<std::size_t>(width) + 4, 0),
          far_(static_cast<std::size_t>(width) + 4, 0) {}

    // Writes the flags of one row (width >= 3); returns whether any is set.
    bool run(const std::uint8_t* pixels, std::uint8_t* flags) {
        const int w = width_;
        std::uint8_t* const g = gray_.data();
        for (int x = 0; x < w; ++x)
            g[x] = pixels[3 * static_cast<std::size_t>(x) + raw::kRed];

        // near[j + 2]: pixels j and j+1 differ; far[j + 2]: pixels j and j+2 differ.
        std::uint8_t* const n = near_.data() + 2;
        std::uint8_t* const f = far_.data() + 2;
        const std::uint8_t d = limit_;
        for (int j = 0; j + 1 < w; ++j)
            n[j] = differ(g[j], g[j + 1], d);
        for (int j = 0; j + 2 < w; ++j)
            f[j] = differ(g[j], g[j + 2], d);

        std::uint8_t any = 0;
        for (int x = 0; x < w; ++x) {
            const std::uint8_t middleOfTriple = n[x - 1] & n[x] & (f[x - 1] ^ 1);
            const std::uint8_t leftOfTriple = n[x] & f[x] & (n[x + 1] ^ 1);
            const std::uint8_t rightOfTriple = f[x - 2] & n[x - 1] & (n[x - 2] ^ 1);
            const std::uint8_t flag = middleOfTriple | leftOfTriple | rightOfTriple;
            flags[x] = flag;
            any |= flag;
        }
        return any != 0;
    }

  private:
    static std::uint8_t differ(std::uint8_t a, std::uint8_t b, std::uint8_t limit) {
        const std::uint8_t distance = a > b ? a - b : b - a;
        return distance > limit ? 1 : 0;
    }

    int width_;
    std::uint8_t limit_;
    std::vector<std::uint8_t> gray_;
    std::vector<std::uint8_t> near_;
    std::vector<std::uint8_t> far_;
};

Flags detect(const Bitmap& image, int maxDeviation) {
    Flags flags;
    flags.width = image.width();
    flags.height = image.height();
    flags.rowFlagged.assign(static_cast<std::size_t>(flags.height), 0);
    // No triple, or gray distances (0..255) can never or always exceed the limit.
    if (flags.width < 3 || maxDeviation < 0 || maxDeviation >= 255) return flags;

    flags.bytes = std::make_unique_for_overwrite<std::uint8_t[]>(
        static_cast<std::size_t>(flags.width) * static_cast<std::size_t>(flags.height));
    RowDetector detector(flags.width, maxDeviation);
    for (int y = 0; y < flags.height; ++y) {
        const bool any = detector.run(image.row(y), flags.row(y));
        flags.rowFlagged[static_cast<std::size_t>(y)] = any;
        flags.flaggedRows += any ? 1 : 0;
    }
    return flags;
}

std::uint8_t grayAt(const std::uint8_t* row, int x) {
    return raw::at(row, x)[raw::kRed];
}

// Mean over the direct neighbours; outside ones count as unflagged white.
std::uint8_t neighbourMean(const Bitmap& image, const Flags& flags, int x, int y,
                           bool withVertical) {
    unsigned sum = 0;
    unsigned count = 0;
    const auto candidate = [&](int cx, int cy) {
        if (!image.contains(cx, cy)) {
            sum += kOutsideGray;
            ++count;
        } else if (flags.row(cy)[cx] == 0) {
            sum += grayAt(image.row(cy), cx);
            ++count;
        }
    };
    candidate(x - 1, y);
    candidate(x + 1, y);
    if (withVertical) {
        candidate(x, y - 1);
        candidate(x, y + 1);
    }
    return count > 0 ? static_cast<std::uint8_t>(sum / count) : grayAt(image.row(y), x);
}

// Per column, the sum and the number of unflagged gray values over a band of
// rows that only moves down, so every row is added and removed at most once.
class ColumnBand {
  public:
    ColumnBand(const Bitmap& image, const Flags& flags)
        : image_(image),
          flags_(flags),
          sum_(static_cast<std::size_t>(image.width())),
          count_(static_cast<std::size_t>(image.width())) {}

    void moveTo(int top, int bottom) {
        if (bottom_ < top) {
            std::fill(sum_.begin(), sum_.end(), 0);
            std::fill(count_.begin(), count_.end(), 0);
            top_ = top;
            bottom_ = top - 1;
        }
        for (; top_ < top; ++top_)
            addRow(top_, ~std::uint64_t{0});
        for (; bottom_ < bottom; ++bottom_)
            addRow(bottom_ + 1, 1);
    }

    int rows() const { return bottom_ - top_ + 1; }
    const std::vector<std::uint64_t>& sums() const { return sum_; }
    const std::vector<std::uint64_t>& counts() const { return count_; }

  private:
    // sign is 1 or, to remove the row, -1 in wrapping unsigned arithmetic.
    void addRow(int y, std::uint64_t sign) {
        const std::uint8_t* pixels = image_.row(y);
        const std::uint8_t* flagged = flags_.row(y);
        const int w = image_.width();
        for (int x = 0; x < w; ++x) {
            const std::uint64_t unflagged = flagged[x] ^ 1u;
            sum_[static_cast<std::size_t>(x)] += sign * unflagged * grayAt(pixels, x);
            count_[static_cast<std::size_t>(x)] += sign * unflagged;
        }
    }

    const Bitmap& image_;
    const Flags& flags_;
    std::vector<std::uint64_t> sum_;
    std::vector<std::uint64_t> count_;
    int top_ = 0;
    int bottom_ = -1;
};

// Radius means from running sums: the work does not grow with the radius.
// Positions outside the image are unflagged white, so with U unflagged inside
// positions of gray sum S and O outside ones, the mean is
// (S + 255 O) div (U + O) = 255 - ceil((255 U - S) / (U + O)), which stays
// exact in 64 bits even when (2n + 1)^2 is close to 2^64.
void correctWithRadius(const Bitmap& image, const Flags& flags, int radius, Bitmap& out) {
    const int w = image.width();
    const int h = image.height();
    const std::uint64_t side = 2 * static_cast<std::uint64_t>(radius) + 1;
    const std::uint64_t window = side * side;
    ColumnBand band(image, flags);
    std::vector<std::uint64_t> prefixSum(static_cast<std::size_t>(w) + 1, 0);
    std::vector<std::uint64_t> prefixCount(static_cast<std::size_t>(w) + 1, 0);

    for (int y = 0; y < h; ++y) {
        if (!flags.rowFlagged[static_cast<std::size_t>(y)]) continue;
        band.moveTo(static_cast<int>(std::max<std::int64_t>(0, std::int64_t{y} - radius)),
                    static_cast<int>(std::min<std::int64_t>(h - 1, std::int64_t{y} + radius)));
        for (int x = 0; x < w; ++x) {
            const auto i = static_cast<std::size_t>(x);
            prefixSum[i + 1] = prefixSum[i] + band.sums()[i];
            prefixCount[i + 1] = prefixCount[i] + band.counts()[i];
        }
        const std::uint8_t* pixels = image.row(y);
        const std::uint8_t* flagged = flags.row(y);
        std::uint8_t* target = out.row(y);
        for (int x = 0; x < w; ++x) {
            if (!flagged[x]) continue;
            const auto left = static_cast<std::size_t>(std::max<std::int64_t>(0, x - radius));
            const auto right =
                static_cast<std::size_t>(std::min<std::int64_t>(w - 1, std::int64_t{x} + radius));
            const std::uint64_t inside =
                (right - left + 1) * static_cast<std::uint64_t>(band.rows());
            const std::uint64_t unflagged = prefixCount[right + 1] - prefixCount[left];
            const std::uint64_t sum = prefixSum[right + 1] - prefixSum[left];
            const std::uint64_t count = unflagged + (window - inside);
            std::uint8_t mean = grayAt(pixels, x);
            if (count > 0) {
                const std::uint64_t shortfall = kOutsideGray * unflagged - sum;
                const std::uint64_t ceiling = shortfall == 0 ? 0 : (shortfall - 1) / count + 1;
                mean = static_cast<std::uint8_t>(kOutsideGray - ceiling);
            }
            raw::storeGray(raw::at(target, x), mean);
        }
    }
}

}  // namespace

Repaired eliminatePixelErrors(const Bitmap& image, const PixelErrorParams& params) {
    if (params.averaging != Averaging::LeftRight && params.averaging != Averaging::FourNeighbours &&
        params.averaging != Averaging::Radius) {
        throw std::invalid_argument("unknown averaging mode");
    }
    if (image.format() != PixelFormat::Bgr24) return eliminatePixelErrors(image.toBgr24(), params);

    Repaired result{image, 0};
    const Flags flags = detect(image, params.maxDeviation);
    if (flags.flaggedRows == 0) return result;

    const int w = image.width();
    const int h = image.height();
    for (int y = 0; y < h; ++y) {
        if (!flags.rowFlagged[static_cast<std::size_t>(y)]) continue;
        const std::uint8_t* flagged = flags.row(y);
        for (int x = 0; x < w; ++x)
            result.count += flagged[x];
    }

    const bool ownGrayOnly = params.averaging == Averaging::Radius && params.radius <= 0;
    if (params.averaging == Averaging::Radius && !params.preview && !ownGrayOnly) {
        correctWithRadius(image, flags, params.radius, result.image);
        return result;
    }
    for (int y = 0; y < h; ++y) {
        if (!flags.rowFlagged[static_cast<std::size_t>(y)]) continue;
        const std::uint8_t* pixels = image.row(y);
        const std::uint8_t* flagged = flags.row(y);
        std::uint8_t* target = result.image.row(y);
        for (int x = 0; x < w; ++x) {
            if (!flagged[x]) continue;
            if (params.preview) {
                raw::store(raw::at(target, x), kPreviewGreen);
            } else if (ownGrayOnly) {
                raw::storeGray(raw::at(target, x), grayAt(pixels, x));
            } else {
                raw::storeGray(raw::at(target, x),
                               neighbourMean(image, flags, x, y,
                                             params.averaging == Averaging::FourNeighbours));
            }
        }
    }
    return result;
}

}  // namespace orlenta

#include "image/RadiusMeans.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <vector>

#include "image/Avx2Pixels.h"
#include "image/CpuFeatures.h"
#include "image/RawPixels.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orlenta::pixel_errors {
namespace {

using Byte = std::uint8_t;

Byte grayAt(const Byte* row, int x) {
    return raw::at(row, x)[raw::kRed];
}

// The square of a flagged pixel: its unflagged inside positions (count and
// gray sum) and its number of positions inside the image; the rest lie
// outside and count as unflagged white. With O outside positions the mean is
// (sum + 255 O) div (unflagged + O) = 255 - ceil((255 unflagged - sum) / (unflagged + O)),
// which stays exact in 64 bits even when the square has close to 2^64 positions.
struct Square {
    std::uint64_t unflagged = 0;
    std::uint64_t sum = 0;
    std::uint64_t inside = 0;
};

Byte squareMean(const Square& s, std::uint64_t positions, Byte own) {
    const std::uint64_t count = s.unflagged + (positions - s.inside);
    if (count == 0) return own;
    const std::uint64_t shortfall = kOutsideGray * s.unflagged - s.sum;
    const std::uint64_t ceiling = shortfall == 0 ? 0 : (shortfall - 1) / count + 1;
    return static_cast<Byte>(kOutsideGray - ceiling);
}

struct Span {
    int first;
    int last;
    std::uint64_t size() const { return static_cast<std::uint64_t>(last - first + 1); }
};

Span clampedSpan(int centre, int radius, int size) {
    return {static_cast<int>(std::max<std::int64_t>(0, std::int64_t{centre} - radius)),
            static_cast<int>(std::min<std::int64_t>(size - 1, std::int64_t{centre} + radius))};
}

template <typename Sum>
void addBytes(Sum* __restrict sums, const Byte* __restrict bytes, std::size_t n) {
    std::size_t i = 0;
    for (; i + raw::kBlockBytes <= n; i += raw::kBlockBytes) {
        for (std::size_t k = 0; k < raw::kBlockBytes; ++k) {
            sums[i + k] = static_cast<Sum>(sums[i + k] + bytes[i + k]);
        }
    }
    for (; i < n; ++i) {
        sums[i] = static_cast<Sum>(sums[i] + bytes[i]);
    }
}

template <typename Sum>
void subtractBytes(Sum* __restrict sums, const Byte* __restrict bytes, std::size_t n) {
    std::size_t i = 0;
    for (; i + raw::kBlockBytes <= n; i += raw::kBlockBytes) {
        for (std::size_t k = 0; k < raw::kBlockBytes; ++k) {
            sums[i + k] = static_cast<Sum>(sums[i + k] - bytes[i + k]);
        }
    }
    for (; i < n; ++i) {
        sums[i] = static_cast<Sum>(sums[i] - bytes[i]);
    }
}

// Adds the bytes entering and subtracts the bytes leaving, modulo the range
// of Sum like the two above.
template <typename Sum>
[[gnu::always_inline]] inline void slideBytes(Sum* __restrict sums, const Byte* __restrict entering,
                                              const Byte* __restrict leaving, std::size_t n) {
    std::size_t i = 0;
    for (; i + raw::kBlockBytes <= n; i += raw::kBlockBytes) {
        for (std::size_t k = 0; k < raw::kBlockBytes; ++k) {
            sums[i + k] = static_cast<Sum>(sums[i + k] + entering[i + k] - leaving[i + k]);
        }
    }
    for (; i < n; ++i) {
        sums[i] = static_cast<Sum>(sums[i] + entering[i] - leaving[i]);
    }
}

// The grays of row over columns. SSE2 takes five pixels (15 bytes) per
// load of 16, where a pixel follows them for the extra byte.
std::uint64_t graySum(const Byte* row, Span columns, int width) {
    std::uint64_t sum = 0;
    int i = columns.first;
#if defined(__SSE2__)
    constexpr int kChunk = 5;
    const __m128i reds = _mm_setr_epi8(0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0);
    __m128i sums = _mm_setzero_si128();
    for (; i + kChunk <= columns.last + 1 && i + kChunk < width; i += kChunk) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(raw::at(row, i)));
        sums = _mm_add_epi64(sums, _mm_sad_epu8(_mm_and_si128(v, reds), _mm_setzero_si128()));
    }
    sums = _mm_add_epi64(sums, _mm_unpackhi_epi64(sums, sums));
    sum = static_cast<std::uint64_t>(_mm_cvtsi128_si64(sums));
#endif
    for (; i <= columns.last; ++i) {
        sum += grayAt(row, i);
    }
    return sum;
}

#if defined(__SSE2__)
// Entry n: 0xFF at the red bytes of the first n pixels of 16 bytes.
constexpr std::array<std::array<Byte, 16>, 6> narrowReds() {
    std::array<std::array<Byte, 16>, 6> masks{};
    for (std::size_t n = 0; n < masks.size(); ++n) {
        for (std::size_t i = 0; i < n; ++i) {
            masks[n][3 * i + raw::kRed] = 0xFF;
        }
    }
    return masks;
}
constexpr auto kNarrowReds = narrowReds();
#endif

template <typename Sum>
void slideBaseline(Sum* sums, const Byte* entering, const Byte* leaving, std::size_t n) {
    slideBytes(sums, entering, leaving, n);
}

#if defined(ORLENTA_HAVE_AVX2_CODE)
// Sixteen bytes widened to 16-bit lanes.
ORLENTA_AVX2 __m256i widened(const Byte* p) {
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

// The same loop, vectorised 16 sums wide.
template <typename Sum>
ORLENTA_AVX2 void slideAvx2(Sum* sums, const Byte* entering, const Byte* leaving, std::size_t n) {
    std::size_t i = 0;
    if constexpr (std::is_same_v<Sum, std::uint16_t>) {
        for (; i + 16 <= n; i += 16) {
            auto* at = reinterpret_cast<__m256i*>(sums + i);
            const __m256i change = _mm256_sub_epi16(widened(entering + i), widened(leaving + i));
            _mm256_storeu_si256(at, _mm256_add_epi16(_mm256_loadu_si256(at), change));
        }
    }
    slideBytes(sums + i, entering + i, leaving + i, n - i);
}
#endif

template <typename Sum>
void slide(Sum* sums, const Byte* entering, const Byte* leaving, std::size_t n) {
#if defined(ORLENTA_HAVE_AVX2_CODE)
    if (cpu::hasAvx2()) {
        slideAvx2(sums, entering, leaving, n);
        return;
    }
#endif
    slideBaseline(sums, entering, leaving, n);
}

// Per column, over a band of rows that only moves down (so every row enters
// and leaves at most once): the sum of all bytes, except that the red ones,
// the gray values, leave out flagged pixels; and the number of flagged
// pixels. Sum holds 255 times the band's height, so these sums are exact
// even though the arithmetic wraps on the way.
template <typename Sum>
class ColumnBand {
  public:
    ColumnBand(const Bitmap& image, const FlagBits& flags)
        : image_(image),
          flags_(flags),
          byteSums_(image.stride(), 0),
          flaggedCount_(static_cast<std::size_t>(image.width()), 0) {}

    void moveTo(Span rows) {
        if (bottom_ < rows.first) {
            std::fill(byteSums_.begin(), byteSums_.end(), Sum{0});
            std::fill(flaggedCount_.begin(), flaggedCount_.end(), Sum{0});
            top_ = rows.first;
            bottom_ = rows.first - 1;
        }
        // Mostly the band moves down by one row: one pass over the sums.
        for (; top_ < rows.first && bottom_ < rows.last; ++top_) {
            ++bottom_;
            slide(byteSums_.data(), image_.row(bottom_), image_.row(top_), byteSums_.size());
            countFlagged(top_, -1);
            countFlagged(bottom_, 1);
        }
        for (; top_ < rows.first; ++top_) {
            subtractBytes(byteSums_.data(), image_.row(top_), byteSums_.size());
            countFlagged(top_, -1);
        }
        while (bottom_ < rows.last) {
            ++bottom_;
            addBytes(byteSums_.data(), image_.row(bottom_), byteSums_.size());
            countFlagged(bottom_, 1);
        }
    }

    std::uint64_t unflagged(int x) const {
        return static_cast<std::uint64_t>(bottom_ - top_ + 1) - flaggedCount_[index(x)];
    }
    std::uint64_t sum(int x) const { return byteSums_[3 * index(x) + raw::kRed]; }

    // Entry x + 1 of each: the band's count and sum over columns 0 to x.
    void prefixSums(std::vector<std::uint64_t>& unflagged, std::vector<std::uint64_t>& sums) const {
        const auto rows = static_cast<std::uint64_t>(bottom_ - top_ + 1);
        const Sum* grays = byteSums_.data() + raw::kRed;
        std::uint64_t unflaggedSoFar = 0;
        std::uint64_t sumSoFar = 0;
        for (std::size_t i = 0; i < flaggedCount_.size(); ++i) {
            unflaggedSoFar += rows - flaggedCount_[i];
            sumSoFar += grays[3 * i];
            unflagged[i + 1] = unflaggedSoFar;
            sums[i + 1] = sumSoFar;
        }
    }

  private:
    static std::size_t index(int x) { return static_cast<std::size_t>(x); }

    void countFlagged(int y, int sign) {
        const Byte* row = image_.row(y);
        flags_.forEachInRow(y, [&](int x) {
            flaggedCount_[index(x)] = static_cast<Sum>(flaggedCount_[index(x)] + sign);
            byteSums_[3 * index(x) + raw::kRed] =
                static_cast<Sum>(byteSums_[3 * index(x) + raw::kRed] - sign * grayAt(row, x));
        });
    }

    const Bitmap& image_;
    const FlagBits& flags_;
    std::vector<Sum> byteSums_;
    std::vector<Sum> flaggedCount_;
    int top_ = 0;
    int bottom_ = -1;
};

// Each flagged row takes the cheaper of two ways, both bounded by a few times
// the row's width: walking each square when the row has few flags and the
// squares are small, else the column band, and within the band either the
// columns of each square, carried from one square to the next, or one prefix
// sum over the row.
template <typename Sum>
class RadiusPass {
  public:
    RadiusPass(const Bitmap& image, const FlagBits& flags, int radius, Bitmap& out)
        : image_(image),
          flags_(flags),
          radius_(radius),
          out_(out),
          side_(2 * static_cast<std::uint64_t>(radius) + 1),
          positions_(side_ * side_),
          band_(image, flags),
          prefixUnflagged_(static_cast<std::size_t>(image.width()) + 1, 0),
          prefixSum_(static_cast<std::size_t>(image.width()) + 1, 0) {}

    // flagged: the number of flags in row y.
    void writeRow(int y, int flagged) {
        if (flagged == 0) return;
        const int w = image_.width();
        const Span rows = clampedSpan(y, radius_, image_.height());
        const std::uint64_t squareWidth = std::min<std::uint64_t>(side_, std::uint64_t(w));
        const std::uint64_t walk = std::uint64_t(flagged) * squareWidth * rows.size();
        if (walk <= kWalkWidths * std::uint64_t(w)) {
            writeByWalking(y, rows);
            return;
        }
        band_.moveTo(rows);
        const bool usePrefix =
            std::uint64_t(flagged) * squareWidth > kPrefixWidths * std::uint64_t(w);
        if (usePrefix) band_.prefixSums(prefixUnflagged_, prefixSum_);
        // Without prefix sums the columns of one square are carried over to
        // the next, which moves right: flags often come in pairs close by.
        Span window{0, -1};
        Square carried;
        flags_.forEachInRow(y, [&](int x) {
            const Span columns = clampedSpan(x, radius_, w);
            Square s;
            if (usePrefix) {
                const auto first = static_cast<std::size_t>(columns.first);
                const auto end = static_cast<std::size_t>(columns.last) + 1;
                s.unflagged = prefixUnflagged_[end] - prefixUnflagged_[first];
                s.sum = prefixSum_[end] - prefixSum_[first];
            } else {
                // Dropping more than half the window costs more than a new one.
                if (columns.first > window.last ||
                    2 * std::uint64_t(columns.first - window.first) > columns.size()) {
                    carried = Square{};
                    window = {columns.first, columns.first - 1};
                }
                for (; window.first < columns.first; ++window.first) {
                    carried.unflagged -= band_.unflagged(window.first);
                    carried.sum -= band_.sum(window.first);
                }
                while (window.last < columns.last) {
                    ++window.last;
                    carried.unflagged += band_.unflagged(window.last);
                    carried.sum += band_.sum(window.last);
                }
                s = carried;
            }
            write(x, y, columns, rows, s);
        });
    }

  private:
    static constexpr std::uint64_t kWalkWidths = 1;
    // Carried squares touch fewer columns than flags times square width, and
    // each column costs less than one of the prefix sums.
    static constexpr std::uint64_t kPrefixWidths = 2;

    void writeByWalking(int y, Span rows) {
        flags_.forEachInRow(y, [&](int x) {
            const Span columns = clampedSpan(x, radius_, image_.width());
            Square s;
#if defined(__SSE2__)
            if (columns.size() <= kNarrowPixels && columns.first + kNarrowPixels < image_.width()) {
                addNarrow(columns, rows, s);
                write(x, y, columns, rows, s);
                return;
            }
#endif
            for (int j = rows.first; j <= rows.last; ++j) {
                addUnflagged(j, columns, s);
            }
            write(x, y, columns, rows, s);
        });
    }

#if defined(__SSE2__)
    // Squares at most five pixels wide, radius 2 and less: one load of 16
    // bytes per row, which needs a pixel after the columns.
    static constexpr int kNarrowPixels = 5;

    void addNarrow(Span columns, Span rows, Square& s) const {
        const __m128i reds =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(kNarrowReds[columns.size()].data()));
        const std::uint64_t inSpan = ~std::uint64_t{0} >> (64 - columns.size());
        const Byte* p = raw::at(image_.row(rows.first), columns.first);
        __m128i sums = _mm_setzero_si128();
        for (int j = rows.first; j <= rows.last; ++j, p += image_.stride()) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            sums = _mm_add_epi64(sums, _mm_sad_epu8(_mm_and_si128(v, reds), _mm_setzero_si128()));
            s.unflagged += columns.size();
            // Mostly only the centre row has a flag; sum takes it modulo 2^64.
            for (std::uint64_t bits = flags_.bitsFrom(columns.first, j) & inSpan; bits != 0;
                 bits &= bits - 1) {
                s.sum -= grayAt(p, std::countr_zero(bits));
                --s.unflagged;
            }
        }
        sums = _mm_add_epi64(sums, _mm_unpackhi_epi64(sums, sums));
        s.sum += static_cast<std::uint64_t>(_mm_cvtsi128_si64(sums));
    }
#endif

    // All grays of row j over columns, less the few flagged ones.
    void addUnflagged(int j, Span columns, Square& s) const {
        const Byte* row = image_.row(j);
        std::uint64_t sum = graySum(row, columns, image_.width());
        std::uint64_t unflagged = columns.size();
        const auto subtract = [&](int i) {
            sum -= grayAt(row, i);
            --unflagged;
        };
        if (columns.size() <= 64) {  // one word of flags
            const std::uint64_t inSpan = ~std::uint64_t{0} >> (64 - columns.size());
            for (std::uint64_t bits = flags_.bitsFrom(columns.first, j) & inSpan; bits != 0;
                 bits &= bits - 1) {
                subtract(columns.first + std::countr_zero(bits));
            }
        } else {
            flags_.forEachInRange(j, columns.first, columns.last, subtract);
        }
        s.sum += sum;
        s.unflagged += unflagged;
    }

    void write(int x, int y, Span columns, Span rows, Square& s) const {
        s.inside = columns.size() * rows.size();
        const Byte* pixel = raw::at(image_.row(y), x);
        const Byte mean = squareMean(s, positions_, pixel[raw::kRed]);
        raw::storeGray(raw::at(out_.row(y), x), mean);
    }

    const Bitmap& image_;
    const FlagBits& flags_;
    int radius_;
    Bitmap& out_;
    std::uint64_t side_;
    std::uint64_t positions_;  // side^2 < 2^64 for every int radius
    ColumnBand<Sum> band_;
    std::vector<std::uint64_t> prefixUnflagged_;
    std::vector<std::uint64_t> prefixSum_;
};

template <typename Sum>
void run(const Bitmap& image, FlagBits& flags, int radius, Bitmap& out,
         const std::function<int(int)>& flagRow) {
    RadiusPass<Sum> pass(image, flags, radius, out);
    const int h = image.height();
    std::vector<int> flagged(static_cast<std::size_t>(h), 0);
    const auto write = [&](int y) { pass.writeRow(y, flagged[static_cast<std::size_t>(y)]); };
    int next = 0;  // the first row not written yet
    for (int y = 0; y < h; ++y) {
        flagged[static_cast<std::size_t>(y)] = flagRow(y);
        // Row r's square reaches down to r + radius.
        for (; next < h && std::int64_t{next} + radius <= y; ++next) {
            write(next);
        }
    }
    for (; next < h; ++next) {
        write(next);
    }
}

}  // namespace

void writeRadiusMeans(const Bitmap& image, FlagBits& flags, int radius, Bitmap& out,
                      const std::function<int(int y)>& flagRow) {
    const std::uint64_t bandHeight = std::min<std::uint64_t>(
        2 * static_cast<std::uint64_t>(radius) + 1, static_cast<std::uint64_t>(image.height()));
    if (bandHeight * 255 <= std::numeric_limits<std::uint16_t>::max()) {
        run<std::uint16_t>(image, flags, radius, out, flagRow);
    } else if (bandHeight * 255 <= std::numeric_limits<std::uint32_t>::max()) {
        run<std::uint32_t>(image, flags, radius, out, flagRow);
    } else {
        run<std::uint64_t>(image, flags, radius, out, flagRow);
    }
}

}  // namespace orlenta::pixel_errors

#include "image/RadiusMeans.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <type_traits>
#include <vector>

#include "image/Avx2Target.h"
#include "image/CpuFeatures.h"
#include "image/RawPixels.h"
#include "image/RecentGrays.h"
#include "image/RecurringDivisors.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orlenta::pixel_errors {
namespace {

using Byte = std::uint8_t;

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

// The gray of the mean, or -1 when the square has no candidate. The count
// is positions - (flagged inside), and the flags are few, so the divisors
// recur.
[[gnu::always_inline]] inline int squareMean(const Square& s, std::uint64_t positions,
                                             RecurringDivisors& divisors) {
    const std::uint64_t flagged = s.inside - s.unflagged;
    if (flagged == positions) return -1;
    const std::uint64_t shortfall = kOutsideGray * s.unflagged - s.sum;
    if (shortfall == 0) return kOutsideGray;
    return static_cast<int>(kOutsideGray - (divisors.divide(shortfall - 1, flagged) + 1));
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

using Row = RecentGrays::Row;

// Per column, the gray sum of the band gains the entering row and loses the
// leaving one, modulo the range of Sum; columns from on.
template <typename Sum>
void slideBaseline(Sum* graySums, const Byte* entering, const Byte* leaving, std::size_t from,
                   std::size_t n) {
    for (std::size_t i = from; i < n; ++i) {
        graySums[i] = static_cast<Sum>(graySums[i] + entering[i] - leaving[i]);
    }
}

#if defined(ORLENTA_HAVE_AVX2_CODE)
// Sixteen bytes widened to 16-bit lanes.
ORLENTA_AVX2_INLINE __m256i widened(const Byte* p) {
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

// Eight 16-bit sums widened to 32-bit lanes.
ORLENTA_AVX2_INLINE __m256i widened(const std::uint16_t* p) {
    return _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

ORLENTA_AVX2 void slideAvx2(std::uint16_t* graySums, const Byte* entering, const Byte* leaving,
                            std::size_t n) {
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        auto* at = reinterpret_cast<__m256i*>(graySums + i);
        const __m256i change = _mm256_sub_epi16(widened(entering + i), widened(leaving + i));
        _mm256_storeu_si256(at, _mm256_add_epi16(_mm256_loadu_si256(at), change));
    }
    slideBaseline(graySums, entering, leaving, i, n);
}

// Thirty-two bytes widened to 16-bit lanes.
ORLENTA_AVX512BW_INLINE __m512i widened32(const Byte* p) {
    return _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
}

// The same, 32 columns a step; the slide passes over every row.
ORLENTA_AVX512BW void slideAvx512bw(std::uint16_t* graySums, const Byte* entering,
                                    const Byte* leaving, std::size_t n) {
    std::size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        auto* at = reinterpret_cast<__m512i*>(graySums + i);
        const __m512i change = _mm512_sub_epi16(widened32(entering + i), widened32(leaving + i));
        _mm512_storeu_si512(at, _mm512_add_epi16(_mm512_loadu_si512(at), change));
    }
    slideBaseline(graySums, entering, leaving, i, n);
}

// Sixteen lanes of ones between zeros: loaded from entry 32 - m, the first
// m lanes are ones; from entry m, the last m.
constexpr std::array<std::uint16_t, 48> kOnesBetweenZeros = [] {
    std::array<std::uint16_t, 48> lanes{};
    for (std::size_t i = 16; i < 32; ++i)
        lanes[i] = 0xFFFF;
    return lanes;
}();

// The 32-bit lanes of 16 sums; each lane gets two. Below 2^15 the sums
// are the same as signed numbers, and one instruction adds the pairs.
template <bool kBelow2To15>
ORLENTA_AVX2_INLINE __m256i pairSums(__m256i v) {
    if constexpr (kBelow2To15) {
        return _mm256_madd_epi16(v, _mm256_set1_epi16(1));
    } else {
        const __m256i low = _mm256_and_si256(v, _mm256_set1_epi32(0xFFFF));
        return _mm256_add_epi32(low, _mm256_srli_epi32(v, 16));
    }
}

ORLENTA_AVX2_INLINE __m256i load16(const std::uint16_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// Adds the sums of the eight 32-bit lanes of values and of counts to the
// totals, each sum below 2^32.
ORLENTA_AVX2_INLINE void addLaneTotals(__m256i values, __m256i counts, std::uint64_t& valueTotal,
                                       std::uint64_t& countTotal) {
    // Lanes: v0+v1 v2+v3 c0+c1 c2+c3 | v4+v5 v6+v7 c4+c5 c6+c7.
    const __m256i pairs = _mm256_hadd_epi32(values, counts);
    const __m128i halves =
        _mm_add_epi32(_mm256_castsi256_si128(pairs), _mm256_extracti128_si256(pairs, 1));
    const __m128i totals = _mm_hadd_epi32(halves, halves);
    valueTotal += static_cast<std::uint32_t>(_mm_cvtsi128_si32(totals));
    countTotal += static_cast<std::uint32_t>(_mm_extract_epi32(totals, 1));
}

// The totals of values[0..n) and counts[0..n); 16 entries from each must
// be readable. 32-bit lanes, emptied before their sum could pass 2^32.
template <bool kBelow2To15>
ORLENTA_AVX2_INLINE void addColumnsAvx2(const std::uint16_t* values, const std::uint16_t* counts,
                                        std::size_t n, std::uint64_t& valueTotal,
                                        std::uint64_t& countTotal) {
    if (n < 16) {
        const __m256i lanes = load16(kOnesBetweenZeros.data() + 32 - n);
        addLaneTotals(pairSums<kBelow2To15>(_mm256_and_si256(load16(values), lanes)),
                      pairSums<kBelow2To15>(_mm256_and_si256(load16(counts), lanes)), valueTotal,
                      countTotal);
        return;
    }
    // 16 * 65535 per step over all lanes, and the last few once more, stay
    // below 2^32; below 2^15 the band is at most 128 rows high, and 16-bit
    // lanes hold the counts of as many steps.
    constexpr std::size_t kStepsPerTotal = 255;
    std::size_t i = 0;
    while (i + 16 <= n) {
        __m256i valueLanes = _mm256_setzero_si256();
        __m256i countLanes = _mm256_setzero_si256();
        const std::size_t end = std::min(n - n % 16, i + 16 * kStepsPerTotal);
        __m256i countSums = _mm256_setzero_si256();  // below 2^15 only
        for (; i < end; i += 16) {
            valueLanes = _mm256_add_epi32(valueLanes, pairSums<kBelow2To15>(load16(values + i)));
            if constexpr (kBelow2To15) {
                countSums = _mm256_add_epi16(countSums, load16(counts + i));
            } else {
                countLanes = _mm256_add_epi32(countLanes, pairSums<false>(load16(counts + i)));
            }
        }
        if constexpr (kBelow2To15) countLanes = pairSums<true>(countSums);
        if (i == n - n % 16 && i < n) {  // the last n - i, from a load that ends at n
            const __m256i lanes = load16(kOnesBetweenZeros.data() + (n - i));
            valueLanes = _mm256_add_epi32(valueLanes, pairSums<kBelow2To15>(_mm256_and_si256(
                                                          load16(values + n - 16), lanes)));
            countLanes = _mm256_add_epi32(countLanes, pairSums<kBelow2To15>(_mm256_and_si256(
                                                          load16(counts + n - 16), lanes)));
            i = n;
        }
        addLaneTotals(valueLanes, countLanes, valueTotal, countTotal);
    }
}
#endif

template <typename Sum>
void slide(Sum* graySums, const Byte* entering, const Byte* leaving, std::size_t n, bool avx2,
           bool avx512bw) {
#if defined(ORLENTA_HAVE_AVX2_CODE)
    if constexpr (std::is_same_v<Sum, std::uint16_t>) {
        if (avx512bw) {
            slideAvx512bw(graySums, entering, leaving, n);
            return;
        }
        if (avx2) {
            slideAvx2(graySums, entering, leaving, n);
            return;
        }
    }
#endif
    slideBaseline(graySums, entering, leaving, 0, n);
}

// For each flag x of a row, in increasing order, its square over a band of
// the given height: add(first, n, sum, flagged) adds the band's columns
// first to first + n - 1. The columns of one square are carried over to the
// next, which moves right: flags often come in pairs close by.
template <typename AddColumns, typename Emit>
void carrySquares(std::span<const int> xs, int radius, int width, std::uint64_t height,
                  AddColumns add, Emit emit) {
    Span window{0, -1};
    std::uint64_t sum = 0;
    std::uint64_t flagged = 0;
    for (std::size_t i = 0; i < xs.size(); ++i) {
        const Span columns = clampedSpan(xs[i], radius, width);
        // Dropping more than half the window costs more than a new one.
        if (columns.first > window.last ||
            2 * std::uint64_t(columns.first - window.first) > columns.size()) {
            sum = 0;
            flagged = 0;
            window = {columns.first, columns.first - 1};
        }
        if (window.first < columns.first) {
            std::uint64_t droppedSum = 0;
            std::uint64_t droppedFlags = 0;
            add(window.first, columns.first - window.first, droppedSum, droppedFlags);
            sum -= droppedSum;
            flagged -= droppedFlags;
            window.first = columns.first;
        }
        if (window.last < columns.last) {
            add(window.last + 1, columns.last - window.last, sum, flagged);
            window.last = columns.last;
        }
        const std::uint64_t inside = columns.size() * height;
        emit(i, Square{inside - flagged, sum, inside});
    }
}

template <typename Sum>
struct PlainColumns {
    const Sum* graySums;
    const Sum* flaggedCounts;

    void operator()(int first, int n, std::uint64_t& sum, std::uint64_t& flagged) const {
        for (int i = first; i < first + n; ++i) {
            sum += graySums[i];
            flagged += flaggedCounts[i];
        }
    }
};

#if defined(ORLENTA_HAVE_AVX2_CODE)
// The inclusive sums of the eight 32-bit lanes up to each.
ORLENTA_AVX2_INLINE __m256i runningSums8(__m256i v) {
    v = _mm256_add_epi32(v, _mm256_slli_si256(v, 4));
    v = _mm256_add_epi32(v, _mm256_slli_si256(v, 8));
    const __m256i lowTotal = _mm256_permutevar8x32_epi32(v, _mm256_set1_epi32(3));
    return _mm256_add_epi32(v, _mm256_blend_epi32(_mm256_setzero_si256(), lowTotal, 0xF0));
}

// steps[j + 1]: the sum over i <= j < 16 of entering[i] - leaving[i], which
// is what a square gains by moving j + 1 columns right.
ORLENTA_AVX2_INLINE void stepGains(const std::uint16_t* leaving, const std::uint16_t* entering,
                                   std::int32_t* steps) {
    const __m256i low = runningSums8(_mm256_sub_epi32(widened(entering), widened(leaving)));
    __m256i high = runningSums8(_mm256_sub_epi32(widened(entering + 8), widened(leaving + 8)));
    high = _mm256_add_epi32(high, _mm256_permutevar8x32_epi32(low, _mm256_set1_epi32(7)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(steps + 1), low);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(steps + 9), high);
}

// The squares of a row's flags in groups that lie within 16 columns (the
// two edges of a dark spot, mostly): the first square of a group is summed
// whole, the others add what their step right gains, from one pass over 16
// columns on either side. Unlike carrying square to square, this has no
// branch that depends on the distances. The sums need radius + 16 columns of
// zeros on either side, so that squares cut off at the edges read zeros.
template <bool kBelow2To15, typename Emit>
ORLENTA_AVX2_INLINE void groupSquaresAvx2(std::span<const int> xs, int radius, int width,
                                          std::uint64_t height, const std::uint16_t* graySums,
                                          const std::uint16_t* flaggedCounts, Emit& emit) {
    const auto side = static_cast<std::size_t>(2 * radius + 1);
    const std::uint64_t wholeRows = side * height;
    std::array<std::int32_t, 17> graySteps;  // entry 0 stays 0
    std::array<std::int32_t, 17> flagSteps;
    graySteps[0] = 0;
    flagSteps[0] = 0;
    const std::size_t n = xs.size();
    for (std::size_t i = 0; i < n;) {
        const int first = xs[i];
        std::uint64_t sum = 0;
        std::uint64_t flagged = 0;
        addColumnsAvx2<kBelow2To15>(graySums + first - radius, flaggedCounts + first - radius, side,
                                    sum, flagged);
        std::size_t end = i + 1;
        while (end < n && xs[end] - first < 16) {
            ++end;
        }
        if (end - i > 1) {
            stepGains(graySums + first - radius, graySums + first + radius + 1, graySteps.data());
            stepGains(flaggedCounts + first - radius, flaggedCounts + first + radius + 1,
                      flagSteps.data());
        }
        for (; i < end; ++i) {
            const auto j = static_cast<std::size_t>(xs[i] - first);
            // Mostly the square lies within the columns.
            const std::uint64_t inside = xs[i] >= radius && xs[i] < width - radius
                                             ? wholeRows
                                             : clampedSpan(xs[i], radius, width).size() * height;
            const std::uint64_t flaggedHere = flagged + static_cast<std::uint64_t>(flagSteps[j]);
            emit(i, Square{inside - flaggedHere, sum + static_cast<std::uint64_t>(graySteps[j]),
                           inside});
        }
    }
}

template <typename Emit>
ORLENTA_AVX2 void groupSquaresAvx2(std::span<const int> xs, int radius, int width,
                                   std::uint64_t height, const std::uint16_t* graySums,
                                   const std::uint16_t* flaggedCounts, Emit emit) {
    if (height * kOutsideGray < 0x8000) {
        groupSquaresAvx2<true>(xs, radius, width, height, graySums, flaggedCounts, emit);
    } else {
        groupSquaresAvx2<false>(xs, radius, width, height, graySums, flaggedCounts, emit);
    }
}
#endif

#if defined(__SSE2__)
// From entry 16 - m on: m bytes 0xFF, then zeros.
constexpr std::array<Byte, 32> kFirstBytes = [] {
    std::array<Byte, 32> bytes{};
    for (std::size_t i = 0; i < 16; ++i)
        bytes[i] = 0xFF;
    return bytes;
}();
#endif

// Over the n pixels of row from first on: adds the grays to sum (0 where
// flagged) and the number of flagged pixels to flagged; 16 bytes after them
// must be readable.
void addUnflagged(Row row, std::size_t first, std::size_t n, std::uint64_t& sum,
                  std::uint64_t& flagged) {
    const Byte* grays = row.grays + first;
    const Byte* mask = row.flagged + first;
    std::size_t i = 0;
#if defined(__SSE2__)
    const auto load = [](const Byte* p) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    };
    __m128i sums = _mm_setzero_si128();
    __m128i masks = _mm_setzero_si128();  // 255 per flag
    const auto add = [&](std::size_t k, __m128i inside) {
        const __m128i flags = load(mask + k);
        sums = _mm_add_epi64(
            sums, _mm_sad_epu8(_mm_and_si128(inside, load(grays + k)), _mm_setzero_si128()));
        masks =
            _mm_add_epi64(masks, _mm_sad_epu8(_mm_and_si128(flags, inside), _mm_setzero_si128()));
    };
    for (; i + 16 <= n; i += 16) {
        add(i, _mm_set1_epi8(-1));
    }
    if (i < n) {
        add(i, load(kFirstBytes.data() + 16 - (n - i)));
        i = n;
    }
    sums = _mm_add_epi64(sums, _mm_unpackhi_epi64(sums, sums));
    masks = _mm_add_epi64(masks, _mm_unpackhi_epi64(masks, masks));
    sum += static_cast<std::uint64_t>(_mm_cvtsi128_si64(sums));
    flagged += static_cast<std::uint64_t>(_mm_cvtsi128_si64(masks)) / 255;
#endif
    for (; i < n; ++i) {
        sum += grays[i];
        flagged += mask[i] != 0 ? 1 : 0;
    }
}

// Per column, over a band of rows that only moves down (so every row enters
// and leaves at most once): the sum of the unflagged grays and the number of
// flagged pixels. Sum holds 255 times the band's height, so these sums are
// exact even though the arithmetic wraps on the way. A row's grays (0 where
// flagged) enter and leave whole, and its few flags then correct the counts.
template <typename Sum>
class ColumnBand {
  public:
    // 16 sums more than columns, for the loads of 16 at the right edge, and
    // the zeros that groups of squares need on either side.
    ColumnBand(RecentGrays& rows, int width, int radius)
        : rows_(rows),
          width_(static_cast<std::size_t>(width)),
          margin_(groupsOfSquares(radius) ? static_cast<std::size_t>(radius) + 16 : 0),
          graySums_(margin_ + width_ + 16 + margin_, 0),
          flaggedCount_(graySums_.size(), 0),
          zeros_(grayRowSize(width), 0) {}

    void moveTo(Span rows) {
        if (bottom_ < rows.first) {
            std::fill(graySums_.begin(), graySums_.end(), Sum{0});
            std::fill(flaggedCount_.begin(), flaggedCount_.end(), Sum{0});
            top_ = rows.first;
            bottom_ = rows.first - 1;
        }
        // Mostly the band moves down by one row: one pass over the sums.
        for (; top_ < rows.first && bottom_ < rows.last; ++top_) {
            ++bottom_;
            slideBy(bottom_, top_);
        }
        for (; top_ < rows.first; ++top_) {
            slideBy(-1, top_);
        }
        while (bottom_ < rows.last) {
            slideBy(++bottom_, -1);
        }
    }

    // The squares of the flags xs of a row, whose rows the band covers.
    // emit(i, square) takes the square of flag i.
    template <typename Emit>
    void squares(std::span<const int> xs, int radius, Emit emit) const {
        const int width = static_cast<int>(width_);
#if defined(ORLENTA_HAVE_AVX2_CODE)
        if constexpr (std::is_same_v<Sum, std::uint16_t>) {
            if (groupsOfSquares(radius)) {
                groupSquaresAvx2(xs, radius, width, height(), sums(), counts(), emit);
                return;
            }
        }
#endif
        carrySquares(xs, radius, width, height(), PlainColumns<Sum>{sums(), counts()}, emit);
    }

    // Entry x + 1 of each: the band's count and sum over columns 0 to x.
    void prefixSums(std::vector<std::uint64_t>& unflagged, std::vector<std::uint64_t>& sums) const {
        std::uint64_t unflaggedSoFar = 0;
        std::uint64_t sumSoFar = 0;
        for (std::size_t i = 0; i < width_; ++i) {
            unflaggedSoFar += height() - counts()[i];
            sumSoFar += this->sums()[i];
            unflagged[i + 1] = unflaggedSoFar;
            sums[i + 1] = sumSoFar;
        }
    }

  private:
    // Groups take 16-bit sums, AVX2 and a margin as wide as the radius.
    bool groupsOfSquares(int radius) const {
        return std::is_same_v<Sum, std::uint16_t> && avx2_ && radius > 0 &&
               radius <= kMostGroupRadius;
    }
    static constexpr int kMostGroupRadius = 128;

    std::uint64_t height() const {
        return static_cast<std::uint64_t>(bottom_ - top_ + 1);
    }

    // Column 0 of each.
    Sum* sums() {
        return graySums_.data() + margin_;
    }
    const Sum* sums() const {
        return graySums_.data() + margin_;
    }
    Sum* counts() {
        return flaggedCount_.data() + margin_;
    }
    const Sum* counts() const {
        return flaggedCount_.data() + margin_;
    }

    // Row entering enters and row leaving leaves; -1 for none.
    void slideBy(int entering, int leaving) {
        const Row none{zeros_.data(), zeros_.data(), {}};
        // Only the leaving row may need fetching, so it stays valid.
        const Row leavingRow = leaving >= 0 ? rows_.row(leaving) : none;
        const Row enteringRow = entering >= 0 ? rows_.row(entering) : none;
        Sum* graySums = sums();
        Sum* flaggedCounts = counts();
        slide(graySums, enteringRow.grays, leavingRow.grays, width_, avx2_, avx512bw_);
        for (const int x : leavingRow.positions) {
            --flaggedCounts[x];
        }
        for (const int x : enteringRow.positions) {
            ++flaggedCounts[x];
        }
    }

    RecentGrays& rows_;
    bool avx2_ = cpu::hasAvx2();
    bool avx512bw_ = cpu::hasAvx512bw();
    std::size_t width_;
    std::size_t margin_;  // zeros before column 0 and after the last
    std::vector<Sum> graySums_;
    std::vector<Sum> flaggedCount_;
    std::vector<Byte> zeros_;
    int top_ = 0;
    int bottom_ = -1;
};

// Each flagged row takes the cheaper of two ways, both bounded by a few times
// the row's width: walking each square when the row has few flags and the
// squares are small, else the column band, and within the band either the
// columns of each square (in groups, or carried from one square to the next)
// or one prefix sum over the row.
template <typename Sum>
class RadiusPass {
  public:
    RadiusPass(const Bitmap& image, const FlagBits& flags, RecentGrays& rows, int radius,
               Bitmap& out)
        : image_(image),
          flags_(flags),
          rows_(rows),
          radius_(radius),
          out_(out),
          side_(2 * static_cast<std::uint64_t>(radius) + 1),
          positions_(side_ * side_),
          band_(rows, image.width(), radius),
          prefixUnflagged_(static_cast<std::size_t>(image.width()) + 1, 0),
          prefixSum_(static_cast<std::size_t>(image.width()) + 1, 0),
          squareWidth_(std::min<std::uint64_t>(side_, static_cast<std::uint64_t>(image.width()))),
          mostWalkedRows_(static_cast<std::uint64_t>(image.width()) / kWalkCost /
                          ((squareWidth_ + 15) / 16)) {}

    // flagged: the number of flags in row y.
    void writeRow(int y, int flagged) {
        if (flagged == 0) return;
        const int w = image_.width();
        const Span rows = clampedSpan(y, radius_, image_.height());
        if (std::uint64_t(flagged) * rows.size() <= mostWalkedRows_) {
            writeByWalking(y, rows);
            return;
        }
        band_.moveTo(rows);
        const std::span<const int> xs = rows_.row(y).positions;  // row y is kept
        Byte* target = out_.row(y);
        const auto emit = [&](std::size_t i, const Square& s) { write(target, xs[i], s); };
        if (std::uint64_t(flagged) * squareWidth_ > kPrefixWidths * std::uint64_t(w)) {
            band_.prefixSums(prefixUnflagged_, prefixSum_);
            for (std::size_t i = 0; i < xs.size(); ++i) {
                const Span columns = clampedSpan(xs[i], radius_, w);
                const auto first = static_cast<std::size_t>(columns.first);
                const auto end = static_cast<std::size_t>(columns.last) + 1;
                emit(i, Square{prefixUnflagged_[end] - prefixUnflagged_[first],
                               prefixSum_[end] - prefixSum_[first], columns.size() * rows.size()});
            }
        } else {
            band_.squares(xs, radius_, emit);
        }
    }

  private:
    // A walk reads 16 bytes of grays and of flags per row of a square at a
    // time, which costs about as much as eight columns of the band's slide
    // over the whole row; the band also needs catching up after walked rows.
    static constexpr std::uint64_t kWalkCost = 8;
    // Carried squares touch fewer columns than flags times square width, and
    // each column costs less than one of the prefix sums.
    static constexpr std::uint64_t kPrefixWidths = 2;

    void writeByWalking(int y, Span rows) {
        walkRows_.clear();
        for (int j = rows.first; j <= rows.last; ++j) {
            walkRows_.push_back(rows_.rowWithMask(j));
        }
        for (const int x : rows_.row(y).positions) {  // row y is kept
            const Span columns = clampedSpan(x, radius_, image_.width());
            const auto first = static_cast<std::size_t>(columns.first);
            Square s;
            std::uint64_t flagged = 0;
#if defined(__SSE2__)
            if (columns.size() <= 16 && rows.size() <= 255) {
                addNarrow(first, columns.size(), s.sum, flagged);
            } else
#endif
            {
                for (const Row& row : walkRows_) {
                    addUnflagged(row, first, columns.size(), s.sum, flagged);
                }
            }
            s.inside = columns.size() * rows.size();
            s.unflagged = s.inside - flagged;
            write(out_.row(y), x, s);
        }
    }

#if defined(__SSE2__)
    // Squares at most 16 wide and 255 high: one load of grays and one of
    // flags per row; the flags (0xFF, minus one) count bytewise without
    // overflow.
    void addNarrow(std::size_t first, std::size_t n, std::uint64_t& sum,
                   std::uint64_t& flagged) const {
        const __m128i inside =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(kFirstBytes.data() + 16 - n));
        const auto load = [first](const Byte* p) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + first));
        };
        __m128i grays = _mm_setzero_si128();
        __m128i flags = _mm_setzero_si128();
        for (const Row& row : walkRows_) {
            const __m128i flaggedInside = _mm_and_si128(load(row.flagged), inside);
            grays = _mm_add_epi64(
                grays, _mm_sad_epu8(_mm_and_si128(load(row.grays), inside), _mm_setzero_si128()));
            flags = _mm_sub_epi8(flags, flaggedInside);
        }
        flags = _mm_sad_epu8(flags, _mm_setzero_si128());
        grays = _mm_add_epi64(grays, _mm_unpackhi_epi64(grays, grays));
        flags = _mm_add_epi64(flags, _mm_unpackhi_epi64(flags, flags));
        sum += static_cast<std::uint64_t>(_mm_cvtsi128_si64(grays));
        flagged += static_cast<std::uint64_t>(_mm_cvtsi128_si64(flags));
    }
#endif

    // The row of out holds the pixels of the image already.
    void write(Byte* row, int x, const Square& s) {
        Byte* target = raw::at(row, x);
        const int mean = squareMean(s, positions_, divisors_);
        raw::storeGray(target, mean >= 0 ? static_cast<Byte>(mean) : target[raw::kRed]);
    }

    const Bitmap& image_;
    const FlagBits& flags_;
    RecentGrays& rows_;
    int radius_;
    Bitmap& out_;
    std::uint64_t side_;
    std::uint64_t positions_;  // side^2 < 2^64 for every int radius
    RecurringDivisors divisors_{positions_};
    ColumnBand<Sum> band_;
    std::vector<std::uint64_t> prefixUnflagged_;
    std::vector<std::uint64_t> prefixSum_;
    std::vector<Row> walkRows_;  // the rows of the squares walked
    std::uint64_t squareWidth_;  // at most the image's
    // Walking is cheaper while the flags of a row times the rows of their
    // squares stay within this.
    std::uint64_t mostWalkedRows_;
};

template <typename Sum>
int run(const Bitmap& image, Detector& detector, FlagBits& flags, int radius, Bitmap& out) {
    const int h = image.height();
    const int turn = rowsPerTurn(image.stride());
    // The band's rows, the one leaving it and the rows detected since.
    RecentGrays rows(
        image, flags,
        static_cast<int>(std::min<std::int64_t>(2 * std::int64_t{radius} + 1 + turn, h)));
    RadiusPass<Sum> pass(image, flags, rows, radius, out);
    std::vector<int> flagged(static_cast<std::size_t>(h), 0);
    int count = 0;
    int next = 0;  // the first row not written yet
    for (int y = 0; y < h; ++y) {
        const int inRow = detector.flagRow(y, flags, out, rows.nextGrays(), rows.nextPositions());
        rows.take(y, inRow);
        flagged[static_cast<std::size_t>(y)] = inRow;
        count += inRow;
        if ((y + 1) % turn != 0) continue;
        // Row r's square reaches down to r + radius.
        for (; next < h && std::int64_t{next} + radius <= y; ++next) {
            pass.writeRow(next, flagged[static_cast<std::size_t>(next)]);
        }
    }
    for (; next < h; ++next) {
        pass.writeRow(next, flagged[static_cast<std::size_t>(next)]);
    }
    return count;
}

}  // namespace

int writeRadiusMeans(const Bitmap& image, Detector& detector, FlagBits& flags, int radius,
                     Bitmap& out) {
    const std::uint64_t bandHeight = std::min<std::uint64_t>(
        2 * static_cast<std::uint64_t>(radius) + 1, static_cast<std::uint64_t>(image.height()));
    if (bandHeight * 255 <= std::numeric_limits<std::uint16_t>::max()) {
        return run<std::uint16_t>(image, detector, flags, radius, out);
    }
    if (bandHeight * 255 <= std::numeric_limits<std::uint32_t>::max()) {
        return run<std::uint32_t>(image, detector, flags, radius, out);
    }
    return run<std::uint64_t>(image, detector, flags, radius, out);
}

}  // namespace orlenta::pixel_errors

/*
 * Finds defective rows, columns and single pixels in a dark and an optional bright calibration
 * frame. Each frame is read as plain gray values, then gets a threshold, then its defective lines,
 * and last its pixels, because the pixel step leaves those lines out of the neighbour medians.
 * findDefects joins the results of both frames and drops pixels that lie on a line found in
 * either.
 */
#include "image/DefectDetection.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "image/Errors.h"
#include "image/FramePixels.h"
#include "image/GrayFrames.h"

namespace orlenta {

namespace {

// A frame's gray values, row by row: the samples of a gray frame as they
// are, the red bytes of a colour one.
template <typename T>
struct Grays {
    int width = 0;
    int height = 0;
    int white = 0;
    // Points either into the frame's own pixels, so that the frame must outlive this object, or
    // into red below. In the second case a copy would still point at the source's red, while a
    // move keeps the pointer good because the vector's buffer moves along.
    const T* values = nullptr;
    std::vector<T> red;

    int at(int x, int y) const {
        return values[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    }
};

template <typename P>
Grays<typename P::Sample> graysOf(const Bitmap& frame, P) {
    Grays<typename P::Sample> grays{frame.width(), frame.height(), frame.whiteLevel(), nullptr, {}};
    if constexpr (P::kChannels == 1) {
        grays.values = frame.samples<typename P::Sample>(0);
    } else {
        grays.red.reserve(static_cast<std::size_t>(frame.width()) *
                          static_cast<std::size_t>(frame.height()));
        for (int y = 0; y < frame.height(); ++y) {
            const auto* row = P::row(frame, y);
            for (int x = 0; x < frame.width(); ++x)
                grays.red.push_back(P::gray(row, x));
        }
        grays.values = grays.red.data();
    }
    return grays;
}

// Reorders values in place and needs at least one of them: for an empty span size() - 1 would wrap
// around. Six values give index 2, the third smallest.
int lowerMedian(std::span<int> values) {
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>((values.size() - 1) / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// The lower median of counts over values 0, 1, ... holding total values.
int histogramMedian(std::span<const int> histogram, long long total) {
    // The index sought in sorted order: with total 8 it is 3, and the loop stops at the first
    // value by which more than 3 have been counted. A total of 0 would run through to the last
    // value, so the caller handles it first.
    const long long wanted = (total - 1) / 2;
    long long seen = 0;
    for (int value = 0; value < static_cast<int>(histogram.size()); ++value) {
        seen += histogram[value];
        if (seen > wanted) return value;
    }
    return static_cast<int>(histogram.size()) - 1;
}

// The lower median of the eight neighbours inside the frame, the usual case:
// sorted by a network of 19 compare-exchanges, in registers, without branches.
int lowerMedianOfEight(const std::array<int, 8>& values) {
    auto [a, b, c, d, e, f, g, h] = values;
    const auto order = [](int& low, int& high) {
        const int smaller = std::min(low, high);
        high = std::max(low, high);
        low = smaller;
    };
    // The pairs within one line share no variable, but each line builds on the order the lines
    // before it made. At the end a to h ascend, and d is index 3, the (8 - 1) / 2 of a lower
    // median.
    order(a, c), order(b, d), order(e, g), order(f, h);
    order(a, e), order(b, f), order(c, g), order(d, h);
    order(a, b), order(c, d), order(e, f), order(g, h);
    order(c, e), order(d, f);
    order(b, e), order(d, g);
    order(b, c), order(d, e), order(f, g);
    return d;
}

// Below it, the lower median of a line is one of its two pixels.
constexpr int kShortestJudgedLine = 3;

struct Lines {
    std::vector<bool> rows;
    std::vector<bool> columns;
};

// m(x, y): the median of the neighbours outside the excluded lines; none (-1)
// without such neighbours.
template <typename T>
int neighbourMedian(const Grays<T>& grays, const Lines& excluded, int x, int y) {
    std::array<int, 8> values{};
    std::size_t n = 0;
    for (int ny = std::max(0, y - 1); ny <= std::min(grays.height - 1, y + 1); ++ny) {
        if (excluded.rows[ny]) continue;
        for (int nx = std::max(0, x - 1); nx <= std::min(grays.width - 1, x + 1); ++nx) {
            if ((nx == x && ny == y) || excluded.columns[nx]) continue;
            values[n++] = grays.at(nx, ny);
        }
    }
    // Both ways give the same lower median; the network just takes exactly eight values. A corner
    // pixel of a larger frame with no line excluded has three neighbours and gets the middle one.
    if (n == 8) return lowerMedianOfEight(values);
    return n == 0 ? -1 : lowerMedian(std::span<int>(values.data(), n));
}

// m(x, y) along the rows. Away from the frame's edges and the excluded lines,
// which is nearly everywhere, the eight neighbours are read straight from
// the three rows.
template <typename T>
class NeighbourMedians {
  public:
    NeighbourMedians(const Grays<T>& grays, const Lines& excluded)
        : grays_(grays), excluded_(excluded), clearColumns_(static_cast<std::size_t>(grays.width)) {
        // The first and last column stay 0, so the fast path in ofRow never reads x - 1 or x + 1
        // beyond the row.
        for (int x = 1; x + 1 < grays.width; ++x) {
            clearColumns_[x] =
                !excluded.columns[x - 1] && !excluded.columns[x] && !excluded.columns[x + 1];
        }
    }

    // medians[x] = m(x, y) for the row, -1 where there is none.
    void ofRow(int y, std::vector<int>& medians) const {
        medians.resize(static_cast<std::size_t>(grays_.width));
        const bool clearRows = y >= 1 && y + 1 < grays_.height && !excluded_.rows[y - 1] &&
                               !excluded_.rows[y] && !excluded_.rows[y + 1];
        const T* above = clearRows ? rowOf(y - 1) : nullptr;
        const T* row = rowOf(y);
        const T* below = clearRows ? rowOf(y + 1) : nullptr;
        for (int x = 0; x < grays_.width; ++x) {
            if (clearRows && clearColumns_[x]) {
                medians[x] = lowerMedianOfEight({above[x - 1], above[x], above[x + 1], row[x - 1],
                                                 row[x + 1], below[x - 1], below[x], below[x + 1]});
            } else {
                medians[x] = neighbourMedian(grays_, excluded_, x, y);
            }
        }
    }

  private:
    const T* rowOf(int y) const {
        return grays_.values + static_cast<std::size_t>(y) * static_cast<std::size_t>(grays_.width);
    }

    // Both are held by reference and must outlive this object. clearColumns_ is worked out once,
    // so the excluded columns must not change afterwards.
    const Grays<T>& grays_;
    const Lines& excluded_;
    std::vector<std::uint8_t> clearColumns_;
};

// round(16 W / 255): 16 for 8-bit frames, the same share of deeper ones.
int smallestAutomaticThreshold(int white) {
    // Adding 255 before dividing by 510 rounds to the nearest whole number in integers: W = 255
    // gives 8415 / 510 = 16, W = 1023 gives 32991 / 510 = 64.
    return (2 * kSmallestAutomaticThreshold * white + 255) / 510;
}

template <typename T>
int thresholdOf(const Grays<T>& grays, const std::optional<int>& schwelle) {
    if (schwelle) return *schwelle;
    const Lines none{std::vector<bool>(grays.height, false), std::vector<bool>(grays.width, false)};
    std::vector<int> histogram(std::size_t{1} << (8 * sizeof(T)), 0);
    long long total = 0;
    const NeighbourMedians<T> neighbours(grays, none);
    std::vector<int> medians;
    for (int y = 0; y < grays.height; ++y) {
        neighbours.ofRow(y, medians);
        for (int x = 0; x < grays.width; ++x) {
            const int m = medians[x];
            if (m < 0) continue;
            ++histogram[static_cast<std::size_t>(std::abs(grays.at(x, y) - m))];
            ++total;
        }
    }
    const int noise = total == 0 ? 0 : histogramMedian(histogram, total);
    return std::max(smallestAutomaticThreshold(grays.white), 8 * noise);
}

// Lines whose median differs by more than t from the median of the medians
// of the six lines nearest to them.
std::vector<bool> defectiveLines(const std::vector<int>& medians, int t) {
    const int n = static_cast<int>(medians.size());
    std::vector<bool> defective(medians.size(), false);
    for (int i = 0; i < n; ++i) {
        std::array<int, 6> around{};
        std::size_t count = 0;
        // The window is seven lines, i among them. With n = 10 and i = 9 it starts at min(6, 3) =
        // 3 and covers 3 to 9, leaving 3 to 8 to compare with. With fewer than seven lines n - 7
        // is negative and the outer max starts it at 0.
        const int first = std::max(0, std::min(i - 3, n - 7));
        for (int j = first; j <= std::min(n - 1, first + 6); ++j) {
            if (j != i) around[count++] = medians[j];
        }
        // A single line has nothing to be compared with and is never defective.
        if (count == 0) continue;
        const int level = lowerMedian(std::span<int>(around.data(), count));
        defective[i] = std::abs(medians[i] - level) > t;
    }
    return defective;
}

// The lower medians of many lines of equal length at once, by counting one
// byte of the samples at a time, the highest first: each pass counts the
// next byte of the values whose higher bytes are the median's so far.
class MedianCounts {
  public:
    MedianCounts(int lines, long long length)
        : counts_(static_cast<std::size_t>(lines) * 256, 0),
          median_(static_cast<std::size_t>(lines), 0),
          rank_(static_cast<std::size_t>(lines), (length - 1) / 2) {}

    bool follows(int line, int higher) const { return median_[line] == higher; }
    void add(int line, int digit) { ++counts_[static_cast<std::size_t>(line) * 256 + digit]; }
    // Appends each line's next byte to its median and starts the next pass.
    void narrow() {
        // Walks the counts until the rank falls inside a digit. For 0x0105, 0x0203 and 0x0207 the
        // rank is 1: the first pass skips digit 1, settles on 2 and leaves rank 0; the second
        // counts only 3 and 7, settles on 3, and the median is 0x0203.
        for (std::size_t line = 0; line < median_.size(); ++line) {
            int* const counts = counts_.data() + line * 256;
            long long seen = 0;
            int digit = 0;
            while (digit < 255 && seen + counts[digit] <= rank_[line])
                seen += counts[digit++];
            rank_[line] -= seen;
            median_[line] = median_[line] * 256 + digit;
        }
        std::fill(counts_.begin(), counts_.end(), 0);
    }
    const std::vector<int>& medians() const { return median_; }

  private:
    std::vector<int> counts_;
    std::vector<int> median_;
    std::vector<long long> rank_;
};

template <typename T>
Lines defectiveLinesOf(const Grays<T>& grays, int t) {
    MedianCounts rows(grays.height, grays.width);
    MedianCounts columns(grays.width, grays.height);
    // One sweep over the frame for each byte of a sample serves rows and columns together.
    // narrow() may run only after the whole sweep, as a column's counts are complete only with the
    // last row.
    for (int shift = 8 * (static_cast<int>(sizeof(T)) - 1); shift >= 0; shift -= 8) {
        const bool first = shift == 8 * (static_cast<int>(sizeof(T)) - 1);
        for (int y = 0; y < grays.height; ++y) {
            for (int x = 0; x < grays.width; ++x) {
                const int gray = grays.at(x, y);
                const int higher = gray >> (shift + 8);
                const int digit = (gray >> shift) & 0xFF;
                if (first || rows.follows(y, higher)) rows.add(y, digit);
                if (first || columns.follows(x, higher)) columns.add(x, digit);
            }
        }
        rows.narrow();
        columns.narrow();
    }
    Lines lines{std::vector<bool>(grays.height, false), std::vector<bool>(grays.width, false)};
    if (grays.width >= kShortestJudgedLine) lines.rows = defectiveLines(rows.medians(), t);
    if (grays.height >= kShortestJudgedLine) lines.columns = defectiveLines(columns.medians(), t);
    return lines;
}

enum class Frame { Dark, Bright };

struct FrameDefects {
    Lines lines;
    std::vector<PixelPosition> pixels;
};

template <typename T>
FrameDefects defectsIn(const Grays<T>& grays, Frame kind, const std::optional<int>& schwelle) {
    const int t = thresholdOf(grays, schwelle);
    FrameDefects found{defectiveLinesOf(grays, t), {}};
    // Refers to found.lines, which is final here; the loop below adds only to found.pixels.
    const NeighbourMedians<T> neighbours(grays, found.lines);
    std::vector<int> medians;
    for (int y = 0; y < grays.height; ++y) {
        if (found.lines.rows[y]) continue;
        neighbours.ofRow(y, medians);
        for (int x = 0; x < grays.width; ++x) {
            if (found.lines.columns[x]) continue;
            const int m = medians[x];
            if (m < 0) continue;
            const int gray = grays.at(x, y);
            // The difference keeps its sign, so a dark frame reports only pixels brighter than
            // their neighbours and a bright frame only darker ones. With t = 16 and m = 20, a gray
            // of 37 in the dark frame is hot and 36 is not.
            if ((kind == Frame::Dark ? gray - m : m - gray) > t) found.pixels.push_back({x, y});
        }
    }
    return found;
}

FrameDefects defectsOf(const Bitmap& frame, Frame kind, const std::optional<int>& schwelle) {
    // Kept in a local because the gray values may point straight into its pixels; the FrameDefects
    // returned hold only flags and positions.
    const Bitmap working = frame.format() == PixelFormat::Indexed8 ? asWorkingFrame(frame) : frame;
    return withPixels(
        working, [&](auto pixels) { return defectsIn(graysOf(working, pixels), kind, schwelle); });
}

std::vector<int> indicesOf(const std::vector<bool>& a, const std::vector<bool>& b) {
    std::vector<int> indices;
    // Going up through the indices gives an ascending list without repeats, which the binary
    // searches in findDefects need. b is empty when there is no bright frame, and otherwise as
    // long as a, since the sizes were checked.
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] || (!b.empty() && b[i])) indices.push_back(static_cast<int>(i));
    }
    return indices;
}

}  // namespace

DefectList findDefects(const DefectSearch& search) {
    const Bitmap& dark = search.dark;
    if (search.bright &&
        (search.bright->width() != dark.width() || search.bright->height() != dark.height())) {
        throw UserError(kFrameSizesDifferText);
    }
    const FrameDefects hot = defectsOf(dark, Frame::Dark, search.schwelle);
    const FrameDefects dead =
        search.bright ? defectsOf(*search.bright, Frame::Bright, search.schwelle) : FrameDefects{};

    DefectList list{{},
                    indicesOf(hot.lines.rows, dead.lines.rows),
                    indicesOf(hot.lines.columns, dead.lines.columns)};
    const auto inLine = [&](const PixelPosition& p) {
        return std::binary_search(list.rows.begin(), list.rows.end(), p.y) ||
               std::binary_search(list.columns.begin(), list.columns.end(), p.x);
    };
    // Tested against the lines of both frames, since defectsIn knew only its own: a hot pixel may
    // lie in a row found only in the bright frame.
    for (const auto* pixels : {&hot.pixels, &dead.pixels}) {
        for (const PixelPosition& p : *pixels) {
            if (!inLine(p)) list.pixels.push_back(p);
        }
    }
    // By row, then column; a pixel both hot and dead once.
    std::sort(list.pixels.begin(), list.pixels.end(),
              [](const PixelPosition& a, const PixelPosition& b) {
                  return a.y != b.y ? a.y < b.y : a.x < b.x;
              });
    // std::unique drops only equal neighbours, so it has to follow the sort.
    list.pixels.erase(std::unique(list.pixels.begin(), list.pixels.end()), list.pixels.end());
    return list;
}

}  // namespace orlenta

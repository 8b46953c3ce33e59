/*
 * Finds deviating rows, columns and single pixels in a dark frame and, when one is given, a bright
 * frame of the same size. Each frame is reduced to one gray value per pixel, and a threshold is
 * either passed in or derived from the frame's own noise. Lines are judged first by their medians;
 * the remaining pixels are then compared with neighbours outside those lines, so a bad line does
 * not distort its surroundings. The results of both frames are merged into ascending line indices
 * and a sorted pixel list that omits pixels on listed lines.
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

namespace orlenta {

namespace {

// A frame's gray values, row by row.
struct Grays {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> values;

    // Without a bounds check: callers keep x and y inside the frame.
    int at(int x, int y) const {
        return values[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    }
};

Grays graysOf(const Bitmap& frame) {
    Grays grays{frame.width(), frame.height(), {}};
    grays.values.reserve(static_cast<std::size_t>(frame.width()) *
                         static_cast<std::size_t>(frame.height()));
    for (int y = 0; y < frame.height(); ++y) {
        const std::uint8_t* row = frame.row(y);
        for (int x = 0; x < frame.width(); ++x) {
            if (frame.format() == PixelFormat::Bgr24) {
                // The red byte alone stands for the gray value, as redOf does for table colours.
                grays.values.push_back(row[3 * x + 2]);
            } else {
                const auto& table = frame.colourTable();
                // An index beyond the colour table counts as 0.
                grays.values.push_back(row[x] < table.size() ? redOf(table[row[x]]) : 0);
            }
        }
    }
    return grays;
}

// Reorders values and needs at least one, since size() - 1 would wrap on an empty span. Of four
// values it takes the second smallest, of five the third.
int lowerMedian(std::span<int> values) {
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>((values.size() - 1) / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// The lower median of counts over gray values 0..255 holding total values.
int histogramMedian(std::span<const int> histogram, long long total) {
    // Zero-based rank of the median: for total 4 it is 1, so the first gray with at least two
    // values up to it wins.
    const long long wanted = (total - 1) / 2;
    long long seen = 0;
    for (int gray = 0; gray < static_cast<int>(histogram.size()); ++gray) {
        seen += histogram[gray];
        if (seen > wanted) return gray;
    }
    return static_cast<int>(histogram.size()) - 1;
}

// Below it, the lower median of a line is one of its two pixels.
constexpr int kShortestJudgedLine = 3;

// One flag per line, true for a defective one. Default-constructed, both vectors are empty, which
// indicesOf accepts for its second argument.
struct Lines {
    std::vector<bool> rows;
    std::vector<bool> columns;
};

// m(x, y): the median of the neighbours outside the excluded lines; none (-1)
// without such neighbours.
int neighbourMedian(const Grays& grays, const Lines& excluded, int x, int y) {
    // Eight places suffice because the pixel itself is skipped; a corner pixel has only three
    // neighbours.
    std::array<int, 8> values{};
    std::size_t n = 0;
    for (int ny = std::max(0, y - 1); ny <= std::min(grays.height - 1, y + 1); ++ny) {
        if (excluded.rows[ny]) continue;
        for (int nx = std::max(0, x - 1); nx <= std::min(grays.width - 1, x + 1); ++nx) {
            if ((nx == x && ny == y) || excluded.columns[nx]) continue;
            values[n++] = grays.at(nx, ny);
        }
    }
    return n == 0 ? -1 : lowerMedian(std::span<int>(values.data(), n));
}

// A given threshold is used unchanged. Otherwise it is eight times the median deviation of pixels
// from their neighbours, but at least the minimum: a deviation of 2 gives 16 or that minimum,
// whichever is larger.
int thresholdOf(const Grays& grays, const std::optional<int>& schwelle) {
    if (schwelle) return *schwelle;
    // Finding lines needs the threshold first, so no line is excluded here.
    const Lines none{std::vector<bool>(grays.height, false), std::vector<bool>(grays.width, false)};
    std::array<int, 256> histogram{};
    long long total = 0;
    for (int y = 0; y < grays.height; ++y) {
        for (int x = 0; x < grays.width; ++x) {
            const int m = neighbourMedian(grays, none, x, y);
            if (m < 0) continue;
            ++histogram[std::abs(grays.at(x, y) - m)];
            ++total;
        }
    }
    const int noise = total == 0 ? 0 : histogramMedian(histogram, total);
    return std::max(kSmallestAutomaticThreshold, 8 * noise);
}

// Lines whose median differs by more than t from the median of the medians
// of the six lines nearest to them.
std::vector<bool> defectiveLines(const std::vector<int>& medians, int t) {
    const int n = static_cast<int>(medians.size());
    std::vector<bool> defective(medians.size(), false);
    for (int i = 0; i < n; ++i) {
        std::array<int, 6> around{};
        std::size_t count = 0;
        const int first = std::max(0, std::min(i - 3, n - 7));
        for (int j = first; j <= std::min(n - 1, first + 6); ++j) {
            if (j != i) around[count++] = medians[j];
        }
        if (count == 0) continue;
        const int level = lowerMedian(std::span<int>(around.data(), count));
        // Lines count in both directions, brighter or darker, whichever frame they are in.
        defective[i] = std::abs(medians[i] - level) > t;
    }
    return defective;
}

Lines defectiveLinesOf(const Grays& grays, int t) {
    std::vector<int> rowMedians(grays.height);
    // 256 counters per column, so one pass row by row serves both directions.
    std::vector<int> columnHistograms(static_cast<std::size_t>(grays.width) * 256, 0);
    for (int y = 0; y < grays.height; ++y) {
        std::array<int, 256> histogram{};
        for (int x = 0; x < grays.width; ++x) {
            const int gray = grays.at(x, y);
            ++histogram[gray];
            ++columnHistograms[static_cast<std::size_t>(x) * 256 + static_cast<std::size_t>(gray)];
        }
        rowMedians[y] = histogramMedian(histogram, grays.width);
    }
    std::vector<int> columnMedians(grays.width);
    for (int x = 0; x < grays.width; ++x) {
        columnMedians[x] = histogramMedian(
            std::span<const int>(columnHistograms).subspan(static_cast<std::size_t>(x) * 256, 256),
            grays.height);
    }
    Lines lines{std::vector<bool>(grays.height, false), std::vector<bool>(grays.width, false)};
    // A row is as long as the frame is wide, so the width decides for rows and the height for
    // columns. Unjudged lines keep their false flags.
    if (grays.width >= kShortestJudgedLine) lines.rows = defectiveLines(rowMedians, t);
    if (grays.height >= kShortestJudgedLine) lines.columns = defectiveLines(columnMedians, t);
    return lines;
}

enum class Frame { Dark, Bright };

struct FrameDefects {
    Lines lines;
    std::vector<PixelPosition> pixels;
};

FrameDefects defectsOf(const Bitmap& frame, Frame kind, const std::optional<int>& schwelle) {
    const Grays grays = graysOf(frame);
    const int t = thresholdOf(grays, schwelle);
    FrameDefects found{defectiveLinesOf(grays, t), {}};
    for (int y = 0; y < grays.height; ++y) {
        if (found.lines.rows[y]) continue;
        for (int x = 0; x < grays.width; ++x) {
            if (found.lines.columns[x]) continue;
            const int m = neighbourMedian(grays, found.lines, x, y);
            // A pixel whose neighbours all lie on excluded lines stays unjudged.
            if (m < 0) continue;
            const int gray = grays.at(x, y);
            // Dark frames report pixels that are too bright, bright frames those too dark. With m
            // = 10 and t = 16, a dark frame reports gray 27 but not 26.
            if ((kind == Frame::Dark ? gray - m : m - gray) > t) found.pixels.push_back({x, y});
        }
    }
    return found;
}

// The union of both flag lists, ascending as the binary search in findDefects requires. A
// non-empty b must be as long as a.
std::vector<int> indicesOf(const std::vector<bool>& a, const std::vector<bool>& b) {
    std::vector<int> indices;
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
    // Without a given threshold, each frame derives its own.
    const FrameDefects dead =
        search.bright ? defectsOf(*search.bright, Frame::Bright, search.schwelle) : FrameDefects{};

    DefectList list{{},
                    indicesOf(hot.lines.rows, dead.lines.rows),
                    indicesOf(hot.lines.columns, dead.lines.columns)};
    // Checks the merged lines, so a pixel found in one frame is also dropped when only the other
    // frame flagged its row or column.
    const auto inLine = [&](const PixelPosition& p) {
        return std::binary_search(list.rows.begin(), list.rows.end(), p.y) ||
               std::binary_search(list.columns.begin(), list.columns.end(), p.x);
    };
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
    // unique removes only adjacent equals, so the sort must come first.
    list.pixels.erase(std::unique(list.pixels.begin(), list.pixels.end()), list.pixels.end());
    return list;
}

}  // namespace orlenta

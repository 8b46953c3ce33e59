/*
 * Counts a picture's gray values and derives from the count the levels to stretch and the bins to
 * draw. histogramOf picks a sample reader for the pixel format, lets countValues pass over the
 * rows once, and folds the raw table into the levels up to the white level. stretchLevels and
 * binned work from that Histogram alone and do not need the picture.
 */
#include "dialogs/FrameHistogram.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace orlenta {

namespace {

// Neighbouring pixels often have the same value; counting them into four
// tables in turn keeps an increment from waiting for the one before it.
constexpr int kTables = 4;

// Counts the values that value(row, x) gives, Sample wide, into levels
// 0 .. 2^bits - 1; none when stopped.
template <typename Sample, typename Value>
std::optional<std::vector<std::uint64_t>> countValues(const Bitmap& picture, std::stop_token stop,
                                                      Value value) {
    // Covers the full range of Sample, 256 or 65536 levels, so a sample above the white level
    // still indexes inside the table.
    constexpr std::size_t kLevels = std::size_t{1} << (8 * sizeof(Sample));
    // At most 2^28 pixels: a quarter of them fits in 32 bits.
    std::vector<std::array<std::uint32_t, kTables>> tables(kLevels);
    const int width = picture.width();
    for (int y = 0; y < picture.height(); ++y) {
        // Asked once a row; a partial count is dropped.
        if (stop.stop_requested()) return std::nullopt;
        const std::uint8_t* row = picture.row(y);
        int x = 0;
        // A width of 10 takes x = 0 to 7 in two rounds of four and leaves 8 and 9 to the loop
        // below. Which table counts a pixel does not matter, as they are added up at the end.
        for (; x + kTables <= width; x += kTables) {
            for (int t = 0; t < kTables; ++t)
                ++tables[value(row, x + t)][static_cast<std::size_t>(t)];
        }
        for (; x < width; ++x)
            ++tables[value(row, x)][0];
    }
    std::vector<std::uint64_t> counts(kLevels);
    for (std::size_t v = 0; v < kLevels; ++v) {
        for (const std::uint32_t n : tables[v])
            counts[v] += n;
    }
    return counts;
}

template <typename Sample>
std::optional<std::vector<std::uint64_t>> countSamples(const Bitmap& frame, std::stop_token stop) {
    // x counts samples, not bytes: pixel x of a 16-bit row starts at byte 2x.
    return countValues<Sample>(frame, stop, [](const std::uint8_t* row, int x) {
        return reinterpret_cast<const Sample*>(row)[x];
    });
}

}  // namespace

std::optional<Histogram> histogramOf(const Bitmap& picture, std::stop_token stop) {
    std::optional<std::vector<std::uint64_t>> counted;
    switch (picture.format()) {
        case PixelFormat::Gray8:
            counted = countSamples<std::uint8_t>(picture, stop);
            break;
        case PixelFormat::Gray16:
            counted = countSamples<std::uint16_t>(picture, stop);
            break;
        case PixelFormat::Bgr24:
            // Red is the third byte of a pixel, so pixel 4 is read at byte 14.
            counted = countValues<std::uint8_t>(
                picture, stop, [](const std::uint8_t* row, int x) { return row[3 * x + 2]; });
            break;
        case PixelFormat::Indexed8: {
            counted = countSamples<std::uint8_t>(picture, stop);
            if (!counted) break;
            // Each index counts for the gray value of its entry.
            std::vector<std::uint64_t> grays(256);
            const std::vector<Colour>& table = picture.colourTable();
            // Entries can share a gray, so the counts add up: two entries of red 40 with 5 and 7
            // pixels give 12 at level 40.
            for (std::size_t i = 0; i < counted->size(); ++i)
                grays[i < table.size() ? redOf(table[i]) : 0] += (*counted)[i];
            counted = std::move(grays);
            break;
        }
    }
    if (!counted) return std::nullopt;
    Histogram histogram;
    histogram.whiteLevel = picture.isGray() ? picture.whiteLevel() : kEightBitWhite;
    const auto levels = static_cast<std::size_t>(histogram.whiteLevel) + 1;
    histogram.counts.assign(counted->begin(),
                            counted->begin() + static_cast<std::ptrdiff_t>(levels));
    // Keeps every pixel in the sum: with a white level of 4095, the counts of 4096 to 65535 are
    // added to the last level.
    for (std::size_t v = levels; v < counted->size(); ++v)
        histogram.counts.back() += (*counted)[v];
    for (const std::uint64_t n : histogram.counts)
        histogram.pixels += n;
    return histogram;
}

std::optional<StretchLevels> stretchLevels(const Histogram& histogram) {
    if (histogram.pixels == 0) return std::nullopt;
    // "At most 0.1 %", exactly: n * 1000 <= pixels.
    const auto fewEnough = [&histogram](std::uint64_t n) { return n * 1000 <= histogram.pixels; };
    const int top = static_cast<int>(histogram.counts.size()) - 1;
    StretchLevels levels;
    std::uint64_t below = 0;
    // Of 10000 pixels, 10 may lie below. Counts of 4, 6 and 50 give running sums of 4, 10 and 60,
    // so low becomes 2. With at least one pixel the full sum always exceeds the limit, so both
    // loops find their level.
    for (int v = 0; v <= top; ++v) {
        const std::uint64_t withV = below + histogram.counts[static_cast<std::size_t>(v)];
        if (!fewEnough(withV)) {
            levels.low = v;
            break;
        }
        below = withV;
    }
    std::uint64_t above = 0;
    for (int v = top; v >= 0; --v) {
        const std::uint64_t withV = above + histogram.counts[static_cast<std::size_t>(v)];
        if (!fewEnough(withV)) {
            levels.high = v;
            break;
        }
        above = withV;
    }
    if (levels.low >= levels.high) return std::nullopt;
    return levels;
}

// Bins are limited to 1 up to the number of levels, so no bin is left without a level. With 256
// levels and 100 bins, levels 0 to 2 go to bin 0, level 3 to bin 1 and level 255 to bin 99. A
// histogram without levels gives an empty result.
std::vector<std::uint64_t> binned(const Histogram& histogram, int bins) {
    const auto levels = static_cast<std::uint64_t>(histogram.counts.size());
    const auto count =
        std::min<std::uint64_t>(static_cast<std::uint64_t>(std::max(bins, 1)), levels);
    std::vector<std::uint64_t> out(count);
    for (std::uint64_t v = 0; v < levels; ++v)
        out[v * count / levels] += histogram.counts[v];
    return out;
}

}  // namespace orlenta

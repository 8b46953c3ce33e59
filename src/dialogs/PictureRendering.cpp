#include "dialogs/PictureRendering.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <type_traits>
#include <vector>

#include "dialogs/ViewLoops.h"

namespace orlenta {

namespace {

constexpr std::uint32_t kOpaque = 0xFF000000u;

// Slack after the copy of the last row, for the widest word a loop reads.
constexpr std::size_t kSlack = 8;

// The source's rows, the last one copied with slack after it, so that any
// pixel can be read with a word load that runs past it.
class SourceRows {
  public:
    explicit SourceRows(const Bitmap& source) : source_(source) {}

    const std::uint8_t* operator()(int y) {
        if (y + 1 < source_.height()) return source_.row(y);
        if (last_.empty()) {
            last_.assign(source_.stride() + kSlack, 0);
            std::memcpy(last_.data(), source_.row(y), source_.stride());
        }
        return last_.data();
    }

  private:
    const Bitmap& source_;
    std::vector<std::uint8_t> last_;
};

std::uint32_t word32(const std::uint8_t* p) {
    std::uint32_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

// What each level of 0 .. size - 1 shows: round((v - low) * 255 / (high -
// low)), 0 below low, 255 above high; step by step without a division, as
// this runs at every paint.
std::vector<std::uint8_t> levelTable(const ShownLevels& levels, std::size_t size) {
    std::vector<std::uint8_t> shown(size, 255);
    const auto low = static_cast<std::size_t>(std::max(levels.low, 0));
    std::fill_n(shown.begin(), std::min(low, size), 0);
    const int range = levels.high - levels.low;
    if (range <= 0) return shown;  // no range: a step at low
    const int divisor = 2 * range;
    int quotient = 0;
    int remainder = range;
    const auto top = std::min(size - 1, static_cast<std::size_t>(std::max(levels.high, 0)));
    for (std::size_t v = low; v <= top; ++v, remainder += 2 * 255) {
        while (remainder >= divisor) {
            remainder -= divisor;
            ++quotient;
        }
        shown[v] = static_cast<std::uint8_t>(quotient);
    }
    return shown;
}

bool isIdentity(const std::vector<std::uint8_t>& shown) {
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (shown[i] != i) return false;
    }
    return true;
}

Colour shownColour(Colour c, const std::vector<std::uint8_t>& shown) {
    return rgbColour(shown[redOf(c)], shown[greenOf(c)], shown[blueOf(c)]);
}

// Blue, green, red in memory, read as one little-endian word, are 0x..RRGGBB.
struct Bgr24Pixels {
    std::uint32_t operator()(const std::uint8_t* row, int x) const {
        return word32(row + 3 * static_cast<std::ptrdiff_t>(x)) | kOpaque;
    }
};

struct IndexedPixels {
    std::array<std::uint32_t, 256> colours;
    explicit IndexedPixels(const std::vector<Colour>& table) {
        colours.fill(kOpaque);  // indices past the table are black
        for (std::size_t i = 0; i < table.size() && i < colours.size(); ++i) {
            const Colour c = table[i];
            colours[i] = kOpaque | (std::uint32_t{redOf(c)} << 16) |
                         (std::uint32_t{greenOf(c)} << 8) | blueOf(c);
        }
    }
    std::uint32_t operator()(const std::uint8_t* row, int x) const { return colours[row[x]]; }
};

// Pixels that are grays of a byte after a table: an Indexed8 bitmap with
// grays only in its table, as 8-bit gray files and the reduced copies of gray
// pictures are, or a gray frame, whose sample v shows as round(v * 255 / W).
// One byte a pixel to mix instead of four.
template <typename Sample>
struct GrayPixels {
    std::vector<std::uint8_t> grays;  // entries past a table are black
    bool indexIsGray = true;          // the bytes are the grays themselves

    static std::optional<GrayPixels> ofTable(const std::vector<Colour>& table,
                                             const std::vector<std::uint8_t>& shown) {
        GrayPixels pixels;
        pixels.grays.assign(256, 0);
        for (std::size_t i = 0; i < table.size() && i < pixels.grays.size(); ++i) {
            const Colour c = table[i];
            if (redOf(c) != greenOf(c) || greenOf(c) != blueOf(c)) return std::nullopt;
            pixels.grays[i] = shown[redOf(c)];
        }
        pixels.checkIdentity();
        return pixels;
    }

    // Samples above the level shown white show white, those below the
    // one shown black black.
    static GrayPixels ofLevels(const ShownLevels& levels) {
        GrayPixels pixels;
        pixels.grays = levelTable(levels, std::size_t{1} << (8 * sizeof(Sample)));
        pixels.checkIdentity();
        return pixels;
    }

    std::uint8_t gray(const std::uint8_t* row, int x) const {
        return grays[reinterpret_cast<const Sample*>(row)[x]];
    }
    std::uint32_t operator()(const std::uint8_t* row, int x) const {
        return kOpaque | gray(row, x) * 0x010101u;
    }

  private:
    void checkIdentity() {
        indexIsGray = sizeof(Sample) == 1;
        for (std::size_t i = 0; i < grays.size() && indexIsGray; ++i)
            indexIsGray = grays[i] == i;
    }
};

template <typename T>
constexpr bool kIsGray = false;
template <typename Sample>
constexpr bool kIsGray<GrayPixels<Sample>> = true;

// The source pixel whose square holds the centre of scaled pixel c.
int nearest(int c, double scale, int size) {
    const auto i = static_cast<int>(std::floor((c + 0.5) / scale));
    return std::clamp(i, 0, size - 1);
}

// The two source pixels around the centre of scaled pixel c and the weight
// of the second, out of 256.
struct Taps {
    int first;
    int second;
    std::uint16_t weight;
};

Taps taps(int c, double scale, int size) {
    const double s = (c + 0.5) / scale - 0.5;
    const double below = std::floor(s);
    auto weight = static_cast<int>(std::lround((s - below) * 256));
    auto i = static_cast<int>(below);
    if (weight == 256) {
        ++i;
        weight = 0;
    }
    return {std::clamp(i, 0, size - 1), std::clamp(i + 1, 0, size - 1),
            static_cast<std::uint16_t>(weight)};
}

// a and b mixed, weight / 256 of b, rounded; every channel fits 16 bits.
std::uint16_t mix(std::uint16_t a, std::uint16_t b, std::uint16_t weight) {
    return static_cast<std::uint16_t>((a * (256 - weight) + b * weight + 128) >> 8);
}

template <typename Pixels>
void renderNearest(const Bitmap& source, const Pixels& pixels, double scale, const ScaledArea& area,
                   std::uint32_t* out, std::ptrdiff_t outStride) {
    std::vector<int> columns(static_cast<std::size_t>(area.width));
    for (int i = 0; i < area.width; ++i)
        columns[i] = nearest(area.x + i, scale, source.width());
    // At 100 % a row of the view is a run of the source's row.
    const bool run = columns.back() - columns.front() == area.width - 1;
    SourceRows rows(source);
    int shownRow = -1;
    const std::uint32_t* shown = nullptr;
    for (int j = 0; j < area.height; ++j) {
        std::uint32_t* target = out + j * outStride;
        const int y = nearest(area.y + j, scale, source.height());
        if (y == shownRow) {
            // Zoomed in, a source row fills several rows of the view.
            std::memcpy(target, shown, static_cast<std::size_t>(area.width) * sizeof *target);
            continue;
        }
        const std::uint8_t* row = rows(y);
        if constexpr (std::is_same_v<Pixels, Bgr24Pixels>) {
            if (run) {
                const std::uint8_t* p = row + 3 * static_cast<std::ptrdiff_t>(columns.front());
                for (int i = 0; i < area.width; ++i)
                    target[i] = word32(p + 3 * i) | kOpaque;
                shownRow = y;
                shown = target;
                continue;
            }
        }
        for (int i = 0; i < area.width; ++i)
            target[i] = pixels(row, columns[i]);
        shownRow = y;
        shown = target;
    }
}

// Below scale 1: for each row of the view, the two source rows around its
// centre are first mixed byte by byte over the columns the view needs
// (contiguous bytes, many at a time), then that row is mixed along, each
// pair of neighbours one load. Bgr24 rows are mixed as they are, 3 bytes a
// pixel, and so are the rows of a Gray8 frame of white level 255; Indexed8
// rows are first looked up, each row once, into 32-bit pixels or, with a
// table of grays, into grays of a byte, as the rows of other gray frames are.
template <typename Pixels>
class BilinearRenderer {
    static constexpr bool kGray = kIsGray<Pixels>;
    static constexpr int kBytes = std::is_same_v<Pixels, Bgr24Pixels> ? 3 : kGray ? 1 : 4;
    static constexpr int kLanes = kGray ? 1 : 4;  // 16-bit lanes of one pixel

  public:
    BilinearRenderer(const Bitmap& source, const Pixels& pixels, double scale,
                     const ScaledArea& area)
        : source_(source), rows_(source), pixels_(pixels), scale_(scale), area_(area) {
        const auto width = static_cast<std::size_t>(area.width);
        columns_.resize(width);
        weights_.resize(kLanes * width);
        for (std::size_t i = 0; i < width; ++i) {
            columns_[i] = taps(area.x + static_cast<int>(i), scale, source.width());
            std::fill_n(weights_.begin() + kLanes * i, kLanes, columns_[i].weight);
        }
        // The columns the view needs, counted from the first of them.
        first_ = columns_.front().first;
        span_ = columns_.back().second - first_ + 1;
        for (Taps& t : columns_) {
            t.first -= first_;
            t.second -= first_;
        }
        // Only past the picture's edges are both taps the same pixel.
        auto neighbours = [](const Taps& t) { return t.second == t.first + 1; };
        neighboursFrom_ = static_cast<std::size_t>(
            std::find_if(columns_.begin(), columns_.end(), neighbours) - columns_.begin());
        neighboursTo_ = static_cast<std::size_t>(
            std::find_if(columns_.rbegin(), columns_.rend(), neighbours).base() - columns_.begin());
        between_.resize(static_cast<std::size_t>(kBytes * span_) + kSlack);
        offsets_.resize(width);
        for (std::size_t i = 0; i < width; ++i)
            offsets_[i] = kBytes * columns_[i].first;
        for (auto& row : lookedUp_)
            row.resize(static_cast<std::size_t>(kBytes * span_));
    }

    void render(std::uint32_t* out, std::ptrdiff_t outStride) {
        for (int j = 0; j < area_.height; ++j) {
            const Taps rows = taps(area_.y + j, scale_, source_.height());
            const std::uint8_t* upper = bytesOf(rows.first, rows.second);
            const std::uint8_t* lower = bytesOf(rows.second, rows.first);
            mixDown(upper, lower, rows.weight);
            mixAlong(out + j * outStride);
        }
    }

  private:
    // The needed bytes of source row y; `keep` is the other row in use.
    const std::uint8_t* bytesOf(int y, int keep) {
        if constexpr (std::is_same_v<Pixels, Bgr24Pixels>) {
            return rows_(y) + 3 * static_cast<std::ptrdiff_t>(first_);
        } else {
            if constexpr (kGray) {
                if (pixels_.indexIsGray) return rows_(y) + first_;
            }
            int slot = lookedUpRow_[0] == y ? 0 : lookedUpRow_[1] == y ? 1 : -1;
            if (slot < 0) {
                slot = lookedUpRow_[0] == keep ? 1 : 0;
                const std::uint8_t* row = rows_(y);
                std::uint8_t* target = lookedUp_[slot].data();
                for (int i = 0; i < span_; ++i) {
                    if constexpr (kGray) {
                        target[i] = pixels_.gray(row, first_ + i);
                    } else {
                        const std::uint32_t pixel = pixels_(row, first_ + i);
                        std::memcpy(target + 4 * i, &pixel, sizeof pixel);
                    }
                }
                lookedUpRow_[slot] = y;
            }
            return lookedUp_[slot].data();
        }
    }

    void mixDown(const std::uint8_t* upper, const std::uint8_t* lower, std::uint16_t weight) {
        mixRows(upper, lower, between_.data(), static_cast<std::size_t>(kBytes * span_), weight);
    }

    // Each pixel of the view and its right neighbour are gathered from the
    // mixed row as one word (the row has slack after it) and mixed along,
    // many at a time; the few at the edges, whose taps are one pixel, alone.
    void mixAlong(std::uint32_t* target) const {
        const std::size_t width = columns_.size();
        for (std::size_t i = 0; i < neighboursFrom_; ++i)
            target[i] = mixedPixel(i);
        const std::size_t from = neighboursFrom_;
        const std::size_t count = neighboursTo_ > from ? neighboursTo_ - from : 0;
        if constexpr (kGray) {
            mixGrayNeighbours(between_.data(), offsets_.data() + from, weights_.data() + from,
                              target + from, count);
        } else {
            mixPixelNeighbours(between_.data(), offsets_.data() + from,
                               weights_.data() + kLanes * from, target + from, count, kBytes);
        }
        for (std::size_t i = from + count; i < width; ++i)
            target[i] = mixedPixel(i);
    }

    std::uint32_t mixedPixel(std::size_t i) const {
        const Taps& t = columns_[i];
        const std::uint8_t* a = between_.data() + kBytes * t.first;
        const std::uint8_t* b = between_.data() + kBytes * t.second;
        if constexpr (kGray) return kOpaque | mix(*a, *b, t.weight) * 0x010101u;
        std::uint32_t pixel = kOpaque;
        for (int c = 0; c < 3; ++c)
            pixel |= std::uint32_t{mix(a[c], b[c], t.weight)} << (8 * c);
        return pixel;
    }

    const Bitmap& source_;
    SourceRows rows_;
    const Pixels& pixels_;
    double scale_;
    ScaledArea area_;
    std::vector<Taps> columns_;           // counted from first_
    std::vector<std::uint16_t> weights_;  // each column's weight, once per channel
    int first_ = 0;
    int span_ = 0;
    // The columns whose taps are two neighbours: all but a few at the edges.
    std::size_t neighboursFrom_ = 0;
    std::size_t neighboursTo_ = 0;
    std::vector<std::uint8_t> between_;                  // the two rows mixed, kBytes a pixel
    std::array<std::vector<std::uint8_t>, 2> lookedUp_;  // kBytes a pixel
    std::array<int, 2> lookedUpRow_{-1, -1};
    std::vector<std::int32_t> offsets_;  // of each column's first tap in the mixed row
};

template <typename Pixels>
void render(const Bitmap& source, const Pixels& pixels, double scale, const ScaledArea& area,
            std::uint32_t* out, std::ptrdiff_t outStride) {
    if (scale >= 1) {
        renderNearest(source, pixels, scale, area, out, outStride);
    } else {
        BilinearRenderer<Pixels>(source, pixels, scale, area).render(out, outStride);
    }
}

}  // namespace

void renderPicture(const Bitmap& source, double scale, const ScaledArea& area, std::uint32_t* out,
                   std::ptrdiff_t outStride, std::optional<ShownLevels> levels) {
    if (source.isEmpty() || area.width <= 0 || area.height <= 0) return;
    switch (source.format()) {
        case PixelFormat::Gray8:
            render(source,
                   GrayPixels<std::uint8_t>::ofLevels(
                       levels.value_or(ShownLevels{0, source.whiteLevel()})),
                   scale, area, out, outStride);
            return;
        case PixelFormat::Gray16:
            render(source,
                   GrayPixels<std::uint16_t>::ofLevels(
                       levels.value_or(ShownLevels{0, source.whiteLevel()})),
                   scale, area, out, outStride);
            return;
        case PixelFormat::Bgr24:
        case PixelFormat::Indexed8:
            break;
    }
    const std::vector<std::uint8_t> shown = levelTable(levels.value_or(ShownLevels{}), 256);
    if (source.format() == PixelFormat::Bgr24) {
        render(source, Bgr24Pixels{}, scale, area, out, outStride);
        if (isIdentity(shown)) return;
        // Mixed first and mapped then, as a gray frame's levels are mapped
        // before mixing; both are monotone, and the view only looks.
        for (int j = 0; j < area.height; ++j) {
            std::uint32_t* row = out + j * outStride;
            for (int i = 0; i < area.width; ++i) {
                const std::uint32_t p = row[i];
                row[i] = kOpaque | (std::uint32_t{shown[(p >> 16) & 0xFF]} << 16) |
                         (std::uint32_t{shown[(p >> 8) & 0xFF]} << 8) | shown[p & 0xFF];
            }
        }
        return;
    }
    if (const auto gray = GrayPixels<std::uint8_t>::ofTable(source.colourTable(), shown)) {
        render(source, *gray, scale, area, out, outStride);
        return;
    }
    std::vector<Colour> table = source.colourTable();
    for (Colour& c : table)
        c = shownColour(c, shown);
    render(source, IndexedPixels(table), scale, area, out, outStride);
}

}  // namespace orlenta

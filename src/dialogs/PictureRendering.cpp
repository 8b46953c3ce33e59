#include "dialogs/PictureRendering.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <type_traits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Indexed8 with grays only in its table, as 8-bit gray files and the reduced
// copies of gray pictures are: one byte a pixel to mix instead of four.
struct GrayPixels {
    std::array<std::uint8_t, 256> grays{};  // indices past the table are black
    bool indexIsGray = true;

    static std::optional<GrayPixels> of(const std::vector<Colour>& table) {
        GrayPixels pixels;
        for (std::size_t i = 0; i < table.size() && i < pixels.grays.size(); ++i) {
            const Colour c = table[i];
            if (redOf(c) != greenOf(c) || greenOf(c) != blueOf(c)) return std::nullopt;
            pixels.grays[i] = redOf(c);
        }
        for (std::size_t i = 0; i < pixels.grays.size(); ++i)
            pixels.indexIsGray = pixels.indexIsGray && pixels.grays[i] == i;
        return pixels;
    }
    std::uint8_t gray(const std::uint8_t* row, int x) const { return grays[row[x]]; }
    std::uint32_t operator()(const std::uint8_t* row, int x) const {
        return kOpaque | gray(row, x) * 0x010101u;
    }
};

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
// (contiguous bytes, 16 at a time), then that row is mixed along, each pair
// of neighbours one load. Bgr24 rows are mixed as they are, 3 bytes a pixel;
// Indexed8 rows are first looked up, each row once, into 32-bit pixels or,
// with a table of grays, into grays of a byte.
template <typename Pixels>
class BilinearRenderer {
    static constexpr bool kGray = std::is_same_v<Pixels, GrayPixels>;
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
        const auto count = static_cast<std::size_t>(kBytes * span_);
        std::uint8_t* target = between_.data();
        std::size_t i = 0;
#if defined(__SSE2__)
        const __m128i zero = _mm_setzero_si128();
        const __m128i keep = _mm_set1_epi16(static_cast<short>(256 - weight));
        const __m128i take = _mm_set1_epi16(static_cast<short>(weight));
        const __m128i half = _mm_set1_epi16(128);
        auto mixed = [&](__m128i a, __m128i b) {
            const __m128i sum = _mm_add_epi16(_mm_mullo_epi16(a, keep), _mm_mullo_epi16(b, take));
            return _mm_srli_epi16(_mm_add_epi16(sum, half), 8);
        };
        for (; i + 16 <= count; i += 16) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(upper + i));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lower + i));
            const __m128i low = mixed(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero));
            const __m128i high = mixed(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(target + i), _mm_packus_epi16(low, high));
        }
#endif
        for (; i < count; ++i)
            target[i] = static_cast<std::uint8_t>(mix(upper[i], lower[i], weight));
    }

    void mixAlong(std::uint32_t* target) const {
        const std::uint8_t* between = between_.data();
        const std::size_t width = columns_.size();
        std::size_t i = 0;
#if defined(__SSE2__)
        const __m128i zero = _mm_setzero_si128();
        const __m128i whole = _mm_set1_epi16(256);
        const __m128i half = _mm_set1_epi16(128);
        const __m128i opaque = _mm_set1_epi32(static_cast<int>(kOpaque));
        // Two pixels of the view from two loads of 8 bytes, each a pixel and
        // its right neighbour; past the third byte of a 3-byte pixel the
        // fourth channel is left to chance and made opaque at the end.
        auto two = [&](std::size_t at) {
            auto both = [&](const Taps& t) {
                return _mm_unpacklo_epi8(
                    _mm_loadl_epi64(reinterpret_cast<const __m128i*>(between + kBytes * t.first)),
                    zero);
            };
            const __m128i p0 = both(columns_[at]);
            const __m128i p1 = both(columns_[at + 1]);
            const __m128i a = _mm_unpacklo_epi64(p0, p1);
            const __m128i b =
                _mm_unpacklo_epi64(_mm_srli_si128(p0, 2 * kBytes), _mm_srli_si128(p1, 2 * kBytes));
            const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&weights_[4 * at]));
            const __m128i sum =
                _mm_add_epi16(_mm_mullo_epi16(a, _mm_sub_epi16(whole, w)), _mm_mullo_epi16(b, w));
            return _mm_srli_epi16(_mm_add_epi16(sum, half), 8);
        };
        for (; i < neighboursFrom_; ++i)
            target[i] = mixedPixel(i);
        if constexpr (kGray) {
            // Eight pixels of the view from eight loads of two grays each.
            const __m128i low = _mm_set1_epi16(0xFF);
            auto pairAt = [&](std::size_t at) {
                std::uint16_t pair;
                std::memcpy(&pair, between + columns_[at].first, sizeof pair);
                return static_cast<int>(pair);
            };
            for (; i + 8 <= neighboursTo_; i += 8) {
                __m128i pairs = _mm_cvtsi32_si128(pairAt(i));
                pairs = _mm_insert_epi16(pairs, pairAt(i + 1), 1);
                pairs = _mm_insert_epi16(pairs, pairAt(i + 2), 2);
                pairs = _mm_insert_epi16(pairs, pairAt(i + 3), 3);
                pairs = _mm_insert_epi16(pairs, pairAt(i + 4), 4);
                pairs = _mm_insert_epi16(pairs, pairAt(i + 5), 5);
                pairs = _mm_insert_epi16(pairs, pairAt(i + 6), 6);
                pairs = _mm_insert_epi16(pairs, pairAt(i + 7), 7);
                const __m128i a = _mm_and_si128(pairs, low);
                const __m128i b = _mm_srli_epi16(pairs, 8);
                const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&weights_[i]));
                const __m128i sum = _mm_add_epi16(_mm_mullo_epi16(a, _mm_sub_epi16(whole, w)),
                                                  _mm_mullo_epi16(b, w));
                const __m128i grays = _mm_srli_epi16(_mm_add_epi16(sum, half), 8);
                // Each gray into all four bytes of its pixel.
                const __m128i twice = _mm_unpacklo_epi8(_mm_packus_epi16(grays, grays),
                                                        _mm_packus_epi16(grays, grays));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(target + i),
                                 _mm_or_si128(_mm_unpacklo_epi16(twice, twice), opaque));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(target + i + 4),
                                 _mm_or_si128(_mm_unpackhi_epi16(twice, twice), opaque));
            }
        } else {
            for (; i + 4 <= neighboursTo_; i += 4) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(target + i),
                                 _mm_or_si128(_mm_packus_epi16(two(i), two(i + 2)), opaque));
            }
        }
#endif
        for (; i < width; ++i)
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
                   std::ptrdiff_t outStride) {
    if (source.isEmpty() || area.width <= 0 || area.height <= 0) return;
    if (source.format() == PixelFormat::Bgr24) {
        render(source, Bgr24Pixels{}, scale, area, out, outStride);
    } else if (const auto gray = GrayPixels::of(source.colourTable())) {
        render(source, *gray, scale, area, out, outStride);
    } else {
        render(source, IndexedPixels(source.colourTable()), scale, area, out, outStride);
    }
}

}  // namespace orlenta

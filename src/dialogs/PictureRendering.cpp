#include "dialogs/PictureRendering.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orlenta {

namespace {

constexpr std::uint32_t kOpaque = 0xFF000000u;

struct Bgr24Pixels {
    const std::uint8_t* end;  // past the last byte of the bitmap
    // Blue, green, red in memory read as one little-endian word are 0x..RRGGBB
    // already; only the bitmap's very last pixel has no fourth byte after it.
    std::uint32_t operator()(const std::uint8_t* row, int x) const {
        const std::uint8_t* p = row + 3 * static_cast<std::ptrdiff_t>(x);
        if (p + 4 <= end) [[likely]] {
            std::uint32_t word;
            std::memcpy(&word, p, sizeof word);
            return word | kOpaque;
        }
        return kOpaque | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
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
        const std::uint8_t* row = source.row(y);
        for (int i = 0; i < area.width; ++i)
            target[i] = pixels(row, columns[i]);
        shownRow = y;
        shown = target;
    }
}

// Below scale 1: each source row the view needs is first mixed along the
// row into 16-bit channels (blue, green, red, alpha), then two such rows
// into a row of the view. Each source row is mixed once, as it serves one or
// two rows of the view.
template <typename Pixels>
class BilinearRenderer {
  public:
    BilinearRenderer(const Bitmap& source, const Pixels& pixels, double scale,
                     const ScaledArea& area)
        : source_(source), pixels_(pixels), scale_(scale), area_(area) {
        const auto width = static_cast<std::size_t>(area.width);
        columns_.resize(width);
        weights_.resize(4 * width);
        for (std::size_t i = 0; i < width; ++i) {
            columns_[i] = taps(area.x + static_cast<int>(i), scale, source.width());
            std::fill_n(weights_.begin() + 4 * i, 4, columns_[i].weight);
        }
        for (auto& row : mixed_)
            row.resize(4 * width);
    }

    void render(std::uint32_t* out, std::ptrdiff_t outStride) {
        for (int j = 0; j < area_.height; ++j) {
            const Taps rows = taps(area_.y + j, scale_, source_.height());
            const int upper = slotOf(rows.first, mixedRow_[0] == rows.second ? 1 : 0);
            const int lower = slotOf(rows.second, 1 - upper);
            mixDown(mixed_[upper].data(), mixed_[lower].data(), rows.weight, out + j * outStride);
        }
    }

  private:
    // The slot holding source row y, mixed into `otherwise` if none does.
    int slotOf(int y, int otherwise) {
        if (mixedRow_[0] == y) return 0;
        if (mixedRow_[1] == y) return 1;
        mixAlong(source_.row(y), mixed_[otherwise].data());
        mixedRow_[otherwise] = y;
        return otherwise;
    }

    void mixAlong(const std::uint8_t* row, std::uint16_t* target) const {
        const std::size_t width = columns_.size();
        std::size_t i = 0;
#if defined(__SSE2__)
        const __m128i zero = _mm_setzero_si128();
        const __m128i whole = _mm_set1_epi16(256);
        const __m128i half = _mm_set1_epi16(128);
        for (; i + 2 <= width; i += 2) {
            const Taps& t0 = columns_[i];
            const Taps& t1 = columns_[i + 1];
            const __m128i a =
                _mm_unpacklo_epi8(_mm_set_epi32(0, 0, static_cast<int>(pixels_(row, t1.first)),
                                                static_cast<int>(pixels_(row, t0.first))),
                                  zero);
            const __m128i b =
                _mm_unpacklo_epi8(_mm_set_epi32(0, 0, static_cast<int>(pixels_(row, t1.second)),
                                                static_cast<int>(pixels_(row, t0.second))),
                                  zero);
            const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&weights_[4 * i]));
            const __m128i sum =
                _mm_add_epi16(_mm_mullo_epi16(a, _mm_sub_epi16(whole, w)), _mm_mullo_epi16(b, w));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(target + 4 * i),
                             _mm_srli_epi16(_mm_add_epi16(sum, half), 8));
        }
#endif
        for (; i < width; ++i) {
            const Taps& t = columns_[i];
            const std::uint32_t a = pixels_(row, t.first);
            const std::uint32_t b = pixels_(row, t.second);
            for (int c = 0; c < 4; ++c) {
                target[4 * i + c] = mix((a >> (8 * c)) & 0xFF, (b >> (8 * c)) & 0xFF, t.weight);
            }
        }
    }

    void mixDown(const std::uint16_t* upper, const std::uint16_t* lower, std::uint16_t weight,
                 std::uint32_t* target) const {
        const std::size_t width = columns_.size();
        std::size_t i = 0;
#if defined(__SSE2__)
        const __m128i keep = _mm_set1_epi16(static_cast<short>(256 - weight));
        const __m128i take = _mm_set1_epi16(static_cast<short>(weight));
        const __m128i half = _mm_set1_epi16(128);
        auto twoPixels = [&](std::size_t at) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(upper + 4 * at));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lower + 4 * at));
            const __m128i sum = _mm_add_epi16(_mm_mullo_epi16(a, keep), _mm_mullo_epi16(b, take));
            return _mm_srli_epi16(_mm_add_epi16(sum, half), 8);
        };
        for (; i + 4 <= width; i += 4) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(target + i),
                             _mm_packus_epi16(twoPixels(i), twoPixels(i + 2)));
        }
#endif
        for (; i < width; ++i) {
            std::uint32_t pixel = 0;
            for (int c = 0; c < 4; ++c)
                pixel |= std::uint32_t{mix(upper[4 * i + c], lower[4 * i + c], weight)} << (8 * c);
            target[i] = pixel;
        }
    }

    const Bitmap& source_;
    const Pixels& pixels_;
    double scale_;
    ScaledArea area_;
    std::vector<Taps> columns_;
    std::vector<std::uint16_t> weights_;  // each column's weight, once per channel
    std::array<std::vector<std::uint16_t>, 2> mixed_;
    std::array<int, 2> mixedRow_{-1, -1};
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
        render(source, Bgr24Pixels{source.bytes().data() + source.bytes().size()}, scale, area, out,
               outStride);
    } else {
        render(source, IndexedPixels(source.colourTable()), scale, area, out, outStride);
    }
}

}  // namespace orlenta

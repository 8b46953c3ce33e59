#include "dialogs/ReducedCopies.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <stdexcept>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orlenta {

namespace {

// A block of 4096 x 4096 bytes of 255 still sums within 32 bits.
constexpr int kMaxFactor = 4096;

std::vector<Colour> grayRamp() {
    std::vector<Colour> table(256);
    for (int v = 0; v < 256; ++v)
        table[v] = Graufarbe(static_cast<std::uint8_t>(v));
    return table;
}

bool isGray(Colour c) {
    return redOf(c) == greenOf(c) && greenOf(c) == blueOf(c);
}

bool isGrayRow(const std::uint8_t* bgr, int width) {
    const auto count = static_cast<std::size_t>(3 * width);
    std::size_t i = 0;
    bool gray = true;
#if defined(__SSE2__)
    // Each byte against the next: within a pixel blue = green = red; the
    // third byte of each pixel meets the next pixel and does not count.
    if (count >= 49) {
        auto sameAsNext = [](int offset) {
            alignas(16) std::array<std::uint8_t, 16> mask{};
            for (int j = 0; j < 16; ++j)
                mask[j] = (offset + j) % 3 == 2 ? 0 : 0xFF;
            return _mm_load_si128(reinterpret_cast<const __m128i*>(mask.data()));
        };
        const __m128i counted[3] = {sameAsNext(0), sameAsNext(16), sameAsNext(32)};
        __m128i differs = _mm_setzero_si128();
        // The loads at i + 1 stay within the row.
        for (; i + 49 <= count; i += 48) {
            for (int k = 0; k < 3; ++k) {
                const std::uint8_t* p = bgr + i + 16 * k;
                const __m128i same =
                    _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)),
                                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1)));
                differs = _mm_or_si128(differs, _mm_andnot_si128(same, counted[k]));
            }
        }
        gray = _mm_movemask_epi8(differs) == 0;
    }
#endif
    unsigned differs = 0;
    for (; i < count; i += 3) {
        const std::uint8_t* p = bgr + i;
        differs |= static_cast<unsigned>(p[0] ^ p[2]) | static_cast<unsigned>(p[1] ^ p[2]);
    }
    return gray && differs == 0;
}

// Adds a row of bytes to the column sums, byte by byte; the first row of a
// block sets them.
template <bool First>
void addBytes(const std::uint8_t* bytes, std::size_t count, std::uint32_t* sums) {
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    auto add = [&](std::size_t at, __m128i words) {
        auto* s = reinterpret_cast<__m128i*>(sums + at);
        __m128i low = _mm_unpacklo_epi16(words, zero);
        __m128i high = _mm_unpackhi_epi16(words, zero);
        if constexpr (!First) {
            low = _mm_add_epi32(_mm_loadu_si128(s), low);
            high = _mm_add_epi32(_mm_loadu_si128(s + 1), high);
        }
        _mm_storeu_si128(s, low);
        _mm_storeu_si128(s + 1, high);
    };
    for (; i + 16 <= count; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        add(i, _mm_unpacklo_epi8(v, zero));
        add(i + 8, _mm_unpackhi_epi8(v, zero));
    }
#endif
    for (; i < count; ++i)
        sums[i] = First ? bytes[i] : sums[i] + bytes[i];
}

// A source row as the reduction reads it: Channels bytes a pixel, and
// whether every pixel of it is gray.
struct SourceRow {
    const std::uint8_t* bytes;
    bool gray;
};

// Makes the reduced copy of width x height pixels, Channels bytes a pixel in
// the rows that rowBytes(y) gives: gray as long as the rows are, else Bgr24.
// Each row is added into column sums (contiguous, 16 bytes a step), and the
// columns of a block are added when its last row is in.
template <int Channels, typename RowBytes>
Bitmap reduce(int width, int height, int factor, bool gray, RowBytes rowBytes) {
    const int outWidth = (width + factor - 1) / factor;
    const int outHeight = (height + factor - 1) / factor;
    Bitmap out = Bitmap::forOverwrite(outWidth, outHeight,
                                      gray ? PixelFormat::Indexed8 : PixelFormat::Bgr24);
    if (gray) out.setColourTable(grayRamp());
    std::vector<std::uint32_t> sums(static_cast<std::size_t>(width) * Channels);
    for (int oy = 0; oy < outHeight; ++oy) {
        const int y0 = oy * factor;
        const int rows = std::min(factor, height - y0);
        bool blockGray = true;
        for (int y = y0; y < y0 + rows; ++y) {
            const SourceRow row = rowBytes(y);
            blockGray = blockGray && row.gray;
            if (y == y0) {
                addBytes<true>(row.bytes, sums.size(), sums.data());
            } else {
                addBytes<false>(row.bytes, sums.size(), sums.data());
            }
        }
        if (gray && !blockGray) {
            // The first colour: the gray rows so far become Bgr24 ones.
            Bitmap colour = Bitmap::forOverwrite(outWidth, outHeight, PixelFormat::Bgr24);
            for (int y = 0; y < oy; ++y) {
                for (int x = 0; x < outWidth; ++x)
                    std::fill_n(colour.row(y) + 3 * x, 3, out.row(y)[x]);
            }
            out = std::move(colour);
            gray = false;
        }
        // Whole blocks hold a power of two of pixels; a shift is much cheaper
        // than the division that the blocks cut by the edges need.
        const auto whole = static_cast<std::uint32_t>(factor * rows);
        const int shift = std::has_single_bit(whole) ? std::countr_zero(whole) : -1;
        auto mean = [&](int ox, int channel) {
            const int x0 = ox * factor;
            const int x1 = std::min(x0 + factor, width);
            std::uint32_t sum = 0;
            for (int x = x0; x < x1; ++x)
                sum += sums[static_cast<std::size_t>(x) * Channels + channel];
            const auto count = static_cast<std::uint32_t>((x1 - x0) * rows);
            const std::uint32_t rounded = sum + count / 2;
            return static_cast<std::uint8_t>(count == whole && shift >= 0 ? rounded >> shift
                                                                          : rounded / count);
        };
        std::uint8_t* target = out.row(oy);
        if (gray) {
            for (int ox = 0; ox < outWidth; ++ox)
                target[ox] = mean(ox, Channels - 1);  // red, the last of blue, green, red
        } else {
            for (int ox = 0; ox < outWidth; ++ox) {
                for (int c = 0; c < 3; ++c)
                    target[3 * ox + c] = mean(ox, Channels == 3 ? c : 0);
            }
        }
    }
    return out;
}

Bitmap reduceIndexed(const Bitmap& source, int factor) {
    const std::vector<Colour>& table = source.colourTable();
    auto entry = [&table](int i) {
        return i < static_cast<int>(table.size()) ? table[i] : Colour{0};
    };
    const bool gray = std::all_of(table.begin(), table.end(), isGray);
    const int channels = gray ? 1 : 3;
    std::vector<std::uint8_t> lookup(256 * channels);
    for (int i = 0; i < 256; ++i) {
        const Colour c = entry(i);
        if (gray) {
            lookup[i] = redOf(c);
        } else {
            lookup[3 * i] = blueOf(c);
            lookup[3 * i + 1] = greenOf(c);
            lookup[3 * i + 2] = redOf(c);
        }
    }
    // Each row through the colour table into bytes of its own.
    std::vector<std::uint8_t> expanded(static_cast<std::size_t>(source.width()) * channels);
    auto expand = [&](int y) {
        const std::uint8_t* indices = source.row(y);
        for (int x = 0; x < source.width(); ++x) {
            for (int c = 0; c < channels; ++c)
                expanded[static_cast<std::size_t>(x) * channels + c] =
                    lookup[indices[x] * channels + c];
        }
        return SourceRow{expanded.data(), gray};
    };
    return gray ? reduce<1>(source.width(), source.height(), factor, true, expand)
                : reduce<3>(source.width(), source.height(), factor, false, expand);
}

}  // namespace

Bitmap reducedCopy(const Bitmap& source, int factor) {
    if (factor < 1 || factor > kMaxFactor || (factor & (factor - 1)) != 0) {
        throw std::invalid_argument("reduction factor must be a power of two up to 4096");
    }
    if (source.isEmpty()) return {};
    if (source.format() == PixelFormat::Indexed8) return reduceIndexed(source, factor);
    return reduce<3>(source.width(), source.height(), factor, true, [&source](int y) {
        return SourceRow{source.row(y), isGrayRow(source.row(y), source.width())};
    });
}

std::size_t ReducedCopies::roomFor(const Bitmap& picture) {
    const auto half = [](int side) { return static_cast<std::size_t>(side / 2 + side % 2); };
    return half(picture.width()) * half(picture.height()) *
           static_cast<std::size_t>(picture.bytesPerPixel());
}

void ReducedCopies::clear() {
    levels_ = {};
    refused_ = {};
}

std::size_t ReducedCopies::bytes() const {
    std::size_t sum = 0;
    for (const auto& copy : levels_) {
        if (copy) sum += copy->bytes().size();
    }
    return sum;
}

const Bitmap* ReducedCopies::level(const Bitmap& picture, int n) {
    if (n < 1 || n > kMaxLevel) throw std::invalid_argument("no such reduced copy");
    if (levels_[n]) return &*levels_[n];
    if (refused_[n]) return nullptr;

    int from = n - 1;
    while (from > 0 && !levels_[from])
        --from;
    const Bitmap& source = from == 0 ? picture : *levels_[from];
    Bitmap made = reducedCopy(source, 1 << (n - from));

    const std::size_t room = roomFor(picture);
    if (made.bytes().size() > room) {
        refused_[n] = true;
        return nullptr;
    }
    // The finer copies are the larger ones; the coarsest are the cheapest to keep.
    for (int i = 1; i <= kMaxLevel && bytes() + made.bytes().size() > room; ++i)
        levels_[i].reset();
    levels_[n] = std::move(made);
    return &*levels_[n];
}

}  // namespace orlenta

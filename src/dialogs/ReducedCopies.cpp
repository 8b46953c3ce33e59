#include "dialogs/ReducedCopies.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <stdexcept>
#include <vector>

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
    unsigned differs = 0;
    for (int x = 0; x < width; ++x) {
        const std::uint8_t* p = bgr + 3 * x;
        differs |= static_cast<unsigned>(p[0] ^ p[2]) | static_cast<unsigned>(p[1] ^ p[2]);
    }
    return differs == 0;
}

// Adds one source row, Channels bytes a pixel Stride bytes apart, to the sums
// of its blocks.
template <int Stride, int Channels>
void addRow(const std::uint8_t* bytes, int width, int factor, std::uint32_t* sums) {
    for (int x0 = 0; x0 < width; x0 += factor) {
        const int x1 = std::min(x0 + factor, width);
        for (int c = 0; c < Channels; ++c) {
            std::uint32_t sum = 0;
            for (int x = x0; x < x1; ++x)
                sum += bytes[x * Stride + c];
            sums[c] += sum;
        }
        sums += Channels;
    }
}

// Makes the reduced copy row by row; rowBytes(y) gives source row y as
// Stride-apart pixels of Channels bytes, or nullptr to give up.
template <int Stride, int Channels, typename RowBytes>
std::optional<Bitmap> reduce(const Bitmap& source, int factor, RowBytes rowBytes) {
    const int width = source.width();
    const int height = source.height();
    const int outWidth = (width + factor - 1) / factor;
    const int outHeight = (height + factor - 1) / factor;
    Bitmap out = Bitmap::forOverwrite(outWidth, outHeight,
                                      Channels == 1 ? PixelFormat::Indexed8 : PixelFormat::Bgr24);
    if constexpr (Channels == 1) out.setColourTable(grayRamp());
    std::vector<std::uint32_t> sums(static_cast<std::size_t>(outWidth) * Channels);
    for (int oy = 0; oy < outHeight; ++oy) {
        std::fill(sums.begin(), sums.end(), 0u);
        const int y0 = oy * factor;
        const int rows = std::min(factor, height - y0);
        for (int y = y0; y < y0 + rows; ++y) {
            const std::uint8_t* bytes = rowBytes(y);
            if (bytes == nullptr) return std::nullopt;
            addRow<Stride, Channels>(bytes, width, factor, sums.data());
        }
        // Whole blocks hold a power of two of pixels; a shift is much cheaper
        // than the division that the blocks cut by the edges need.
        std::uint8_t* target = out.row(oy);
        const auto whole = static_cast<std::uint32_t>(factor * rows);
        const int shift = std::has_single_bit(whole) ? std::countr_zero(whole) : -1;
        for (int ox = 0; ox < outWidth; ++ox) {
            const auto count =
                static_cast<std::uint32_t>(std::min(factor, width - ox * factor) * rows);
            for (int c = 0; c < Channels; ++c) {
                const std::size_t i = static_cast<std::size_t>(ox) * Channels + c;
                const std::uint32_t rounded = sums[i] + count / 2;
                target[i] = static_cast<std::uint8_t>(
                    count == whole && shift >= 0 ? rounded >> shift : rounded / count);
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
        return expanded.data();
    };
    return gray ? *reduce<1, 1>(source, factor, expand) : *reduce<3, 3>(source, factor, expand);
}

}  // namespace

Bitmap reducedCopy(const Bitmap& source, int factor) {
    if (factor < 1 || factor > kMaxFactor || (factor & (factor - 1)) != 0) {
        throw std::invalid_argument("reduction factor must be a power of two up to 4096");
    }
    if (source.isEmpty()) return {};
    if (source.format() == PixelFormat::Indexed8) return reduceIndexed(source, factor);
    // Gray until a row says otherwise; the red bytes alone then make the copy.
    std::optional<Bitmap> gray = reduce<3, 1>(source, factor, [&source](int y) {
        const std::uint8_t* row = source.row(y);
        return isGrayRow(row, source.width()) ? row + 2 : nullptr;
    });
    if (gray) return std::move(*gray);
    return *reduce<3, 3>(source, factor, [&source](int y) { return source.row(y); });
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

#include "dialogs/ReducedCopies.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "dialogs/ViewLoops.h"

namespace orlenta {

namespace {

// A block of 4096 x 4096 pixels sums within 64 bits at any depth; the sums
// of a column over 4096 rows within 32.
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

// A source row as the reduction reads it: Channels samples a pixel, and
// whether every pixel of it is gray.
template <typename T>
struct SourceRow {
    const T* samples;
    bool gray;
};

// What a reduced copy is made as.
enum class Output : std::uint8_t {
    GrayRamp,  // Indexed8 with a gray ramp while the rows are gray, else Bgr24
    Colour,    // Bgr24
    Frame,     // the gray frame's own format and white level
};

// Makes the reduced copy of width x height pixels, Channels samples of type
// T a pixel in the rows that rowOf(y) gives. Each row is added into column
// sums (contiguous, many at a time), and the columns of a block are added
// when its last row is in.
template <typename T, int Channels, typename RowOf>
Bitmap reduce(int width, int height, int factor, Output output, const Bitmap& model, RowOf rowOf) {
    const int outWidth = (width + factor - 1) / factor;
    const int outHeight = (height + factor - 1) / factor;
    const PixelFormat format = output == Output::Frame      ? model.format()
                               : output == Output::GrayRamp ? PixelFormat::Indexed8
                                                            : PixelFormat::Bgr24;
    Bitmap out = Bitmap::forOverwrite(outWidth, outHeight, format);
    if (output == Output::Frame) out.setWhiteLevel(model.whiteLevel());
    if (output == Output::GrayRamp) out.setColourTable(grayRamp());
    std::vector<std::uint32_t> sums(static_cast<std::size_t>(width) * Channels);
    std::vector<std::uint64_t> blocks(sums.size());
    for (int oy = 0; oy < outHeight; ++oy) {
        const int y0 = oy * factor;
        const int rows = std::min(factor, height - y0);
        bool blockGray = true;
        for (int y = y0; y < y0 + rows; ++y) {
            const SourceRow<T> row = rowOf(y);
            blockGray = blockGray && row.gray;
            addToSums(row.samples, sums.size(), sums.data(), y == y0);
        }
        if (output == Output::GrayRamp && !blockGray) {
            // The first colour: the gray rows so far become Bgr24 ones.
            Bitmap colour = Bitmap::forOverwrite(outWidth, outHeight, PixelFormat::Bgr24);
            for (int y = 0; y < oy; ++y) {
                for (int x = 0; x < outWidth; ++x)
                    std::fill_n(colour.row(y) + 3 * x, 3, out.row(y)[x]);
            }
            out = std::move(colour);
            output = Output::Colour;
        }
        // The columns of each block added up by halving the row of sums:
        // neighbours added pairwise, log2(factor) times, the odd last one
        // alone. No loop per block, and 64 bits for the sums of deep frames.
        int n = width;
        const auto halve = [&](const auto* from) {
            const int pairs = n / 2;
            for (int i = 0; i < pairs; ++i) {
                for (int c = 0; c < Channels; ++c) {
                    blocks[static_cast<std::size_t>(i) * Channels + c] =
                        std::uint64_t{from[static_cast<std::size_t>(2 * i) * Channels + c]} +
                        from[static_cast<std::size_t>(2 * i + 1) * Channels + c];
                }
            }
            if (n % 2 != 0) {
                for (int c = 0; c < Channels; ++c) {
                    blocks[static_cast<std::size_t>(pairs) * Channels + c] =
                        from[static_cast<std::size_t>(n - 1) * Channels + c];
                }
            }
            n = pairs + n % 2;
        };
        if (factor == 1) {
            std::copy(sums.begin(), sums.end(), blocks.begin());
        } else {
            halve(sums.data());
            for (int f = 2; f < factor; f *= 2)
                halve(blocks.data());
        }
        // Whole blocks hold a power of two of pixels; a shift is much cheaper
        // than the division that the blocks cut by the edges need.
        const auto whole = static_cast<std::uint64_t>(factor) * static_cast<std::uint64_t>(rows);
        const int shift = std::has_single_bit(whole) ? std::countr_zero(whole) : -1;
        const int wholeBlocks = shift >= 0 ? width / factor : 0;
        auto mean = [&](int ox, int channel) {
            const std::uint64_t sum = blocks[static_cast<std::size_t>(ox) * Channels + channel];
            if (ox < wholeBlocks) return static_cast<T>((sum + whole / 2) >> shift);
            const auto count =
                static_cast<std::uint64_t>(std::min(factor, width - ox * factor)) * rows;
            return static_cast<T>((sum + count / 2) / count);
        };
        if (output == Output::Colour) {
            std::uint8_t* target = out.row(oy);
            for (int ox = 0; ox < outWidth; ++ox) {
                for (int c = 0; c < 3; ++c)
                    target[3 * ox + c] = static_cast<std::uint8_t>(mean(ox, Channels == 3 ? c : 0));
            }
        } else {
            // Gray: red, the last of blue, green, red, or the one sample.
            T* target = out.samples<T>(oy);
            for (int ox = 0; ox < outWidth; ++ox)
                target[ox] = mean(ox, Channels - 1);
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
        return SourceRow<std::uint8_t>{expanded.data(), gray};
    };
    return gray ? reduce<std::uint8_t, 1>(source.width(), source.height(), factor, Output::GrayRamp,
                                          source, expand)
                : reduce<std::uint8_t, 3>(source.width(), source.height(), factor, Output::Colour,
                                          source, expand);
}

template <typename T>
Bitmap reduceFrame(const Bitmap& source, int factor) {
    return reduce<T, 1>(source.width(), source.height(), factor, Output::Frame, source,
                        [&source](int y) {
                            return SourceRow<T>{source.samples<T>(y), true};
                        });
}

}  // namespace

Bitmap reducedCopy(const Bitmap& source, int factor) {
    if (factor < 1 || factor > kMaxFactor || (factor & (factor - 1)) != 0) {
        throw std::invalid_argument("reduction factor must be a power of two up to 4096");
    }
    if (source.isEmpty()) return {};
    switch (source.format()) {
        case PixelFormat::Indexed8:
            return reduceIndexed(source, factor);
        case PixelFormat::Gray8:
            return reduceFrame<std::uint8_t>(source, factor);
        case PixelFormat::Gray16:
            return reduceFrame<std::uint16_t>(source, factor);
        case PixelFormat::Bgr24:
            break;
    }
    return reduce<std::uint8_t, 3>(
        source.width(), source.height(), factor, Output::GrayRamp, source, [&source](int y) {
            return SourceRow<std::uint8_t>{
                source.row(y), isGrayRow(source.row(y), static_cast<std::size_t>(source.width()))};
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

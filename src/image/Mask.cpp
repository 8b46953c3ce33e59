#include "image/Mask.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "image/RawPixels.h"

namespace orlenta {
namespace {

using Byte = std::uint8_t;
constexpr auto kBlockBytes = static_cast<std::size_t>(raw::kBlockBytes);

bool isMarked(const Byte* p) {
    return (p[raw::kBlue] | p[raw::kGreen] | (p[raw::kRed] ^ 0xFF)) == 0;
}

// Pixels of the block whose mark is set (0xFF at their blue byte in marks)
// become pure red; the others keep their bytes. The window of three bytes
// ending at a pixel's byte holds its blue byte and no other; marks must have
// two readable bytes before it.
void paintMarked(const Byte* marks, Byte* p) {
    const raw::Block in = raw::loadBlock(p);
    raw::Block out;
    for (std::size_t k = 0; k < kBlockBytes; ++k) {
        const Byte mark = marks[k - 2] | marks[k - 1] | marks[k];
        out[k] = static_cast<Byte>((mark & raw::kRedBytes[k]) | (~mark & in[k]));
    }
    std::memcpy(p, out.data(), out.size());
}

// 48 bytes each, not overlapping.
void orOfThree(const Byte* __restrict a, const Byte* __restrict b, const Byte* __restrict c,
               Byte* __restrict out) {
    for (std::size_t k = 0; k < kBlockBytes; ++k) {
        out[k] = a[k] | b[k] | c[k];
    }
}

// Neighbouring pixels are three bytes apart; v has three readable bytes on
// either side.
void orWithNeighbours(const Byte* __restrict v, Byte* __restrict out) {
    for (std::size_t k = 0; k < kBlockBytes; ++k) {
        out[k] = v[k - 3] | v[k] | v[k + 3];
    }
}

// Pixels of the 16 from p on with a gray value below limit become pure red.
// Reads two bytes of the next pixel: each byte picks its pixel's red byte by
// its place in the pixel.
void markDarkBlock(Byte* p, Byte limit) {
    raw::Block out;
    for (std::size_t k = 0; k < kBlockBytes; ++k) {
        const Byte red =
            static_cast<Byte>((p[k] & raw::kRedBytes[k]) | (p[k + 1] & raw::kGreenBytes[k]) |
                              (p[k + 2] & raw::kBlueBytes[k]));
        const Byte mark = red < limit ? 0xFF : 0;
        out[k] = static_cast<Byte>((mark & raw::kRedBytes[k]) | (~mark & p[k]));
    }
    std::memcpy(p, out.data(), out.size());
}

// Left, up, right, down: the order in which removal looks for an unmarked
// neighbour.
constexpr std::array<int, 4> kStepX = {-1, 0, 1, 0};
constexpr std::array<int, 4> kStepY = {0, -1, 0, 1};
constexpr std::size_t kUp = 1;

// For each set of marked neighbours (bit i for neighbour i), the first
// unmarked one, or up when all four are marked. A table rather than a chain
// of tests, as marks come in no order the branch predictor could follow.
constexpr std::array<std::uint8_t, 16> kReplacement = [] {
    std::array<std::uint8_t, 16> table{};
    for (std::size_t marked = 0; marked < table.size(); ++marked) {
        std::size_t first = kUp;
        for (std::size_t i = 4; i-- > 0;) {
            if ((marked & (std::size_t{1} << i)) == 0) first = i;
        }
        table[marked] = static_cast<std::uint8_t>(first);
    }
    return table;
}();

// Calls f(x) for every marked pixel x of row (width pixels) with
// first <= x < end, in order.
template <typename F>
void forEachMarked(const Byte* row, int width, int first, int end, F f) {
    const int blocksEnd = std::min(end, width - 1);  // the tests read into the next pixel
    int x = first;
    for (; x + raw::kBlockPixels <= blocksEnd; x += raw::kBlockPixels) {
        std::uint64_t marked = raw::byteMask(raw::pureRedPixels(raw::at(row, x)));
        for (; marked != 0; marked &= marked - 1) {
            f(x + std::countr_zero(marked) / 3);
        }
    }
    for (; x < end; ++x) {
        if (isMarked(raw::at(row, x))) f(x);
    }
}

// The marks of one mask row, 0xFF at the blue byte of each marked pixel,
// with three zero bytes before the row and zero bytes after it up to whole
// blocks and three more: they read as unmarked pixels beyond the row's ends.
class RowMarks {
  public:
    static constexpr std::size_t kLead = 3;

    explicit RowMarks(std::size_t rowBytes)
        : blocks_((rowBytes + kBlockBytes - 1) / kBlockBytes),
          bytes_(kLead + blocks_ * kBlockBytes + kLead, 0) {}

    void read(const Bitmap& mask, int y) {
        std::fill(bytes_.begin(), bytes_.end(), 0);
        any_ = false;
        const Byte* row = mask.row(y);
        int x = 0;
        for (; x + raw::kBlockPixels < mask.width(); x += raw::kBlockPixels) {
            const raw::Block marks = raw::pureRedPixels(raw::at(row, x));
            std::memcpy(at(3 * static_cast<std::size_t>(x)), marks.data(), marks.size());
            any_ = any_ || raw::anySet(marks);
        }
        for (; x < mask.width(); ++x) {
            if (!isMarked(raw::at(row, x))) continue;
            *at(3 * static_cast<std::size_t>(x)) = 0xFF;
            any_ = true;
        }
    }
    void clear() {
        std::fill(bytes_.begin(), bytes_.end(), 0);
        any_ = false;
    }

    bool any() const { return any_; }
    std::size_t blocks() const { return blocks_; }
    const Byte* at(std::size_t k) const { return bytes_.data() + kLead + k; }
    Byte* at(std::size_t k) { return bytes_.data() + kLead + k; }

  private:
    std::size_t blocks_;
    std::vector<Byte> bytes_;
    bool any_ = false;
};

}  // namespace

Bitmap buildMask(const Bitmap& reference, int comparison) {
    Bitmap mask = reference.format() == PixelFormat::Bgr24 ? reference : reference.toBgr24();
    if (comparison <= 0) return mask;
    const auto limit = static_cast<Byte>(std::min(comparison, 255));
    const bool all = comparison > 255;
    for (int y = 0; y < mask.height(); ++y) {
        Byte* row = mask.row(y);
        int x = 0;
        for (; x + raw::kBlockPixels < mask.width(); x += raw::kBlockPixels) {
            if (all) {
                std::memcpy(raw::at(row, x), raw::kRedBytes.data(), kBlockBytes);
            } else {
                markDarkBlock(raw::at(row, x), limit);
            }
        }
        for (; x < mask.width(); ++x) {
            Byte* p = raw::at(row, x);
            if (all || p[raw::kRed] < limit) raw::store(p, kMaskColour);
        }
    }
    return mask;
}

// The four passes (up, down, left, right) each walk away from the side they
// mark, so together they add one 3 x 3 dilation of the marks as they were
// before. One pass over the rows does the same, from the original marks of
// the rows above, at and below the row being written.
void growMask(Bitmap& mask) {
    if (mask.format() != PixelFormat::Bgr24) mask = mask.toBgr24();
    if (mask.isEmpty()) return;
    const int h = mask.height();
    RowMarks above(mask.stride()), current(mask.stride()), below(mask.stride());
    RowMarks vertical(mask.stride()), grown(mask.stride());
    current.read(mask, 0);
    for (int y = 0; y < h; ++y) {
        if (y + 1 < h) {
            below.read(mask, y + 1);
        } else {
            below.clear();
        }
        if (above.any() || current.any() || below.any()) {
            const std::size_t n = current.blocks() * kBlockBytes;
            for (std::size_t i = 0; i < n; i += kBlockBytes) {
                orOfThree(above.at(i), current.at(i), below.at(i), vertical.at(i));
            }
            for (std::size_t i = 0; i < n; i += kBlockBytes) {
                orWithNeighbours(vertical.at(i), grown.at(i));
            }
            Byte* row = mask.row(y);
            int x = 0;
            for (; x + raw::kBlockPixels <= mask.width(); x += raw::kBlockPixels) {
                paintMarked(grown.at(3 * static_cast<std::size_t>(x)), raw::at(row, x));
            }
            for (; x < mask.width(); ++x) {
                if (*grown.at(3 * static_cast<std::size_t>(x))) {
                    raw::store(raw::at(row, x), kMaskColour);
                }
            }
        }
        std::swap(above, current);
        std::swap(current, below);
    }
}

Repaired removeMask(Bitmap image, const Bitmap& mask) {
    if (image.format() != PixelFormat::Bgr24) image = image.toBgr24();
    if (mask.format() != PixelFormat::Bgr24) return removeMask(std::move(image), mask.toBgr24());

    Repaired result{std::move(image), 0};
    Bitmap& target = result.image;
    const auto marked = [&mask](int x, int y) -> std::size_t {
        return mask.contains(x, y) && isMarked(raw::at(mask.row(y), x)) ? 1 : 0;
    };
    // Positions outside the mask are unmarked, so only the common area is visited.
    const int rows = std::min(target.height(), mask.height());
    const int columns = std::min(target.width(), mask.width());
    for (int y = 1; y < rows; ++y) {
        Byte* row = target.row(y);
        forEachMarked(mask.row(y), mask.width(), 1, columns, [&](int x) {
            ++result.count;
            std::size_t neighbours = 0;
            for (std::size_t i = 0; i < 4; ++i) {
                neighbours |= marked(x + kStepX[i], y + kStepY[i]) << i;
            }
            const std::size_t step = kReplacement[neighbours];
            const int sourceX = x + kStepX[step];
            const int sourceY = y + kStepY[step];
            const Colour colour = target.contains(sourceX, sourceY)
                                      ? raw::colourOf(raw::at(target.row(sourceY), sourceX))
                                      : resolveColour(kOutsideColour);
            raw::store(raw::at(row, x), colour);
        });
    }
    return result;
}

}  // namespace orlenta

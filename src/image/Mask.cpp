#include "image/Mask.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "image/RawPixels.h"

namespace orlenta {
namespace {

bool isMarked(const std::uint8_t* p) {
    return p[raw::kRed] == 0xFF && p[raw::kGreen] == 0 && p[raw::kBlue] == 0;
}

void markRow(const std::uint8_t* row, int width, std::vector<std::uint8_t>& marks) {
    for (int x = 0; x < width; ++x)
        marks[static_cast<std::size_t>(x)] = isMarked(raw::at(row, x));
}

struct Position {
    int x;
    int y;
};

// The first unmarked of left, up, right, down; up when all four are marked.
template <typename Marked>
Position replacementSource(const Marked& marked, int x, int y) {
    if (!marked(x - 1, y)) return {x - 1, y};
    if (!marked(x, y - 1)) return {x, y - 1};
    if (!marked(x + 1, y)) return {x + 1, y};
    if (!marked(x, y + 1)) return {x, y + 1};
    return {x, y - 1};
}

}  // namespace

Bitmap buildMask(const Bitmap& reference, int comparison) {
    Bitmap mask = reference.format() == PixelFormat::Bgr24 ? reference : reference.toBgr24();
    if (comparison <= 0) return mask;
    const int limit = std::min(comparison, 256);
    for (int y = 0; y < mask.height(); ++y) {
        std::uint8_t* row = mask.row(y);
        for (int x = 0; x < mask.width(); ++x) {
            std::uint8_t* p = raw::at(row, x);
            if (p[raw::kRed] < limit) raw::store(p, kMaskColour);
        }
    }
    return mask;
}

// Four passes (up, down, left, right), each walking away from the side it
// marks, add up to one 3 x 3 dilation of the marks as they were before; so a
// single pass over the rows does it, keeping the original marks of the rows
// above, at and below the one being written.
void growMask(Bitmap& mask) {
    if (mask.format() != PixelFormat::Bgr24) mask = mask.toBgr24();
    if (mask.isEmpty()) return;
    const int w = mask.width();
    const int h = mask.height();
    const auto width = static_cast<std::size_t>(w);
    std::vector<std::uint8_t> above(width, 0);
    std::vector<std::uint8_t> current(width);
    std::vector<std::uint8_t> below(width, 0);
    std::vector<std::uint8_t> column(width + 2, 0);  // vertical dilation, padded
    markRow(mask.row(0), w, current);
    for (int y = 0; y < h; ++y) {
        if (y + 1 < h) {
            markRow(mask.row(y + 1), w, below);
        } else {
            std::fill(below.begin(), below.end(), 0);
        }
        for (std::size_t x = 0; x < width; ++x)
            column[x + 1] = above[x] | current[x] | below[x];
        std::uint8_t* row = mask.row(y);
        for (int x = 0; x < w; ++x) {
            const auto i = static_cast<std::size_t>(x);
            if (column[i] | column[i + 1] | column[i + 2]) raw::store(raw::at(row, x), kMaskColour);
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
    const auto marked = [&mask](int x, int y) {
        return mask.contains(x, y) && isMarked(raw::at(mask.row(y), x));
    };
    // Positions outside the mask are unmarked, so only the common area is visited.
    const int rows = std::min(target.height(), mask.height());
    const int columns = std::min(target.width(), mask.width());
    for (int y = 1; y < rows; ++y) {
        const std::uint8_t* maskRow = mask.row(y);
        std::uint8_t* row = target.row(y);
        for (int x = 1; x < columns; ++x) {
            if (!isMarked(raw::at(maskRow, x))) continue;
            ++result.count;
            const Position source = replacementSource(marked, x, y);
            std::uint8_t* p = raw::at(row, x);
            if (target.contains(source.x, source.y)) {
                std::copy_n(raw::at(target.row(source.y), source.x), 3, p);
            } else {
                raw::store(p, resolveColour(kOutsideColour));
            }
        }
    }
    return result;
}

}  // namespace orlenta

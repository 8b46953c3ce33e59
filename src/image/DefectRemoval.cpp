#include "image/DefectRemoval.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "image/FramePixels.h"

namespace orlenta {

namespace {

// For each position along a line of n: the nearest unlisted position before
// and after it, -1 where there is none.
struct Neighbours {
    std::vector<int> before;
    std::vector<int> after;
};

// Two sweeps, one from each end. Each position is recorded before last is updated, so it never
// names itself. With 2 and 3 listed out of 6, before[3] is 1 and after[2] is 4.
Neighbours unlistedNeighbours(const std::vector<bool>& listed) {
    const int n = static_cast<int>(listed.size());
    Neighbours result{std::vector<int>(listed.size()), std::vector<int>(listed.size())};
    int last = -1;
    for (int i = 0; i < n; ++i) {
        result.before[i] = last;
        if (!listed[i]) last = i;
    }
    last = -1;
    for (int i = n - 1; i >= 0; --i) {
        result.after[i] = last;
        if (!listed[i]) last = i;
    }
    return result;
}

std::vector<bool> listedLines(const std::vector<int>& lines, int count) {
    std::vector<bool> listed(static_cast<std::size_t>(count), false);
    for (const int line : lines) {
        if (line >= 0 && line < count) listed[line] = true;
    }
    return listed;
}

// The value at position at between the pixels a (at position l) and b (at
// r), l < at < r, channel by channel; either may be missing (null), not
// both. Distances across a whole row of a deep frame need 64 bits.
template <typename T, int C>
void interpolate(T* out, const T* a, int l, const T* b, int r, int at) {
    for (int c = 0; c < C; ++c) {
        if (a == nullptr) {
            out[c] = b[c];
        } else if (b == nullptr) {
            out[c] = a[c];
        } else {
            const std::int64_t d = r - l;
            out[c] = static_cast<T>(
                (a[c] * std::int64_t{r - at} + b[c] * std::int64_t{at - l} + d / 2) / d);
        }
    }
}

template <typename P>
Repaired removeFrom(Bitmap image, const DefectList& defects, P) {
    using T = typename P::Sample;
    constexpr int C = P::kChannels;
    const int width = image.width();
    const int height = image.height();
    const std::vector<bool> listedRow = listedLines(defects.rows, height);
    const std::vector<bool> listedColumn = listedLines(defects.columns, width);
    int count = 0;
    const auto at = [](int x) { return static_cast<std::size_t>(C) * static_cast<std::size_t>(x); };

    // The listed columns that have an unlisted one beside them, rebuilt row
    // by row: each row reads only its own unlisted pixels, and the frame is
    // walked in the order of its memory.
    const Neighbours columns = unlistedNeighbours(listedColumn);
    std::vector<int> rebuiltColumns;
    for (int x = 0; x < width; ++x) {
        if (listedColumn[x] && (columns.before[x] >= 0 || columns.after[x] >= 0))
            rebuiltColumns.push_back(x);
    }
    if (!rebuiltColumns.empty()) {
        for (int y = 0; y < height; ++y) {
            if (listedRow[y]) continue;
            T* row = P::row(image, y);
            for (const int x : rebuiltColumns) {
                const int l = columns.before[x];
                const int r = columns.after[x];
                interpolate<T, C>(row + at(x), l < 0 ? nullptr : row + at(l), l,
                                  r < 0 ? nullptr : row + at(r), r, x);
            }
            count += static_cast<int>(rebuiltColumns.size());
        }
    }

    const Neighbours rows = unlistedNeighbours(listedRow);
    for (int y = 0; y < height; ++y) {
        const int above = rows.before[y];
        const int below = rows.after[y];
        if (!listedRow[y] || (above < 0 && below < 0)) continue;
        T* row = P::row(image, y);
        const T* a = above < 0 ? nullptr : P::row(image, above);
        const T* b = below < 0 ? nullptr : P::row(image, below);
        for (int x = 0; x < width; ++x) {
            interpolate<T, C>(row + at(x), a == nullptr ? nullptr : a + at(x), above,
                              b == nullptr ? nullptr : b + at(x), below, y);
        }
        count += width;
    }

    if (defects.pixels.empty()) return {std::move(image), count};
    // One bit per pixel; the lists are small, the images not.
    std::vector<bool> listedPixel(
        static_cast<std::size_t>(width) * static_cast<std::size_t>(height), false);
    const auto index = [width](int x, int y) {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
               static_cast<std::size_t>(x);
    };
    for (const PixelPosition& p : defects.pixels) {
        if (image.contains(p.x, p.y)) listedPixel[index(p.x, p.y)] = true;
    }
    const auto unlisted = [&](int x, int y) {
        return image.contains(x, y) && !listedRow[y] && !listedColumn[x] &&
               !listedPixel[index(x, y)];
    };
    // Row by row, so that the rows around one pixel and their marks are
    // still at hand for the next.
    std::vector<PixelPosition> pixels = defects.pixels;
    std::sort(pixels.begin(), pixels.end(), [](const PixelPosition& a, const PixelPosition& b) {
        return a.y != b.y ? a.y < b.y : a.x < b.x;
    });
    pixels.erase(std::unique(pixels.begin(), pixels.end()), pixels.end());
    // Scattered pixels each wait on the memory of their square; the squares of
    // the pixels a few places on are fetched meanwhile.
    constexpr std::size_t kAhead = 8;
    const auto fetch = [&](const PixelPosition& p) {
        if (!image.contains(p.x, p.y)) return;
        for (int y = std::max(0, p.y - 1); y <= std::min(height - 1, p.y + 1); ++y)
            __builtin_prefetch(P::row(std::as_const(image), y) + at(p.x));
    };
    for (std::size_t k = 0; k < pixels.size(); ++k) {
        if (k + kAhead < pixels.size()) fetch(pixels[k + kAhead]);
        const PixelPosition& p = pixels[k];
        if (!image.contains(p.x, p.y) || listedRow[p.y] || listedColumn[p.x]) continue;
        // Unlisted pixels never change here, so the order of the pixels does not matter.
        std::int64_t sums[C] = {};
        int n = 0;
        for (int radius = 1; radius <= kDefectSearchRadius && n == 0; ++radius) {
            for (int y = p.y - radius; y <= p.y + radius; ++y) {
                const bool edgeRow = y == p.y - radius || y == p.y + radius;
                const int step = edgeRow ? 1 : 2 * radius;
                for (int x = p.x - radius; x <= p.x + radius; x += step) {
                    if (!unlisted(x, y)) continue;
                    const T* source = P::row(std::as_const(image), y) + at(x);
                    for (int c = 0; c < C; ++c)
                        sums[c] += source[c];
                    ++n;
                }
            }
        }
        if (n == 0) continue;
        T* out = P::row(image, p.y) + at(p.x);
        for (int c = 0; c < C; ++c)
            out[c] = static_cast<T>((sums[c] + n / 2) / n);
        ++count;
    }
    return {std::move(image), count};
}

}  // namespace

Repaired removeDefects(Bitmap image, const DefectList& defects) {
    if (image.format() == PixelFormat::Indexed8) image = image.toBgr24();
    return withPixels(image,
                      [&](auto pixels) { return removeFrom(std::move(image), defects, pixels); });
}

}  // namespace orlenta

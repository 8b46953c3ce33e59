#include "image/Rotation.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace orlenta {

namespace {

// Pixels per tile side. A tile's source rows are first copied into a small
// buffer: read straight from the image, rows whose distance is a multiple of
// 4096 bytes (8192 pixels wide) would all compete for the same cache sets.
constexpr int kTile = 16;

template <int BytesPerPixel>
void rotateTiles(const Bitmap& source, Bitmap& result) {
    constexpr std::size_t kTileRow = static_cast<std::size_t>(kTile) * BytesPerPixel;
    const int width = source.width();
    const int height = source.height();
    // One spare pixel, so that every read below may take four bytes.
    std::array<std::uint8_t, kTileRow * kTile + 4> tile{};
    for (int y0 = 0; y0 < height; y0 += kTile) {
        const int rows = std::min(height - y0, kTile);
        // Source row y goes to result column height - 1 - y: the tile's
        // bottom row lands first in each result row.
        const std::size_t firstColumn = static_cast<std::size_t>(height - y0 - rows);
        for (int x0 = 0; x0 < width; x0 += kTile) {
            const int columns = std::min(width - x0, kTile);
            for (int r = 0; r < rows; ++r) {
                std::memcpy(tile.data() + r * kTileRow,
                            source.row(y0 + r) + static_cast<std::size_t>(x0) * BytesPerPixel,
                            static_cast<std::size_t>(columns) * BytesPerPixel);
            }
            for (int c = 0; c < columns; ++c) {
                std::uint8_t* out = result.row(x0 + c) + firstColumn * BytesPerPixel;
                const std::uint8_t* in = tile.data() + (rows - 1) * kTileRow +
                                         static_cast<std::size_t>(c) * BytesPerPixel;
                if constexpr (BytesPerPixel == 3) {
                    // Four bytes at a time; the fourth is overwritten by the
                    // next pixel, and the last pixel takes only its three.
                    for (int k = 0; k + 1 < rows; ++k, in -= kTileRow, out += 3) {
                        std::memcpy(out, in, 4);
                    }
                    std::memcpy(out, in, 3);
                } else {
                    for (int k = 0; k < rows; ++k, in -= kTileRow, ++out) {
                        *out = *in;
                    }
                }
            }
        }
    }
}

}  // namespace

Bitmap rotateClockwise(const Bitmap& image) {
    Bitmap result(image.height(), image.width(), image.format());
    if (image.format() == PixelFormat::Indexed8) {
        result.setColourTable(image.colourTable());
        rotateTiles<1>(image, result);
    } else {
        rotateTiles<3>(image, result);
    }
    return result;
}

}  // namespace orlenta

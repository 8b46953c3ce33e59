#include "image/Rotation.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace orlenta {

namespace {

// Tiles small enough that the source rows and result rows of one tile stay in cache.
constexpr int kTile = 32;

template <int BytesPerPixel>
void rotateTiles(const Bitmap& source, Bitmap& result) {
    const int width = source.width();
    const int height = source.height();
    for (int y0 = 0; y0 < height; y0 += kTile) {
        const int y1 = std::min(height, y0 + kTile);
        for (int x0 = 0; x0 < width; x0 += kTile) {
            const int x1 = std::min(width, x0 + kTile);
            for (int x = x0; x < x1; ++x) {
                // Result row x holds source column x, read from the bottom up.
                std::uint8_t* out = result.row(x);
                for (int y = y0; y < y1; ++y) {
                    const std::uint8_t* in =
                        source.row(y) + static_cast<std::size_t>(x) * BytesPerPixel;
                    std::memcpy(out + static_cast<std::size_t>(height - 1 - y) * BytesPerPixel, in,
                                BytesPerPixel);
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

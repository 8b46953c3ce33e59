#pragma once

// The rows of a PNG as they go into compression, filtered with Sub: each row
// starts with the filter byte, then every pixel's red, green and blue less
// those of the pixel to its left (modulo 256; the first pixel as it is).

#include <cstddef>
#include <cstdint>

#include "image/Bitmap.h"

namespace orlenta::codec {

// The filter byte and three bytes per pixel.
constexpr std::size_t subFilteredRowSize(int width) {
    return 1 + 3 * static_cast<std::size_t>(width);
}

// Writes every row of a Bgr24 bitmap to out, height * subFilteredRowSize(width) bytes.
void filterRowsSub(const Bitmap& bgr, std::uint8_t* out) noexcept;

}  // namespace orlenta::codec

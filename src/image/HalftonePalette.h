#pragma once

// Our fixed 256-colour table for turning a 24-bit image into an 8-bit one.
//
//   entries 0..215     the 6x6x6 cube of levels 0, 51, ..., 255, at index
//                      36 * red level + 6 * green level + blue level;
//   entries 216..255   the 40 grays round(17 * k / 3), k = 0..45, that are
//                      not cube levels, increasing (6, 11, 17, 23, 28, 34, ...).
//
// The 46 grays (cube grays included) step evenly over 0..255, so low gray
// levels such as 6, 11, 17, 23 and 28 appear as exact gray entries.
// A colour takes the entry with the smallest squared RGB distance, the lowest
// index on ties: exactly nearestIndex(halftoneTable(), colour).

#include <cstdint>
#include <vector>

#include "image/Bitmap.h"

namespace orlenta {

const std::vector<Colour>& halftoneTable();

// Index of the entry nearest to the colour, by the rule above.
std::uint8_t halftoneIndex(Colour c) noexcept;

// An Indexed8 copy of the image with the halftone table, each pixel taking
// its nearest entry; a gray frame's pixel takes that of its 8-bit reduction
// round(v * 255 / W).
Bitmap toHalftone(const Bitmap& image);

}  // namespace orlenta

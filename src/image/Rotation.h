#pragma once

// Rotation by 90 degrees clockwise: the pixel at (x, y) of a W x H image moves
// to (H - 1 - y, x) of the H x W result with all it holds: its full colour, a
// gray frame's sample (format and white level kept), or in an Indexed8 image
// its index (the colour table kept).

#include "image/Bitmap.h"

namespace orlenta {

Bitmap rotateClockwise(const Bitmap& image);

// The way back: the pixel at (x, y) of a W x H image moves to (y, W - 1 - x)
// of the H x W result.
Bitmap rotateCounterclockwise(const Bitmap& image);

}  // namespace orlenta

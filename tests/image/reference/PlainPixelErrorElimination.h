#pragma once

// Pixel error elimination written pixel by pixel through the pixel rules, the
// yardstick for the fast version. Not fast: the radius mean walks its square.

#include "image/PixelErrorElimination.h"

namespace orlenta::plain {

Repaired eliminatePixelErrors(const Bitmap& image, const PixelErrorParams& params);

}  // namespace orlenta::plain

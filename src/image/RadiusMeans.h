#pragma once

// The radius means of pixel error elimination: for every flagged pixel, the
// mean over the unflagged positions of the (2 radius + 1)-square around it,
// positions outside the image counting as unflagged white.

#include <functional>

#include "image/Bitmap.h"
#include "image/PixelErrorFlags.h"

namespace orlenta::pixel_errors {

// Calls flagRow(y) for y = 0, 1, ... (it must set the flags of row y and
// return their number) and writes the gray colour of each flagged pixel's
// mean into out as soon as the rows of its square are flagged, while they are
// still in the cache. radius > 0. The work is bounded by a multiple of the
// pixel count whatever the radius, and the means are exact for every radius.
void writeRadiusMeans(const Bitmap& image, FlagBits& flags, int radius, Bitmap& out,
                      const std::function<int(int y)>& flagRow);

}  // namespace orlenta::pixel_errors

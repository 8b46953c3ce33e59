#pragma once

// The radius means of pixel error elimination: for every flagged pixel, the
// mean over the unflagged positions of the (2 radius + 1)-square around it,
// positions outside the image counting as unflagged white.

#include "image/Bitmap.h"
#include "image/PixelErrorFlags.h"

namespace orlenta::pixel_errors {

// Flags the rows of image with detector, row after row, and writes the gray
// colour of each flagged pixel's mean into out (which detection fills with
// the image's rows) as soon as the rows of its square are flagged, while they
// are still in the cache. Returns the number of flags. radius > 0. The work
// is bounded by a multiple of the pixel count whatever the radius, and the
// means are exact for every radius.
int writeRadiusMeans(const Bitmap& image, Detector& detector, FlagBits& flags, int radius,
                     Bitmap& out);

}  // namespace orlenta::pixel_errors

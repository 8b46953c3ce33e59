#pragma once

// The radius means of pixel error elimination: for every flagged pixel, the
// mean over the unflagged positions of the (2 radius + 1)-square around it,
// positions outside the frame counting as unflagged white (the white level).

#include "image/Bitmap.h"
#include "image/FramePixels.h"
#include "image/PixelErrorFlags.h"

namespace orlenta::pixel_errors {

// How many rows' grays the rows given to writeRadiusMeans must keep.
int radiusRowsKept(int radius, int height);

// Takes every row of rows (whose frame is frame) into out, and writes the
// mean of each flagged pixel as soon as the rows of its square are flagged,
// while they are still in the cache. Returns the number of flags. radius > 0.
// Column sums over a band of rows that slides down the frame make the work a
// few operations per pixel and per flag whatever the radius; the means are
// exact for every radius.
template <typename P>
int writeRadiusMeans(FlaggedRows<P>& rows, const Bitmap& frame, int radius, Bitmap& out);

extern template int writeRadiusMeans(FlaggedRows<Gray8Pixels>&, const Bitmap&, int, Bitmap&);
extern template int writeRadiusMeans(FlaggedRows<Gray16Pixels>&, const Bitmap&, int, Bitmap&);
extern template int writeRadiusMeans(FlaggedRows<ColourPixels>&, const Bitmap&, int, Bitmap&);

}  // namespace orlenta::pixel_errors

#pragma once

// Slow, plain versions of the repair operations, written step by step through
// the pixel rules (gray, pixel, setPixel, Graufarbe; setGray for gray frames)
// with long double products (line errors: exact 128-bit ones, as 16-bit
// differences need). The fast operations must give the same bitmaps and counts.

#include <limits>

#include "image/LineErrorElimination.h"
#include "image/Operation.h"
#include "image/PaletteColouring.h"
#include "image/RowFilling.h"

namespace orlenta::reference {

// The weights below are quotients rounded through 80-bit extended precision;
// only such a long double reproduces them.
inline constexpr bool kHasExtendedPrecision = std::numeric_limits<long double>::digits == 64;

Repaired eliminateLineErrors(Bitmap image, const LineErrorParams& settings);
Repaired fillRows(Bitmap image, const RowFillingParams& settings);
// Gray frames of any white level too.
Bitmap stretchBrightness(Bitmap image);
Bitmap colourBelowThreshold(const Bitmap& picture, int grenzwert, const BlueSource& nextBlue);
// Bgr24 only: setPixel into an Indexed8 bitmap would pick nearest entries.
Bitmap rotateClockwise(const Bitmap& image);

}  // namespace orlenta::reference

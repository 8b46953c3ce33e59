#pragma once

// The mask of dark areas and its removal. A mask pixel is marked when its full
// colour is pure red kMaskColour; any other colour, and every position outside
// the mask bitmap, is unmarked. The mask may have another size than the image.
//
// buildMask: a 24-bit copy of the reference in which every pixel whose gray
//   value is below comparison becomes pure red. comparison <= 0 marks nothing,
//   one above 255 everything; pure red pixels of the reference are marked anyway.
// growMask: every pixel in the 3 x 3 square around a marked pixel becomes marked
//   (inside the bitmap, so border marks grow inward only); the other pixels keep
//   their colours.
// removeMask: in place on the image, rows 1..height-1 and within them columns
//   1..width-1 of the image, in that order; the first row and column never
//   change. A pixel whose mask position is marked takes the full colour of the
//   image at the first position with an unmarked mask pixel among left, up,
//   right, down; when all four are marked, at up, which this pass may already
//   have replaced, so values are carried down through an area. A chosen
//   position outside the image gives black (the outside read written back).
//   count: the marked positions visited.

#include "image/Bitmap.h"
#include "image/Operation.h"

namespace orlenta {

inline constexpr Colour kMaskColour = 0x0000FFu;

Bitmap buildMask(const Bitmap& reference, int comparison);

// One press of "1 Pixel"; an empty bitmap stays empty. A bitmap of another
// pixel format is first set to 24 bits.
void growMask(Bitmap& mask);

// Pass the working image by value (std::move it in) and take the result back;
// a bitmap of another pixel format is first set to 24 bits.
Repaired removeMask(Bitmap image, const Bitmap& mask);

}  // namespace orlenta

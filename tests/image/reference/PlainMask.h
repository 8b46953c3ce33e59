#pragma once

// Mask building, growing and removal written pixel by pixel through the pixel
// rules, pass by pass; the yardstick for the fast versions.

#include "image/Mask.h"

namespace orlenta::plain {

Bitmap buildMask(const Bitmap& reference, int comparison);
void growMask(Bitmap& mask);
Repaired removeMask(Bitmap image, const Bitmap& mask);

}  // namespace orlenta::plain

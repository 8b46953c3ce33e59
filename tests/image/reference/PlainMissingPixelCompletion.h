#pragma once

// Missing pixel completion written pixel by pixel through the pixel rules, in
// place and in the same order of reads and writes; the yardstick for the fast version.

#include "image/MissingPixelCompletion.h"

namespace orlenta::plain {

Repaired completeMissingPixels(Bitmap image, const MissingPixelParams& params);

}  // namespace orlenta::plain

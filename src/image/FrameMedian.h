#pragma once

// Calibration frames of one kind combined pixel by pixel, so that an event
// in one frame only (a cosmic-ray hit in one dark) leaves no trace.
//
// Each pixel of the result is the lower median of the frames' gray values
// there (Bitmap::gray: a gray frame's sample, else the red byte): the value
// at index (n - 1) div 2 of the n values sorted, as defect detection takes
// its medians. The result is a gray frame of the frames' white level W,
// Gray16 for W > 255, else Gray8; a single frame comes back as it is.

#include <span>

#include "image/Bitmap.h"

namespace orlenta {

// Throws std::invalid_argument for no frames, or frames of different sizes
// or white levels.
Bitmap medianFrame(std::span<const Bitmap> frames);

}  // namespace orlenta

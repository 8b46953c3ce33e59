#pragma once

// Brightness stretch: the gray range smallest..largest of the image is spread
// over 0..255.
//
// s = 256 / (largest - smallest) as an extended quotient stored in a double;
// every pixel becomes the gray colour of min(255, Trunc((g - smallest) * s))
// (ExactProduct.h). With 256 rather than 255 the largest value is limited to
// 255 and the values between come out as floor(256 * (g - smallest) / range).
// A uniform image raises UserError("Gleitkommadivision durch Null") before
// any pixel changes; an image without pixels comes back unchanged.
// An Indexed8 image is made 24-bit first.

#include "image/Bitmap.h"

namespace orlenta {

inline constexpr const char* kDivisionByZeroText = "Gleitkommadivision durch Null";

Bitmap stretchBrightness(Bitmap image);

}  // namespace orlenta

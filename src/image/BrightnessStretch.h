#pragma once

// Brightness stretch: the gray range smallest..largest of the frame is spread
// over 0..W, W its white level (255 but for gray frames of other depths).
//
// s = (W + 1) / (largest - smallest) as an extended quotient stored in a
// double; every pixel becomes the gray min(W, Trunc((g - smallest) * s))
// (ExactProduct.h). With W + 1 rather than W the largest value is limited to
// W and the values between come out as floor((W + 1) (g - smallest) / range).
// Gray8 and Gray16 frames stay what they are, W kept; a Bgr24 image is read
// by its red bytes and every pixel becomes a gray colour. An Indexed8 image
// is made 24-bit first.
// A uniform frame raises UserError("Gleitkommadivision durch Null") before
// any pixel changes; a frame without pixels comes back unchanged.

#include "image/Bitmap.h"

namespace orlenta {

inline constexpr const char* kDivisionByZeroText = "Gleitkommadivision durch Null";

Bitmap stretchBrightness(Bitmap image);

}  // namespace orlenta

#pragma once

// Whether two pictures show the same: their 24-bit pixels, whichever way each
// holds them (a gray frame, a palette, 24-bit colour).

#include "image/Bitmap.h"

namespace orlenta::testing {

inline bool samePixels(const Bitmap& a, const Bitmap& b) {
    return a.toBgr24() == b.toBgr24();
}

}  // namespace orlenta::testing

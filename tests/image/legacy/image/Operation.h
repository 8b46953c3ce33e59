#pragma once

// What every repair operation returns: the changed image and how many pixels
// (or rows) it changed; the caller turns the count into the status text.

#include "image/Bitmap.h"

namespace orlenta {

struct Repaired {
    Bitmap image;
    int count = 0;
};

}  // namespace orlenta

#pragma once

// Between colour bitmaps and gray frames. A gray picture is worked on as one
// sample a pixel; it becomes colour only when an operation writes colour.

#include "image/Bitmap.h"

namespace orlenta {

// Whether every colour the bitmap can show is a gray: a gray frame; an
// Indexed8 bitmap whose used entries are grays; a Bgr24 bitmap whose pixels
// all have red = green = blue.
bool holdsOnlyGrays(const Bitmap& bitmap);

// The picture as a gray frame where holdsOnlyGrays says so (an Indexed8
// bitmap through its colour table, a Bgr24 one from its red bytes), with
// white level 255; gray frames and colour pictures come back unchanged.
// An Indexed8 bitmap whose table is the identity gray shares its pixels.
Bitmap asGrayFrame(Bitmap bitmap);

// What an operation works on: a gray frame where the picture holds only
// grays (asGrayFrame), else the picture with 24 bits per pixel.
Bitmap asWorkingFrame(Bitmap picture);

// A gray frame's 8-bit reduction: Gray8 of white level 255, each sample
// round(v * 255 / whiteLevel). A frame of white level 255 shares its pixels
// when it is Gray8; every other bitmap comes back unchanged.
Bitmap reducedToEightBits(Bitmap frame);

}  // namespace orlenta

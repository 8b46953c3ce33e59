#pragma once

// Line error elimination: runs of blank rows are rebuilt by vertical
// interpolation between the rows around them. W is the frame's white level
// (255 for a colour frame).
//
// Extreme pixel: gray g < abweichung or g > W - abweichung (both strict).
// Blank row: scanning x = 0 .. width inclusive (x = width is past the right
//   edge and reads gray W), more than maxpixels consecutive extreme pixels.
//   maxpixels < 0 makes every row blank; abweichung <= 0 makes none blank.
// Rows are tested top to bottom on their original values. A run of blank rows
//   first..last followed by a row that is not blank is rewritten row by row:
//   w = (c - first + 1) / n with n = last - first + 1 (ExactProduct.h), and
//   row c becomes gray a + Trunc((b - a) * w), a from row first - 1 (W above
//   the image), b from row last + 1. With preview on, pure red 0x0000FF; a
//   gray frame then comes back as 24 bits (PreviewMarks).
// A run reaching the bottom row stays as it is.
// count: the rewritten rows (also for an image without columns).
// An Indexed8 image is made 24-bit first.

#include "image/Operation.h"

namespace orlenta {

struct LineErrorParams {
    int maxpixels = 800;  // longer runs of extreme pixels make a row blank
    int abweichung = 10;  // deviation from black or white still counted as extreme
    bool preview = false;

    friend bool operator==(const LineErrorParams&, const LineErrorParams&) = default;
};

Repaired eliminateLineErrors(Bitmap image, const LineErrorParams& params);

}  // namespace orlenta

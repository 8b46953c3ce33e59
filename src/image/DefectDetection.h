#pragma once

// Defect detection from calibration frames: the hot pixels of a dark frame,
// the dead pixels of a bright frame, and the rows and columns of either that
// are defective as a whole.
//
// Each frame is read as gray values: a gray frame's samples, of its own
// depth, else the red bytes. "Median" below is the lower median: the
// value at index (n - 1) div 2 of the n values sorted; m(x, y) is the median
// of a pixel's neighbours in the 3 x 3 square around it that lie inside the
// frame and, once rows and columns are found, outside defective ones.
// Threshold t: schwelle (in the frame's scale) when given, else
//   max(round(16 W / 255), 8 noise), W the frame's white level (16 for
//   8-bit frames), noise being the median over every pixel of |gray - m| (no
//   line excluded yet); a frame of one pixel has noise 0.
// Rows: the median gray of each row; a row is defective when that differs by
//   more than t from the median of the row medians of the six rows nearest
//   to it: y - 3 .. y + 3 besides y, the window moved inwards at the edges
//   (fewer in frames of fewer rows). Columns alike. Rows are judged only in frames
//   at least 3 pixels wide, columns only in frames at least 3 pixels high,
//   so that one bad pixel never makes its line defective.
// Pixels outside every defective row and column: in the dark frame those with
//   gray - m > t (hot), in the bright frame those with m - gray > t (dead); a
//   pixel without neighbours is never defective.
// The result: pixels sorted by row, then column, outside the rows and columns
// found in either frame; rows and columns ascending, each once.

#include <optional>

#include "image/Bitmap.h"
#include "image/DefectRemoval.h"

namespace orlenta {

struct DefectSearch {
    Bitmap dark;
    std::optional<Bitmap> bright;
    std::optional<int> schwelle;  // none: from the noise of each frame
};

inline constexpr int kSmallestAutomaticThreshold = 16;

inline constexpr const char* kFrameSizesDifferText =
    "Dunkelbild und Hellbild haben unterschiedliche Abmessungen";

// Throws UserError when the bright frame's size differs from the dark one's.
DefectList findDefects(const DefectSearch& search);

}  // namespace orlenta

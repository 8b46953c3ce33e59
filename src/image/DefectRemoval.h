#pragma once

// Defect removal: the pixels, rows and columns of a defect list are rebuilt
// from the unlisted pixels around them.
//
// Listed: a listed pixel, or any pixel of a listed row or column. Entries
// outside the image are ignored; an entry listed twice counts once.
// 1. Each listed column x, in every row that is not listed: each channel
//    becomes (a (r - x) + b (x - l) + (r - l) div 2) div (r - l), a and b the
//    pixels of the nearest unlisted columns l < x < r in the same row; with
//    only one of them, its value; with none, the pixel stays.
// 2. Each listed row y, over the whole width, from the image after step 1
//    (so crossings with listed columns read repaired pixels): the same rule
//    with the nearest unlisted rows above and below.
// 3. Each listed pixel not in a listed row or column: each channel becomes
//    (sum + n div 2) div n over the n unlisted pixels of the smallest square
//    around it, 3 x 3, 5 x 5, ... up to 9 x 9, that holds any (positions
//    outside the image do not count); with none there, the pixel stays.
// count: the pixels written, each once.
// Gray8 and Gray16 frames are worked on as they are, one channel a pixel;
// the white level plays no part. An Indexed8 image is made 24-bit first.

#include <compare>
#include <vector>

#include "image/Bitmap.h"
#include "image/Operation.h"

namespace orlenta {

struct PixelPosition {
    int x = 0;
    int y = 0;

    friend auto operator<=>(const PixelPosition&, const PixelPosition&) = default;
};

struct DefectList {
    std::vector<PixelPosition> pixels;
    std::vector<int> rows;
    std::vector<int> columns;

    friend bool operator==(const DefectList&, const DefectList&) = default;
};

// The largest square searched for unlisted pixels is (2 r + 1) wide.
inline constexpr int kDefectSearchRadius = 4;

Repaired removeDefects(Bitmap image, const DefectList& defects);

}  // namespace orlenta

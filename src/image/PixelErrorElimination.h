#pragma once

// Pixel error elimination: single wrong pixels along the rows are replaced by
// the mean of their neighbours. Gray values run from 0 to the frame's white
// level W (255 for colour frames, whose gray value is the red byte).
//
// Detection, row by row: of every three horizontally adjacent pixels with gray
// values a, b, c, the one that differs from both others while those two agree
// is flagged; two values differ when |difference| > abweichung. Flags only
// accumulate (a pixel lies in up to three triples); rows are never compared.
// A negative abweichung, one of W or more, or an image narrower than 3 flags
// nothing.
//
// Correction, into a copy; every read comes from the unchanged image, so the
// order of corrections does not matter. A flagged pixel becomes sum div count
// over its unflagged candidates: left and right; or left, right, up and down;
// or every position of the (2 radius + 1)-square around it. A candidate
// outside the image counts as unflagged with gray W, so borders average with
// white. No unflagged candidate (also radius <= 0): the pixel's own gray
// value. A colour frame takes the gray colour of the value. With preview the
// pixel becomes green 0x00FF00 instead, and a gray frame then comes back as
// 24-bit colour.
//
// count: the flagged pixels, each written once. Any image size works; the
// means are exact for every radius (64-bit sums, no overflow).

#include "image/Bitmap.h"
#include "image/Operation.h"

namespace orlenta {

// Which candidates form the mean; the values are the dialog's item indices.
enum class Averaging {
    LeftRight = 0,       // "Pixel links und rechts"
    FourNeighbours = 1,  // "Pixel links, rechts, oben,unten"
    Radius = 2,          // "Alle Pixel im Radius n"
};

struct PixelErrorParams {
    int abweichung = 64;
    Averaging averaging = Averaging::LeftRight;
    int radius = 2;  // used by Averaging::Radius only
    bool preview = false;

    friend bool operator==(const PixelErrorParams&, const PixelErrorParams&) = default;
};

// Returns the corrected copy in the frame's format (Gray8, Gray16, Bgr24; an
// Indexed8 bitmap as Bgr24); image itself is not changed. Throws
// std::invalid_argument for an averaging value outside the enum.
Repaired eliminatePixelErrors(const Bitmap& image, const PixelErrorParams& params);

}  // namespace orlenta

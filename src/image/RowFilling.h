#pragma once

// Row filling: dark pixels of a row take values from the rows above and below.
//
// Rows 1 .. height - 2 are processed top to bottom in place, then the bottom
// row (row 0 only in a one-row image). The row above already holds its filled
// values; outside positions read gray W, the frame's white level (255 for a
// colour frame). The settings are on the frame's own scale.
// Dark: gray < grenzwert. Neighbours bright: above > differenz and below >
//   differenz. Rise at x: gL >= g and gL - g > anstieg, gL the gray at x - 1.
// Whole-row mode: x from the right end to 0; a dark pixel (with bright
//   neighbours unless anstiegskriterium) becomes the gray below it; a rise at
//   a written pixel ends the row. The row returns the pixels written.
// Edge mode: the dark run at the right end (and, with linksrechts, first the
//   one at the left end) becomes (above + below) div 2 where the neighbours
//   are bright (anywhere with anstiegskriterium). The right scan never reaches
//   x = 0. The row returns 1 per end whose outermost pixel was dark; with
//   anstiegskriterium 1 per end scanned.
// Preview: every written pixel becomes white, gray W, so a gray frame stays
// gray. Written values are grays (in a colour frame gray colours).
// count: the processed rows that returned more than 0.
// An Indexed8 image is made 24-bit first.

#include "image/Operation.h"

namespace orlenta {

struct RowFillingParams {
    int grenzwert = 32;              // gray values below it are dark
    int anstieg = 8;                 // a larger rise towards the left ends a whole-row scan
    int differenz = 16;              // the rows above and below must be brighter than it
    bool anstiegskriterium = false;  // use only grenzwert: no neighbour test
    bool gesamteZeile = false;       // scan the whole row, not only its ends
    bool linksrechts = false;        // in edge mode fill the left end too
    bool preview = false;

    friend bool operator==(const RowFillingParams&, const RowFillingParams&) = default;
};

Repaired fillRows(Bitmap image, const RowFillingParams& params);

}  // namespace orlenta

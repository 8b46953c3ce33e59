#pragma once

// Missing pixel completion: missing pixels are held as exact black, every
// channel 0 (in a gray frame the sample 0; the outside read is not black).
// Both methods work in place in the order given, so later steps read values
// written before. W is the frame's white level (255 for a colour frame).
//
// Simple: in each row, x runs from 0 while x < width - 3. If x, x+1, x+2 are
// black, with a = gray at x-1 (W at x = 0) and b = gray at x+3 (which may be
// black or just written), step = (b - a) / 4 truncated toward zero, they become
// the grays a + step, a + 2 step, a + 3 step and x moves on by 3; otherwise
// by 1. Shorter runs and runs starting in the last three columns stay.
//
// Extended: a vertical pass over rows 1..height-1, then a horizontal pass over
// rows 0..height-1, both over columns 0..width-2. A black pixel between two
// neighbours (above and below, then left and right) takes their channel mean,
// (c1 + c2) div 2 per channel, an outside neighbour counting as white (W),
// unless the neighbours' colours add up to 0 as 32-bit values with
// wrap-around: both black, or in a colour frame also an outside neighbour
// (0xFFFFFFFF) and 0x000001. In a gray frame that is: unless both are black.
//
// Preview: every pixel written is pure red 0x0000FF instead; a gray frame
// then comes back as 24 bits (PreviewMarks).
// count: the pixels written (the extended method may write a pixel twice).

#include "image/Bitmap.h"
#include "image/Operation.h"

namespace orlenta {

enum class CompletionMethod {
    Simple,    // answer Yes to "Soll die einfache Methode genutzt werden ?"
    Extended,  // answer No
};

struct MissingPixelParams {
    CompletionMethod method = CompletionMethod::Simple;
    bool preview = false;

    friend bool operator==(const MissingPixelParams&, const MissingPixelParams&) = default;
};

// In place: pass the working frame by value (std::move it in) and take the
// result back. An Indexed8 bitmap is first set to 24 bits.
// Throws std::invalid_argument for a method value outside the enum.
Repaired completeMissingPixels(Bitmap image, const MissingPixelParams& params);

}  // namespace orlenta

#pragma once

// Palette colouring: gray levels below grenzwert get false colours.
//
// The picture is made 8-bit: an Indexed8 picture keeps its colour table and
// pixels, any other is converted with the halftone table (HalftonePalette.h),
// a gray frame from its 8-bit reduction. grenzwert is in the picture's scale
// 0..W; the 8-bit levels below it are those below
// L = round(grenzwert * 255 / W), halves up (L = grenzwert for W = 255).
// For i = 0..255 in order, each i < L draws one blue from nextBlue and its
// palette colour is red i, green 255 - i, that blue. Every colour table entry
// that is exactly the gray colour of such an i takes its palette colour;
// pixels keep their indices. L <= 0 changes no entry and draws nothing.
// The result is Indexed8, colour; committing it makes it 24-bit.

#include <cstdint>
#include <functional>

#include "image/Bitmap.h"

namespace orlenta {

// Gives the next pseudo-random blue, 0..255.
using BlueSource = std::function<std::uint8_t()>;

Bitmap colourBelowThreshold(const Bitmap& picture, int grenzwert, const BlueSource& nextBlue);

}  // namespace orlenta

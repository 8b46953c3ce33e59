#pragma once

// Conversions between our bitmaps and Qt's images, for the clipboard.

#include <QImage>

#include "image/Bitmap.h"

namespace orlenta {

// A read-only QImage over the bitmap's own pixels, which it keeps alive as
// long as any copy of the image lives: no pixel is copied. Indexed8 comes
// with its colour table; a gray frame as 8-bit gray (its 8-bit reduction).
QImage toQImage(const Bitmap& bitmap);

// The picture of a QImage: an image with a palette as Indexed8 with that
// palette, any other as Bgr24. Transparent pixels are laid on white.
// Throws ImageTooLarge beyond kMaxPixelCount, before any pixel is converted.
Bitmap fromQImage(const QImage& image);

}  // namespace orlenta

#pragma once

// Conversions between our bitmaps and Qt's images, for showing and the clipboard.

#include <QImage>

#include "image/Bitmap.h"

namespace orlenta {

QImage toQImage(const Bitmap& bitmap);

}  // namespace orlenta

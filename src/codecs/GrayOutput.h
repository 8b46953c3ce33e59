#pragma once

// What the writers of gray formats (PGM, FITS, the gray PNG and TIFF) write
// for a bitmap: a gray frame as it is; a palette or 24-bit picture that
// holds only grays as the Gray8 frame of those grays; a colour picture as
// the gray a gray JPEG of it holds (libjpeg's luminance, 8 bits).

#include <bit>

#include "image/Bitmap.h"

namespace orlenta::codec {

Bitmap grayFrameToWrite(const Bitmap& bitmap);

// The fewest bits that hold every sample up to whiteLevel.
constexpr int bitsForWhiteLevel(int whiteLevel) {
    return std::bit_width(static_cast<unsigned>(whiteLevel));
}

}  // namespace orlenta::codec

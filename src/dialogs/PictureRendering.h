#pragma once

// The pixels the picture view shows, worked out straight from a bitmap's rows
// into 32-bit pixels that Qt copies to the screen as they are. Qt's own
// scaling reads 24-bit and palette pixels through a generic conversion per
// pixel, several times slower than this. A gray frame is shown from its own
// samples, 0 .. W mapped to the screen's 0 .. 255: sample v as the gray
// round(v * 255 / W), W its white level.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "image/Bitmap.h"

namespace orlenta {

// A rectangle of the scaled bitmap: column x, row y of the bitmap drawn at
// `scale` times its size, the scroll position included.
struct ScaledArea {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The levels shown as black and white instead of 0 .. W: a gray frame's
// sample v as round((v - low) * 255 / (high - low)), black at low and
// below, white at high and above; every other picture's red, green and blue
// the same way over 0 .. 255. low < high.
struct ShownLevels {
    int low = 0;
    int high = kEightBitWhite;

    friend bool operator==(const ShownLevels&, const ShownLevels&) = default;
};

// Writes area of source drawn at scale into out (0xFFRRGGBB, rows outStride
// pixels apart, out[0] the area's top-left pixel). The pixel at (cx, cy)
// shows the source at ((cx + 0.5) / scale, (cy + 0.5) / scale): from scale 1
// on the nearest source pixel, so each is a sharp square; below 1 the four
// nearest, weighted by distance. Pixels past the source's edges repeat it.
// levels: none for 0 .. W.
void renderPicture(const Bitmap& source, double scale, const ScaledArea& area, std::uint32_t* out,
                   std::ptrdiff_t outStride, std::optional<ShownLevels> levels = std::nullopt);

}  // namespace orlenta

/*
 * Marks dark pixels of a reference in red, widens the marks by one pixel and replaces marked image
 * pixels with copies of their neighbours. Exact red is the only sign of a mark, so the mask is an
 * ordinary picture passed from one step to the next. Growing and removal both work in place, which
 * makes their scan order part of the result.
 */
#include "image/reference/PlainMask.h"

#include <utility>

namespace orlenta::plain {
namespace {

constexpr Colour kRed = 0x0000FFu;

bool marked(const Bitmap& mask, int x, int y) {
    return mask.pixel(x, y) == kRed;
}

}  // namespace

// The mask picture is 24-bit; a gray reference is compared on its own scale.
Bitmap buildMask(const Bitmap& reference, int comparison) {
    Bitmap mask = reference.toBgr24();
    // For a colour reference this is the mask itself. Painting while comparing does no harm, since
    // each pixel is read before its own write and not again.
    const Bitmap& grays = reference.isGray() ? reference : mask;
    for (int y = 0; y < mask.height(); ++y) {
        for (int x = 0; x < mask.width(); ++x) {
            if (grays.gray(x, y) < comparison) mask.setPixel(x, y, kRed);
        }
    }
    return mask;
}

// Each pass runs against its direction of growth, so a fresh mark is not met again in that pass.
// The later passes do see the earlier marks: one at (5,5) first covers rows 4 to 6, then columns 4
// to 6, a 3 x 3 square.
void growMask(Bitmap& mask) {
    const int w = mask.width();
    const int h = mask.height();
    for (int y = 1; y <= h - 1; ++y) {
        for (int x = 0; x <= w - 1; ++x) {
            if (marked(mask, x, y) && !marked(mask, x, y - 1)) mask.setPixel(x, y - 1, kRed);
        }
    }
    for (int y = h - 2; y >= 0; --y) {
        for (int x = 0; x <= w - 1; ++x) {
            if (marked(mask, x, y) && !marked(mask, x, y + 1)) mask.setPixel(x, y + 1, kRed);
        }
    }
    for (int y = 0; y <= h - 1; ++y) {
        for (int x = 1; x <= w - 1; ++x) {
            if (marked(mask, x, y) && !marked(mask, x - 1, y)) mask.setPixel(x - 1, y, kRed);
        }
    }
    for (int y = 0; y <= h - 1; ++y) {
        for (int x = w - 2; x >= 0; --x) {
            if (marked(mask, x, y) && !marked(mask, x + 1, y)) mask.setPixel(x + 1, y, kRed);
        }
    }
}

// A gray image takes samples; outside the image, black.
void copyPixel(Bitmap& image, int x, int y, int fromX, int fromY) {
    if (!image.isGray()) {
        image.setPixel(x, y, image.pixel(fromX, fromY));
        return;
    }
    image.setGray(x, y, image.contains(fromX, fromY) ? image.gray(fromX, fromY) : 0);
}

Repaired removeMask(Bitmap image, const Bitmap& mask) {
    if (image.format() == PixelFormat::Indexed8) image = image.toBgr24();
    Repaired result{std::move(image), 0};
    Bitmap& bmp = result.image;
    // Starting at 1 leaves row 0 and column 0 unchanged and keeps the left and upper neighbours
    // inside the image.
    for (int y = 1; y <= bmp.height() - 1; ++y) {
        for (int x = 1; x <= bmp.width() - 1; ++x) {
            if (!marked(mask, x, y)) continue;
            ++result.count;
            if (!marked(mask, x - 1, y)) {
                copyPixel(bmp, x, y, x - 1, y);
            } else if (!marked(mask, x, y - 1)) {
                copyPixel(bmp, x, y, x, y - 1);
            } else if (!marked(mask, x + 1, y)) {
                copyPixel(bmp, x, y, x + 1, y);
            } else if (!marked(mask, x, y + 1)) {
                copyPixel(bmp, x, y, x, y + 1);
            } else {
                // All four neighbours are marked. From row 2 on, the pixel above already holds its
                // replacement, so values carry down through a marked area.
                copyPixel(bmp, x, y, x, y - 1);
            }
        }
    }
    return result;
}

}  // namespace orlenta::plain

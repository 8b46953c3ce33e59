#pragma once

// Images written inline as rows of gray values, and read back the same way.

#include <cstdint>
#include <vector>

#include "image/Bitmap.h"

namespace orlenta::reference {

using GrayRows = std::vector<std::vector<int>>;

inline Bitmap imageOf(const GrayRows& rows) {
    const int width = rows.empty() ? 0 : static_cast<int>(rows.front().size());
    Bitmap bmp(width, static_cast<int>(rows.size()));
    for (int y = 0; y < bmp.height(); ++y) {
        for (int x = 0; x < width; ++x) {
            bmp.setPixel(x, y, Graufarbe(static_cast<std::uint8_t>(rows[y][x])));
        }
    }
    return bmp;
}

// A gray value per pixel; -1 where the pixel is not a gray colour.
inline GrayRows rowsOf(const Bitmap& bmp) {
    GrayRows rows(bmp.height(), std::vector<int>(bmp.width()));
    for (int y = 0; y < bmp.height(); ++y) {
        for (int x = 0; x < bmp.width(); ++x) {
            const Colour c = bmp.pixel(x, y);
            rows[y][x] = c == Graufarbe(redOf(c)) ? redOf(c) : -1;
        }
    }
    return rows;
}

// width copies of one gray value.
inline std::vector<int> row(int width, int gray) {
    return std::vector<int>(width, gray);
}

}  // namespace orlenta::reference

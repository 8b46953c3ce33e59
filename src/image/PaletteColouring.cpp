#include "image/PaletteColouring.h"

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "image/HalftonePalette.h"

namespace orlenta {

namespace {

// round(grenzwert * 255 / white), halves up, for every int.
std::int64_t eightBitLevel(int grenzwert, int white) {
    const std::int64_t twice = 2 * std::int64_t{grenzwert} * 255 + white;
    const std::int64_t divisor = 2 * std::int64_t{white};
    const std::int64_t quotient = twice / divisor;
    return twice % divisor < 0 ? quotient - 1 : quotient;
}

}  // namespace

Bitmap colourBelowThreshold(const Bitmap& picture, int grenzwert, const BlueSource& nextBlue) {
    Bitmap result = picture.format() == PixelFormat::Indexed8 ? picture : toHalftone(picture);
    const std::int64_t below = eightBitLevel(grenzwert, picture.whiteLevel());

    std::array<Colour, 256> newColours{};
    for (int i = 0; i < 256; ++i) {
        const auto level = static_cast<std::uint8_t>(i);
        newColours[i] = i < below ? rgbColour(level, static_cast<std::uint8_t>(255 - i), nextBlue())
                                  : Graufarbe(level);
    }

    // An entry equal to the gray colour of i takes new colour i. A new colour is
    // either that same gray or not gray at all, so no entry is replaced twice.
    std::vector<Colour> table = result.colourTable();
    for (Colour& entry : table) {
        const std::uint8_t level = redOf(entry);
        if (entry == Graufarbe(level)) entry = newColours[level];
    }
    result.setColourTable(std::move(table));
    return result;
}

}  // namespace orlenta

#include "image/PaletteColouring.h"

#include <array>
#include <utility>
#include <vector>

#include "image/HalftonePalette.h"

namespace orlenta {

Bitmap colourBelowThreshold(const Bitmap& picture, int grenzwert, const BlueSource& nextBlue) {
    Bitmap result = picture.format() == PixelFormat::Indexed8 ? picture : toHalftone(picture);

    std::array<Colour, 256> newColours{};
    for (int i = 0; i < 256; ++i) {
        const auto level = static_cast<std::uint8_t>(i);
        newColours[i] = i < grenzwert
                            ? rgbColour(level, static_cast<std::uint8_t>(255 - i), nextBlue())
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

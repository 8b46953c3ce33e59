#include "image/BrightnessStretch.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "image/Errors.h"
#include "image/ExactProduct.h"

namespace orlenta {

Bitmap stretchBrightness(Bitmap image) {
    if (image.format() != PixelFormat::Bgr24) image = image.toBgr24();
    if (image.isEmpty()) return image;

    const std::span<std::uint8_t> bytes = image.bytes();
    std::uint8_t smallest = 255;
    std::uint8_t largest = 0;
    for (std::size_t i = 2; i < bytes.size(); i += 3) {
        smallest = std::min(smallest, bytes[i]);
        largest = std::max(largest, bytes[i]);
    }
    if (smallest == largest) throw UserError(kDivisionByZeroText);

    const ExactFactor factor(extendedQuotient(256, largest - smallest));
    std::array<std::uint8_t, 256> stretched{};
    for (int g = smallest; g <= largest; ++g) {
        stretched[g] = static_cast<std::uint8_t>(
            std::min<std::int64_t>(255, factor.truncatedProduct(g - smallest)));
    }
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::uint8_t v = stretched[bytes[i + 2]];
        bytes[i] = v;
        bytes[i + 1] = v;
        bytes[i + 2] = v;
    }
    return image;
}

}  // namespace orlenta

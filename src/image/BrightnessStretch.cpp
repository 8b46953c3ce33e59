#include "image/BrightnessStretch.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>

#include "image/Errors.h"
#include "image/ExactProduct.h"

namespace orlenta {

namespace {

struct GrayRange {
    int smallest = 255;
    int largest = 0;
};

// Marks the red values that occur; cheaper than a running minimum and maximum,
// whose compare chains would hold up every pixel.
GrayRange redRange(std::span<const std::uint8_t> bytes) {
    std::array<std::uint8_t, 256> seen{};
    const std::uint8_t* p = bytes.data();
    const std::uint8_t* const end = p + bytes.size();
    for (; end - p >= 24; p += 24) {
        for (int i = 2; i < 24; i += 3)
            seen[p[i]] = 1;
    }
    for (; p != end; p += 3)
        seen[p[2]] = 1;
    GrayRange range;
    for (int g = 0; g < 256; ++g) {
        if (seen[g] != 0) {
            range.smallest = g;
            break;
        }
    }
    for (int g = 255; g >= 0; --g) {
        if (seen[g] != 0) {
            range.largest = g;
            break;
        }
    }
    return range;
}

// Every pixel becomes the gray colour of table[red]; four pixels are stored as
// one 12-byte group where the byte order allows it.
void applyToRed(std::span<std::uint8_t> bytes, const std::array<std::uint8_t, 256>& table) {
    std::uint8_t* p = bytes.data();
    std::uint8_t* const end = p + bytes.size();
    if constexpr (std::endian::native == std::endian::little) {
        for (; end - p >= 12; p += 12) {
            const std::uint64_t a = table[p[2]];
            const std::uint64_t b = table[p[5]];
            const std::uint64_t c = table[p[8]];
            const std::uint32_t d = table[p[11]];
            const std::uint64_t first = a * 0x010101u | (b * 0x010101u) << 24 | (c * 0x0101u) << 48;
            const auto second = static_cast<std::uint32_t>(c | d * 0x010101u << 8);
            std::memcpy(p, &first, 8);
            std::memcpy(p + 8, &second, 4);
        }
    }
    for (; p != end; p += 3) {
        const std::uint8_t v = table[p[2]];
        p[0] = v;
        p[1] = v;
        p[2] = v;
    }
}

}  // namespace

Bitmap stretchBrightness(Bitmap image) {
    if (image.format() != PixelFormat::Bgr24) image = image.toBgr24();
    if (image.isEmpty()) return image;

    const GrayRange range = redRange(image.bytes());
    if (range.smallest == range.largest) throw UserError(kDivisionByZeroText);

    const ExactFactor factor(extendedQuotient(256, range.largest - range.smallest));
    std::array<std::uint8_t, 256> stretched{};
    for (int g = range.smallest; g <= range.largest; ++g) {
        stretched[g] = static_cast<std::uint8_t>(
            std::min<std::int64_t>(255, factor.truncatedProduct(g - range.smallest)));
    }
    applyToRed(image.bytes(), stretched);
    return image;
}

}  // namespace orlenta

/*
 * Makes the 8-bit gray frame of a bitmap that may be in colour. grayFrameToWrite tries the ways
 * that keep existing samples first, and luminanceOf runs only when they yield no gray frame. That
 * conversion weighs a palette once per entry and looks the pixels up, while other formats go
 * through Bgr24 and are weighed pixel by pixel.
 */
#include "codecs/GrayOutput.h"

#include <algorithm>
#include <array>
#include <span>
#include <vector>

#include "image/GrayFrames.h"

namespace orlenta::codec {

namespace {

// libjpeg's RGB to Y conversion: 0.299, 0.587, 0.114 in 16-bit fixed point.
constexpr std::uint32_t kRed = 19595;
constexpr std::uint32_t kGreen = 38470;
constexpr std::uint32_t kBlue = 7471;
constexpr std::uint32_t kHalf = 32768;

// The weights add up to 65536, so equal channels come back unchanged, and kHalf rounds to nearest:
// pure red gives (19595 * 255 + 32768) >> 16 = 76.
std::uint8_t luminance(std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
    return static_cast<std::uint8_t>((kRed * red + kGreen * green + kBlue * blue + kHalf) >> 16);
}

Bitmap luminanceOf(const Bitmap& bitmap) {
    Bitmap frame = Bitmap::forOverwrite(bitmap.width(), bitmap.height(), PixelFormat::Gray8);
    if (bitmap.format() == PixelFormat::Indexed8) {
        // One luminance an entry; indices past the table's end are black.
        std::array<std::uint8_t, 256> table{};
        const std::vector<Colour>& colours = bitmap.colourTable();
        for (std::size_t i = 0; i < colours.size() && i < table.size(); ++i)
            table[i] = luminance(redOf(colours[i]), greenOf(colours[i]), blueOf(colours[i]));
        const std::span<const std::uint8_t> in = bitmap.bytes();
        // Covers the whole buffer in one pass, which relies on Indexed8 and Gray8 bitmaps of one
        // size laying out their bytes alike.
        std::transform(in.begin(), in.end(), frame.bytes().begin(),
                       [&table](std::uint8_t index) { return table[index]; });
        return frame;
    }
    const Bitmap bgr = bitmap.toBgr24();
    for (int y = 0; y < bgr.height(); ++y) {
        const std::uint8_t* p = bgr.row(y);
        std::uint8_t* out = frame.samples<std::uint8_t>(y);
        for (int x = 0; x < bgr.width(); ++x, p += 3)
            out[x] = luminance(p[2], p[1], p[0]);
    }
    return frame;
}

}  // namespace

Bitmap grayFrameToWrite(const Bitmap& bitmap) {
    if (bitmap.isGray()) return bitmap;
    Bitmap frame = asGrayFrame(bitmap);
    if (frame.isGray()) return frame;
    // Starts again from the bitmap itself, as asGrayFrame gave no gray frame.
    return luminanceOf(bitmap);
}

}  // namespace orlenta::codec

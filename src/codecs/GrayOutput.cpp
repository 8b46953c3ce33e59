#include "codecs/GrayOutput.h"

#include "image/GrayFrames.h"

namespace orlenta::codec {

namespace {

// libjpeg's RGB to Y conversion: 0.299, 0.587, 0.114 in 16-bit fixed point.
constexpr std::uint32_t kRed = 19595;
constexpr std::uint32_t kGreen = 38470;
constexpr std::uint32_t kBlue = 7471;
constexpr std::uint32_t kHalf = 32768;

Bitmap luminanceOf(const Bitmap& bitmap) {
    const Bitmap bgr = bitmap.format() == PixelFormat::Bgr24 ? bitmap : bitmap.toBgr24();
    Bitmap frame = Bitmap::forOverwrite(bgr.width(), bgr.height(), PixelFormat::Gray8);
    for (int y = 0; y < bgr.height(); ++y) {
        const std::uint8_t* p = bgr.row(y);
        std::uint8_t* out = frame.samples<std::uint8_t>(y);
        for (int x = 0; x < bgr.width(); ++x, p += 3) {
            out[x] = static_cast<std::uint8_t>(
                (kRed * p[2] + kGreen * p[1] + kBlue * p[0] + kHalf) >> 16);
        }
    }
    return frame;
}

}  // namespace

Bitmap grayFrameToWrite(const Bitmap& bitmap) {
    if (bitmap.isGray()) return bitmap;
    Bitmap frame = asGrayFrame(bitmap);
    if (frame.isGray()) return frame;
    return luminanceOf(bitmap);
}

}  // namespace orlenta::codec

#include <string>

#include "codecs/GrayOutput.h"
#include "codecs/Writers.h"

namespace orlenta {

namespace {
constexpr const char* kEmpty = "Das PGM-Bild kann nicht erzeugt werden: das Bild hat keine Pixel";
}  // namespace

FileBytes pgmFileBytes(const Bitmap& bitmap) {
    if (bitmap.isEmpty()) throw SaveError(kEmpty);
    FileBytes file;
    const Bitmap& frame = file.keep(codec::grayFrameToWrite(bitmap));
    const int white = frame.whiteLevel();
    const std::string header = "P5\n" + std::to_string(frame.width()) + " " +
                               std::to_string(frame.height()) + "\n" + std::to_string(white) + "\n";
    file.appendOwned(std::vector<std::uint8_t>(header.begin(), header.end()));
    // The rows of an 8-bit frame are the file's bytes.
    if (frame.format() == PixelFormat::Gray8) {
        file.append(frame.bytes());
        return file;
    }
    const auto width = static_cast<std::size_t>(frame.width());
    // A frame-sized buffer of pixel memory (not zero-filled) for the file's samples.
    Bitmap raster = Bitmap::forOverwrite(frame.width(), frame.height(),
                                         white > 255 ? PixelFormat::Gray16 : PixelFormat::Gray8);
    for (int y = 0; y < frame.height(); ++y) {
        const std::uint16_t* in = frame.samples<std::uint16_t>(y);
        std::uint8_t* out = raster.row(y);
        if (white > 255) {
            // Two bytes a sample, most significant first.
            for (std::size_t x = 0; x < width; ++x) {
                out[2 * x] = static_cast<std::uint8_t>(in[x] >> 8);
                out[2 * x + 1] = static_cast<std::uint8_t>(in[x]);
            }
        } else {
            for (std::size_t x = 0; x < width; ++x)
                out[x] = static_cast<std::uint8_t>(in[x]);
        }
    }
    file.append(file.keep(raster).bytes());
    return file;
}

}  // namespace orlenta

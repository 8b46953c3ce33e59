// One reader of gray frames at their depth (ORLENTA_FUZZ_FORMAT: Pgm, Fits,
// Tiff or Png) on every input: it returns a picture or throws LoadError, and
// a gray picture it returns comes back with the same samples and white level
// through the format's writer and reader.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "codecs/Readers.h"
#include "codecs/Writers.h"
#include "image/GrayFrames.h"

namespace {

using orlenta::Bitmap;
using orlenta::FileFormat;

constexpr FileFormat kFormat = FileFormat::ORLENTA_FUZZ_FORMAT;

std::vector<std::uint8_t> written(const Bitmap& frame) {
    switch (kFormat) {
        case FileFormat::Pgm:
            return orlenta::pgmFileBytes(frame).joined();
        case FileFormat::Fits:
            return orlenta::encodeFits(frame);
        case FileFormat::Tiff:
            return orlenta::encodeTiff(frame);
        default:
            return orlenta::encodePngGray(frame);
    }
}

bool sameSamples(const Bitmap& a, const Bitmap& b) {
    if (a.width() != b.width() || a.height() != b.height()) return false;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.gray(x, y) != b.gray(x, y)) return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    orlenta::Picture picture;
    try {
        picture = orlenta::decodePicture(kFormat, {data, size});
    } catch (const orlenta::LoadError&) {
        return 0;
    }
    if (picture.bitmap.isEmpty()) __builtin_trap();
    const Bitmap frame = orlenta::asGrayFrame(picture.bitmap);
    if (!frame.isGray()) return 0;
    const Bitmap back = orlenta::asGrayFrame(orlenta::decodePicture(kFormat, written(frame)).bitmap);
    // PNG records a white level as a count of bits.
    const int white = frame.whiteLevel();
    const int bits = std::bit_width(static_cast<unsigned>(white));
    const int expected = kFormat == FileFormat::Png ? (1 << bits) - 1 : white;
    if (back.whiteLevel() != expected || !sameSamples(frame, back)) __builtin_trap();
    return 0;
}

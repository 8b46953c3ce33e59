#include <cstdint>
#include <span>
#include <string>

#include "codecs/GrayOutput.h"
#include "codecs/Writers.h"

namespace orlenta {

namespace {
constexpr const char* kEmpty = "Das PGM-Bild kann nicht erzeugt werden: das Bild hat keine Pixel";
// Bytes [offset, offset + out.size()) of a row as the file holds it.
void fileSamples(const std::uint16_t* row, std::size_t sampleBytes, std::size_t offset,
                 std::span<std::uint8_t> out) {
    std::uint8_t* o = out.data();
    std::uint8_t* const end = o + out.size();
    if (sampleBytes == 1) {
        for (const std::uint16_t* in = row + offset; o != end; ++o, ++in)
            *o = static_cast<std::uint8_t>(*in);
        return;
    }
    const std::uint16_t* in = row + offset / 2;
    if (offset % 2 == 1) *o++ = static_cast<std::uint8_t>(*in++);
    for (; end - o >= 2; o += 2, ++in) {
        o[0] = static_cast<std::uint8_t>(*in >> 8);
        o[1] = static_cast<std::uint8_t>(*in);
    }
    if (o != end) *o = static_cast<std::uint8_t>(*in >> 8);
}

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
    // Deeper rows are made while they are written, two bytes a sample, most
    // significant first (one byte where the white level allows it).
    const std::size_t sampleBytes = white > 255 ? 2 : 1;
    const std::size_t rowBytes = sampleBytes * static_cast<std::size_t>(frame.width());
    for (int y = 0; y < frame.height(); ++y) {
        file.appendMade(rowBytes, [row = frame.samples<std::uint16_t>(y), sampleBytes](
                                      std::size_t offset, std::span<std::uint8_t> out) {
            fileSamples(row, sampleBytes, offset, out);
        });
    }
    return file;
}

}  // namespace orlenta

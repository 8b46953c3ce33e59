#include <algorithm>
#include <string>
#include <vector>

#include "codecs/GrayOutput.h"
#include "codecs/TiffSupport.h"
#include "codecs/Writers.h"
#include "image/GrayFrames.h"

namespace orlenta {

namespace {

constexpr const char* kCannotEncode = "Das TIFF-Bild kann nicht erzeugt werden: ";
constexpr const char* kEmpty = "das Bild hat keine Pixel";

// Deflate through libdeflate inside libtiff; level 6 as zlib's default.
constexpr int kDeflateLevel = 6;
// Strips of about this many bytes: small enough for readers to take one at
// a time, large enough that their framing costs nothing.
constexpr std::uint32_t kStripBytes = 256 * 1024;

[[noreturn]] void fail(const codec::TiffMemory& memory, const char* fallback) {
    throw SaveError(std::string(kCannotEncode) +
                    (memory.message.text[0] ? memory.message.text : fallback));
}

struct Samples {
    int bits = 8;
    int samplesPerPixel = 1;
    int photometric = PHOTOMETRIC_MINISBLACK;
    // For gray frames whose white level is not the depth's largest value.
    int maxSampleValue = 0;
};

// Gray frames as gray of 8 bits (white level up to 255) or 16; a colour
// picture as 8-bit RGB.
Samples samplesFor(const Bitmap& picture) {
    if (picture.format() == PixelFormat::Bgr24) return {8, 3, PHOTOMETRIC_RGB, 0};
    const int white = picture.whiteLevel();
    const int bits = white > 255 ? 16 : 8;
    return {bits, 1, PHOTOMETRIC_MINISBLACK, white == (1 << bits) - 1 ? 0 : white};
}

void writeRows(TIFF* tif, const codec::TiffMemory& memory, const Bitmap& picture,
               const Samples& samples) {
    const std::size_t rowBytes =
        static_cast<std::size_t>(picture.width()) *
        static_cast<std::size_t>(samples.samplesPerPixel * samples.bits / 8);
    std::vector<std::uint8_t> line(rowBytes);
    for (int y = 0; y < picture.height(); ++y) {
        const std::uint8_t* row = picture.row(y);
        if (picture.format() == PixelFormat::Bgr24) {
            for (int x = 0; x < picture.width(); ++x) {
                line[3 * x] = row[3 * x + 2];
                line[3 * x + 1] = row[3 * x + 1];
                line[3 * x + 2] = row[3 * x];
            }
        } else if (picture.format() == PixelFormat::Gray16 && samples.bits == 8) {
            const std::uint16_t* in = picture.samples<std::uint16_t>(y);
            for (int x = 0; x < picture.width(); ++x)
                line[x] = static_cast<std::uint8_t>(in[x]);
        } else {
            std::copy_n(row, rowBytes, line.begin());
        }
        if (TIFFWriteScanline(tif, line.data(), static_cast<std::uint32_t>(y), 0) < 0) {
            fail(memory, "Schreibfehler");
        }
    }
}

}  // namespace

std::vector<std::uint8_t> encodeTiff(const Bitmap& bitmap) {
    if (bitmap.isEmpty()) throw SaveError(std::string(kCannotEncode) + kEmpty);
    // Colour stays colour: nothing is lost.
    const Bitmap picture =
        holdsOnlyGrays(bitmap) ? codec::grayFrameToWrite(bitmap) : bitmap.toBgr24();
    const Samples samples = samplesFor(picture);
    std::vector<std::uint8_t> bytes;
    codec::TiffMemory memory;
    memory.written = &bytes;
    {
        const codec::TiffHandle tif = codec::openTiffMemory(memory, "w");
        if (!tif) fail(memory, "libtiff");
        TIFF* t = tif.get();
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(picture.width()));
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(picture.height()));
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, static_cast<std::uint16_t>(samples.bits));
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL,
                     static_cast<std::uint16_t>(samples.samplesPerPixel));
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, static_cast<std::uint16_t>(samples.photometric));
        TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(t, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
        TIFFSetField(t, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_UINT);
        TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
        TIFFSetField(t, TIFFTAG_ZIPQUALITY, kDeflateLevel);
        TIFFSetField(t, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
        if (samples.maxSampleValue != 0) {
            TIFFSetField(t, TIFFTAG_MAXSAMPLEVALUE,
                         static_cast<std::uint16_t>(samples.maxSampleValue));
        }
        const std::size_t rowBytes = static_cast<std::size_t>(picture.width()) *
                                     static_cast<std::size_t>(samples.samplesPerPixel) *
                                     static_cast<std::size_t>(samples.bits / 8);
        const auto rowsPerStrip = static_cast<std::uint32_t>(
            std::max<std::size_t>(1, kStripBytes / std::max<std::size_t>(rowBytes, 1)));
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
        writeRows(t, memory, picture, samples);
        if (!TIFFFlush(t)) fail(memory, "Schreibfehler");
    }
    if (memory.message.text[0] != '\0') fail(memory, "");
    return bytes;
}

}  // namespace orlenta

#include <libdeflate.h>

#include <algorithm>
#include <new>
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

// Deflate through libdeflate inside libtiff. On noisy frames (what cameras
// give) level 1 writes smaller files than level 6, in 0.4 of its time; on
// smooth ones (flat areas, clean gradients) it writes about twice what level 8
// does, so those get level 8.
constexpr int kDeflateLevel = 1;
constexpr int kSmoothLevel = 8;
// Smooth: rows after the predictor shrink below 1/16 in a sample of 16
// bands of rows across the picture, together about 1/64 of it.
constexpr std::size_t kSmoothRatio = 16;
constexpr int kSampleBands = 16;
constexpr int kSampleFraction = 64;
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

// Whole strips at once: libtiff hands only those to libdeflate.
void writeStrips(TIFF* tif, const codec::TiffMemory& memory, const Bitmap& picture,
                 const Samples& samples, std::uint32_t rowsPerStrip) {
    const std::size_t rowBytes =
        static_cast<std::size_t>(picture.width()) *
        static_cast<std::size_t>(samples.samplesPerPixel * samples.bits / 8);
    // A frame's rows are packed: strips of them are the file's samples as
    // they are, but for colour (stored as RGB) and 16-bit frames of 8-bit samples.
    const bool asStored = picture.format() == PixelFormat::Gray8 ||
                          (picture.format() == PixelFormat::Gray16 && samples.bits == 16);
    std::vector<std::uint8_t> strip(asStored ? 0 : rowBytes * rowsPerStrip);
    std::vector<std::uint8_t> copy;
    std::uint32_t index = 0;
    for (int top = 0; top < picture.height(); top += static_cast<int>(rowsPerStrip), ++index) {
        const int rows = std::min(static_cast<int>(rowsPerStrip), picture.height() - top);
        const std::size_t bytes = rowBytes * static_cast<std::size_t>(rows);
        const std::uint8_t* data = picture.row(top);
        if (!asStored) {
            for (int r = 0; r < rows; ++r) {
                const std::uint8_t* row = picture.row(top + r);
                std::uint8_t* out = strip.data() + rowBytes * static_cast<std::size_t>(r);
                if (picture.format() == PixelFormat::Bgr24) {
                    for (int x = 0; x < picture.width(); ++x) {
                        out[3 * x] = row[3 * x + 2];
                        out[3 * x + 1] = row[3 * x + 1];
                        out[3 * x + 2] = row[3 * x];
                    }
                } else {
                    const std::uint16_t* in = picture.samples<std::uint16_t>(top + r);
                    for (int x = 0; x < picture.width(); ++x)
                        out[x] = static_cast<std::uint8_t>(in[x]);
                }
            }
            data = strip.data();
        }
        // libtiff's predictor may work in place on what it is given.
        copy.assign(data, data + bytes);
        if (TIFFWriteEncodedStrip(tif, index, copy.data(), static_cast<tmsize_t>(bytes)) < 0) {
            fail(memory, "Schreibfehler");
        }
    }
}

// The level for the picture: its sample rows as the horizontal predictor
// makes them (each sample less the one a pixel to its left), compressed.
int deflateLevelFor(const Bitmap& picture, const Samples& samples) {
    const int bandRows = std::max(1, picture.height() / (kSampleBands * kSampleFraction));
    const int channels = samples.samplesPerPixel;
    std::vector<std::uint8_t> sample;
    for (int band = 0; band < kSampleBands; ++band) {
        const int first =
            std::min(band * picture.height() / kSampleBands, picture.height() - bandRows);
        for (int y = first; y < first + bandRows; ++y) {
            const std::uint8_t* row = picture.row(y);
            for (int x = 0; x < picture.width(); ++x) {
                for (int c = 0; c < channels; ++c) {
                    if (picture.format() == PixelFormat::Gray16) {
                        const std::uint16_t* in = picture.samples<std::uint16_t>(y);
                        const auto d = static_cast<std::uint16_t>(in[x] - (x > 0 ? in[x - 1] : 0));
                        sample.push_back(static_cast<std::uint8_t>(d));
                        if (samples.bits == 16) sample.push_back(static_cast<std::uint8_t>(d >> 8));
                    } else {
                        const std::size_t at = static_cast<std::size_t>(x * channels + c);
                        const auto left = x > 0 ? row[at - static_cast<std::size_t>(channels)] : 0;
                        sample.push_back(static_cast<std::uint8_t>(row[at] - left));
                    }
                }
            }
        }
    }
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(kDeflateLevel);
    if (compressor == nullptr) throw std::bad_alloc();
    std::vector<std::uint8_t> out(libdeflate_deflate_compress_bound(compressor, sample.size()));
    const std::size_t size = libdeflate_deflate_compress(compressor, sample.data(), sample.size(),
                                                         out.data(), out.size());
    libdeflate_free_compressor(compressor);
    return size * kSmoothRatio < sample.size() ? kSmoothLevel : kDeflateLevel;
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
        TIFFSetField(t, TIFFTAG_DEFLATE_SUBCODEC, DEFLATE_SUBCODEC_LIBDEFLATE);
        TIFFSetField(t, TIFFTAG_ZIPQUALITY, deflateLevelFor(picture, samples));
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
        writeStrips(t, memory, picture, samples, rowsPerStrip);
        if (!TIFFFlush(t)) fail(memory, "Schreibfehler");
    }
    if (memory.message.text[0] != '\0') fail(memory, "");
    return bytes;
}

}  // namespace orlenta

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <tiffio.h>

#include "codecs/CodecSupport.h"
#include "codecs/Readers.h"

namespace orlenta {

namespace {

// libtiff's largest single allocation: a whole uncompressed picture in one strip.
constexpr tmsize_t kMaxTiffAllocation = tmsize_t{4} * kMaxPixelCount;

struct MemoryFile {
    std::span<const std::uint8_t> data;
    toff_t position = 0;
    char message[256] = {};
};

MemoryFile& fileOf(thandle_t handle) {
    return *static_cast<MemoryFile*>(handle);
}

tmsize_t readFromMemory(thandle_t handle, void* out, tmsize_t wanted) {
    MemoryFile& file = fileOf(handle);
    if (wanted <= 0 || file.position >= file.data.size()) return 0;
    const std::size_t count =
        std::min<std::size_t>(static_cast<std::size_t>(wanted), file.data.size() - file.position);
    std::memcpy(out, file.data.data() + file.position, count);
    file.position += count;
    return static_cast<tmsize_t>(count);
}

tmsize_t refuseWrite(thandle_t, void*, tmsize_t) {
    return -1;
}

toff_t seekInMemory(thandle_t handle, toff_t offset, int whence) {
    MemoryFile& file = fileOf(handle);
    switch (whence) {
        case SEEK_SET:
            file.position = offset;
            break;
        case SEEK_CUR:
            file.position += offset;
            break;
        case SEEK_END:
            file.position = file.data.size() + offset;
            break;
        default:
            return static_cast<toff_t>(-1);
    }
    return file.position;
}

int closeNothing(thandle_t) {
    return 0;
}
toff_t sizeOfMemory(thandle_t handle) {
    return fileOf(handle).data.size();
}
int refuseMap(thandle_t, void**, toff_t*) {
    return 0;
}
void unmapNothing(thandle_t, void*, toff_t) {}

// Keeps the first error for the LoadError; nothing reaches stderr.
int recordError(TIFF*, void* user, const char* module, const char* format, va_list args) {
    MemoryFile& file = *static_cast<MemoryFile*>(user);
    if (file.message[0] == '\0') {
        char text[200];
        std::vsnprintf(text, sizeof text, format, args);
        std::snprintf(file.message, sizeof file.message, "%s: %s", module ? module : "TIFF", text);
    }
    return 1;
}

int ignoreWarning(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

// The few messages libtiff still sends to its process-wide handlers.
void silenceGlobalHandlers() {
    static const bool silenced = [] {
        TIFFSetErrorHandler(nullptr);
        TIFFSetWarningHandler(nullptr);
        return true;
    }();
    (void)silenced;
}

struct TiffCloser {
    void operator()(TIFF* tif) const noexcept { TIFFClose(tif); }
};
struct OptionsFree {
    void operator()(TIFFOpenOptions* options) const noexcept { TIFFOpenOptionsFree(options); }
};

[[noreturn]] void fail(const MemoryFile& file, const char* fallback) {
    throw LoadError(std::string("TIFF: ") + (file.message[0] ? file.message : fallback));
}

std::vector<Colour> indexedColourTable(TIFF* tif, std::uint16_t photometric) {
    if (photometric == PHOTOMETRIC_MINISBLACK) return codec::grayColourTable();
    std::vector<Colour> table(256);
    if (photometric == PHOTOMETRIC_MINISWHITE) {
        for (int i = 0; i < 256; ++i) {
            table[i] = Graufarbe(static_cast<std::uint8_t>(255 - i));
        }
        return table;
    }
    std::uint16_t* red = nullptr;
    std::uint16_t* green = nullptr;
    std::uint16_t* blue = nullptr;
    if (!TIFFGetField(tif, TIFFTAG_COLORMAP, &red, &green, &blue)) {
        throw LoadError("TIFF: Palette fehlt");
    }
    // Some writers store 8-bit values where 16-bit ones belong.
    bool eightBit = true;
    for (int i = 0; i < 256; ++i) {
        eightBit = eightBit && red[i] < 256 && green[i] < 256 && blue[i] < 256;
    }
    const int shift = eightBit ? 0 : 8;
    for (int i = 0; i < 256; ++i) {
        table[i] = rgbColour(static_cast<std::uint8_t>(red[i] >> shift),
                             static_cast<std::uint8_t>(green[i] >> shift),
                             static_cast<std::uint8_t>(blue[i] >> shift));
    }
    return table;
}

// Each row of the picture in turn, from strips or tiles, as bytesPerPixel
// bytes a pixel (samples interleaved, in the machine's byte order).
template <typename Row>
void forEachRow(TIFF* tif, const MemoryFile& file, std::uint32_t width, std::uint32_t height,
                std::size_t bytesPerPixel, Row&& row) {
    const std::size_t rowBytes = std::size_t{width} * bytesPerPixel;
    if (!TIFFIsTiled(tif)) {
        if (TIFFScanlineSize64(tif) != rowBytes) throw LoadError("TIFF: unerwartete Zeilenlänge");
        const auto line = std::make_unique_for_overwrite<std::uint8_t[]>(rowBytes);
        for (std::uint32_t y = 0; y < height; ++y) {
            if (TIFFReadScanline(tif, line.get(), y, 0) < 0) fail(file, "Lesefehler");
            row(y, line.get());
        }
        return;
    }
    std::uint32_t tileWidth = 0;
    std::uint32_t tileHeight = 0;
    TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tileWidth);
    TIFFGetField(tif, TIFFTAG_TILELENGTH, &tileHeight);
    const tmsize_t tileSize = TIFFTileSize(tif);
    const std::uint64_t tileRowBytes = std::uint64_t{tileWidth} * bytesPerPixel;
    if (tileWidth == 0 || tileHeight == 0 || tileSize <= 0 || tileSize > kMaxTiffAllocation ||
        static_cast<std::uint64_t>(tileSize) < tileRowBytes * tileHeight) {
        throw LoadError("TIFF: ungültige Kacheln");
    }
    const auto tile =
        std::make_unique_for_overwrite<std::uint8_t[]>(static_cast<std::size_t>(tileSize));
    // One band of tiles at a time, put together row by row.
    const auto band = std::make_unique_for_overwrite<std::uint8_t[]>(rowBytes * tileHeight);
    for (std::uint32_t top = 0; top < height; top += tileHeight) {
        const std::uint32_t rows = std::min(tileHeight, height - top);
        for (std::uint32_t left = 0; left < width; left += tileWidth) {
            if (TIFFReadTile(tif, tile.get(), left, top, 0, 0) < 0) fail(file, "Lesefehler");
            const std::size_t columnBytes =
                std::size_t{std::min(tileWidth, width - left)} * bytesPerPixel;
            for (std::uint32_t r = 0; r < rows; ++r) {
                std::memcpy(band.get() + r * rowBytes + left * bytesPerPixel,
                            tile.get() + r * tileRowBytes, columnBytes);
            }
        }
        for (std::uint32_t r = 0; r < rows; ++r)
            row(top + r, band.get() + r * rowBytes);
    }
}

Picture readIndexed(TIFF* tif, const MemoryFile& file, std::uint32_t width, std::uint32_t height,
                    std::uint16_t photometric) {
    Picture picture;
    picture.bitsPerPixel = 8;
    std::vector<Colour> table = indexedColourTable(tif, photometric);
    picture.bitmap = Bitmap::forOverwrite(static_cast<int>(width), static_cast<int>(height),
                                          PixelFormat::Indexed8);
    forEachRow(tif, file, width, height, 1, [&](std::uint32_t y, const std::uint8_t* row) {
        std::memcpy(picture.bitmap.row(static_cast<int>(y)), row, width);
    });
    picture.bitmap.setColourTable(std::move(table));
    return picture;
}

// 16-bit samples become 8-bit as every reader makes them: value / 257, rounded.
std::uint8_t toEightBits(std::uint16_t value) {
    return static_cast<std::uint8_t>((value + 128u) / 257u);
}

// Gray (with or without alpha) as 8-bit gray, RGB (with or without alpha) as
// Bgr24; alpha is dropped as the PNG reader drops it.
Picture readSixteenBit(TIFF* tif, const MemoryFile& file, std::uint32_t width, std::uint32_t height,
                       std::uint16_t samples, std::uint16_t photometric,
                       std::uint16_t orientation) {
    const bool gray = photometric != PHOTOMETRIC_RGB;
    const bool bottomUp = orientation == ORIENTATION_BOTLEFT || orientation == ORIENTATION_BOTRIGHT;
    const bool rightToLeft =
        orientation == ORIENTATION_TOPRIGHT || orientation == ORIENTATION_BOTRIGHT;
    Picture picture;
    picture.bitsPerPixel = 16 * samples;
    picture.bitmap = Bitmap::forOverwrite(static_cast<int>(width), static_cast<int>(height),
                                          gray ? PixelFormat::Indexed8 : PixelFormat::Bgr24);
    forEachRow(
        tif, file, width, height, 2u * samples, [&](std::uint32_t y, const std::uint8_t* bytes) {
            std::uint8_t* out = picture.bitmap.row(static_cast<int>(bottomUp ? height - 1 - y : y));
            for (std::uint32_t x = 0; x < width; ++x) {
                const std::uint32_t stored = rightToLeft ? width - 1 - x : x;
                std::uint16_t sample[4];
                std::memcpy(sample, bytes + std::size_t{stored} * 2 * samples, 2u * samples);
                if (gray) {
                    out[x] = toEightBits(sample[0]);
                } else {
                    out[3 * x] = toEightBits(sample[2]);
                    out[3 * x + 1] = toEightBits(sample[1]);
                    out[3 * x + 2] = toEightBits(sample[0]);
                }
            }
        });
    if (gray) {
        std::vector<Colour> table = codec::grayColourTable();
        if (photometric == PHOTOMETRIC_MINISWHITE) std::reverse(table.begin(), table.end());
        picture.bitmap.setColourTable(std::move(table));
    }
    return picture;
}

Picture readThroughRgba(TIFF* tif, const MemoryFile& file, std::uint32_t width,
                        std::uint32_t height, std::int64_t bitsPerPixel) {
    if (bitsPerPixel > std::numeric_limits<int>::max()) {
        throw LoadError("TIFF: zu viele Bits je Pixel");
    }
    char reason[1024] = {};
    if (!TIFFRGBAImageOK(tif, reason)) throw LoadError(std::string("TIFF: ") + reason);
    const std::size_t count = std::size_t{width} * height;
    // Not zeroed: damaged data fails long before the pages are touched.
    const auto raster = std::make_unique_for_overwrite<std::uint32_t[]>(count);
    if (!TIFFReadRGBAImageOriented(tif, width, height, raster.get(), ORIENTATION_TOPLEFT, 1)) {
        fail(file, "Lesefehler");
    }
    Picture picture;
    picture.bitsPerPixel = static_cast<int>(bitsPerPixel);
    picture.bitmap = Bitmap(static_cast<int>(width), static_cast<int>(height));
    std::uint8_t* out = picture.bitmap.bytes().data();
    for (std::size_t i = 0; i < count; ++i, out += 3) {
        const std::uint32_t abgr = raster[i];
        out[0] = static_cast<std::uint8_t>(TIFFGetB(abgr));
        out[1] = static_cast<std::uint8_t>(TIFFGetG(abgr));
        out[2] = static_cast<std::uint8_t>(TIFFGetR(abgr));
    }
    return picture;
}

}  // namespace

Picture decodeTiff(std::span<const std::uint8_t> data) {
    silenceGlobalHandlers();
    MemoryFile file{data};
    const std::unique_ptr<TIFFOpenOptions, OptionsFree> options(TIFFOpenOptionsAlloc());
    if (!options) throw LoadError("TIFF: kein Speicher");
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), recordError, &file);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), ignoreWarning, &file);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), kMaxTiffAllocation);
    const std::unique_ptr<TIFF, TiffCloser> tif(
        TIFFClientOpenExt("TIFF", "rm", &file, readFromMemory, refuseWrite, seekInMemory,
                          closeNothing, sizeOfMemory, refuseMap, unmapNothing, options.get()));
    if (!tif) fail(file, "keine TIFF-Datei");

    std::uint32_t width = 0;
    std::uint32_t height = 0;
    TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &height);
    codec::checkPictureSize(width, height);
    std::uint16_t bitsPerSample = 1;
    std::uint16_t samplesPerPixel = 1;
    std::uint16_t photometric = 0;
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_BITSPERSAMPLE, &bitsPerSample);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_SAMPLESPERPIXEL, &samplesPerPixel);
    const bool hasPhotometric = TIFFGetField(tif.get(), TIFFTAG_PHOTOMETRIC, &photometric) != 0;
    const bool indexed =
        hasPhotometric && bitsPerSample == 8 && samplesPerPixel == 1 &&
        (photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE ||
         photometric == PHOTOMETRIC_PALETTE);
    if (indexed) return readIndexed(tif.get(), file, width, height, photometric);
    std::uint16_t planar = PLANARCONFIG_CONTIG;
    std::uint16_t sampleFormat = SAMPLEFORMAT_UINT;
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_SAMPLEFORMAT, &sampleFormat);
    std::uint16_t orientation = ORIENTATION_TOPLEFT;
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_ORIENTATION, &orientation);
    const bool grayOrRgb =
        (samplesPerPixel <= 2 &&
         (photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE)) ||
        (samplesPerPixel >= 3 && samplesPerPixel <= 4 && photometric == PHOTOMETRIC_RGB);
    // Rows stored across (orientations 5 to 8) are left to libtiff.
    if (hasPhotometric && bitsPerSample == 16 && planar == PLANARCONFIG_CONTIG &&
        sampleFormat == SAMPLEFORMAT_UINT && grayOrRgb && orientation <= ORIENTATION_BOTLEFT) {
        return readSixteenBit(tif.get(), file, width, height, samplesPerPixel, photometric,
                              orientation);
    }
    // Both come from the file: their product can pass the range of int.
    return readThroughRgba(tif.get(), file, width, height,
                           std::int64_t{bitsPerSample} * samplesPerPixel);
}

}  // namespace orlenta

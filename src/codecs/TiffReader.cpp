#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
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

void readIndexedStrips(TIFF* tif, const MemoryFile& file, Bitmap& bitmap) {
    if (TIFFScanlineSize64(tif) != static_cast<std::uint64_t>(bitmap.width())) {
        throw LoadError("TIFF: unerwartete Zeilenlänge");
    }
    for (int y = 0; y < bitmap.height(); ++y) {
        if (TIFFReadScanline(tif, bitmap.row(y), static_cast<std::uint32_t>(y), 0) < 0) {
            fail(file, "Lesefehler");
        }
    }
}

void readIndexedTiles(TIFF* tif, const MemoryFile& file, Bitmap& bitmap) {
    std::uint32_t tileWidth = 0;
    std::uint32_t tileHeight = 0;
    TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tileWidth);
    TIFFGetField(tif, TIFFTAG_TILELENGTH, &tileHeight);
    const tmsize_t tileSize = TIFFTileSize(tif);
    if (tileWidth == 0 || tileHeight == 0 || tileSize <= 0 || tileSize > kMaxPixelCount ||
        static_cast<std::uint64_t>(tileSize) < std::uint64_t{tileWidth} * tileHeight) {
        throw LoadError("TIFF: ungültige Kacheln");
    }
    const auto tile =
        std::make_unique_for_overwrite<std::uint8_t[]>(static_cast<std::size_t>(tileSize));
    const auto width = static_cast<std::uint32_t>(bitmap.width());
    const auto height = static_cast<std::uint32_t>(bitmap.height());
    for (std::uint32_t top = 0; top < height; top += tileHeight) {
        for (std::uint32_t left = 0; left < width; left += tileWidth) {
            if (TIFFReadTile(tif, tile.get(), left, top, 0, 0) < 0) fail(file, "Lesefehler");
            const std::uint32_t columns = std::min(tileWidth, width - left);
            for (std::uint32_t row = 0; row < tileHeight && top + row < height; ++row) {
                std::copy_n(tile.get() + std::size_t{row} * tileWidth, columns,
                            bitmap.row(static_cast<int>(top + row)) + left);
            }
        }
    }
}

Picture readIndexed(TIFF* tif, const MemoryFile& file, std::uint32_t width, std::uint32_t height,
                    std::uint16_t photometric) {
    Picture picture;
    picture.bitsPerPixel = 8;
    std::vector<Colour> table = indexedColourTable(tif, photometric);
    picture.bitmap =
        Bitmap(static_cast<int>(width), static_cast<int>(height), PixelFormat::Indexed8);
    if (TIFFIsTiled(tif)) {
        readIndexedTiles(tif, file, picture.bitmap);
    } else {
        readIndexedStrips(tif, file, picture.bitmap);
    }
    picture.bitmap.setColourTable(std::move(table));
    return picture;
}

Picture readThroughRgba(TIFF* tif, const MemoryFile& file, std::uint32_t width,
                        std::uint32_t height, int bitsPerPixel) {
    char reason[1024] = {};
    if (!TIFFRGBAImageOK(tif, reason)) throw LoadError(std::string("TIFF: ") + reason);
    const std::size_t count = std::size_t{width} * height;
    // Not zeroed: damaged data fails long before the pages are touched.
    const auto raster = std::make_unique_for_overwrite<std::uint32_t[]>(count);
    if (!TIFFReadRGBAImageOriented(tif, width, height, raster.get(), ORIENTATION_TOPLEFT, 1)) {
        fail(file, "Lesefehler");
    }
    Picture picture;
    picture.bitsPerPixel = bitsPerPixel;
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
    return readThroughRgba(tif.get(), file, width, height, bitsPerSample * samplesPerPixel);
}

}  // namespace orlenta

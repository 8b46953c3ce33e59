/*
 * Reads a TIFF's decoded pixels run by run, unpacks their samples and works out where each stored
 * pixel belongs in the picture. forEachStoredRun picks the strip or the tile reader; both check
 * libtiff's sizes against the layout before they allocate. They then hand the callback pointers
 * into one buffer that the next read overwrites, so a callback has to use or copy the bytes before
 * it returns. The unpackers and placementFor keep no state and do not touch the file: they work
 * from a run's bytes and from the stored size.
 */
#include "codecs/TiffRows.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <string>

#include "codecs/Readers.h"

namespace orlenta::codec {

namespace {

// libtiff's recorded error comes first, as it is the more exact; fallback serves when a call
// failed without leaving a message.
[[noreturn]] void fail(const TiffMemory& memory, const char* fallback) {
    throw LoadError(std::string("TIFF: ") +
                    (memory.message.text[0] ? memory.message.text : fallback));
}

// Rows end on whole bytes, hence the + 7: 10 pixels of one 1-bit sample give (10 + 7) / 8 = 2
// bytes. The product is taken in 64 bits so that a huge row reaches the limit check in readStrips
// instead of wrapping to a small number.
std::uint64_t rowBytesOf(std::uint64_t pixels, const StoredLayout& layout) {
    return (pixels * static_cast<std::uint64_t>(layout.samplesInPlane) *
                static_cast<std::uint64_t>(layout.bitsPerSample) +
            7) /
           8;
}

void readStrips(TIFF* tif, const TiffMemory& memory, const StoredLayout& layout, int plane,
                const std::function<void(const StoredPixels&)>& run) {
    const std::uint64_t rowBytes = rowBytesOf(layout.width, layout);
    // Found by fuzzing: 65535 samples of a pixel make rows of gigabytes.
    if (rowBytes > static_cast<std::uint64_t>(kMaxTiffAllocation)) {
        throw LoadError("TIFF: zu lange Zeilen");
    }
    // TIFFReadScanline fills as many bytes as libtiff counts for a row, whatever line holds. A
    // larger count would write past the buffer, a smaller one would leave uninitialised bytes for
    // run.
    if (static_cast<std::uint64_t>(TIFFScanlineSize64(tif)) != rowBytes) {
        throw LoadError("TIFF: unerwartete Zeilenlänge");
    }
    const auto line = std::make_unique_for_overwrite<std::uint8_t[]>(rowBytes);
    for (std::uint32_t y = 0; y < layout.height; ++y) {
        if (TIFFReadScanline(tif, line.get(), y, static_cast<std::uint16_t>(plane)) < 0) {
            fail(memory, "Lesefehler");
        }
        run({y, 0, layout.width, line.get()});
    }
}

void readTiles(TIFF* tif, const TiffMemory& memory, const StoredLayout& layout, int plane,
               const std::function<void(const StoredPixels&)>& run) {
    std::uint32_t tileWidth = 0;
    std::uint32_t tileHeight = 0;
    // Both sizes stay 0 when their tag is missing, and the check below rejects 0 before it divides
    // by tileHeight.
    TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tileWidth);
    TIFFGetField(tif, TIFFTAG_TILELENGTH, &tileHeight);
    const tmsize_t tileSize = TIFFTileSize(tif);
    const std::uint64_t tileRowBytes = rowBytesOf(tileWidth, layout);
    if (tileWidth == 0 || tileHeight == 0 || tileSize <= 0 || tileSize > kMaxTiffAllocation ||
        static_cast<std::uint64_t>(tileSize) / tileHeight < tileRowBytes) {
        throw LoadError("TIFF: ungültige Kacheln");
    }
    const auto tile =
        std::make_unique_for_overwrite<std::uint8_t[]>(static_cast<std::size_t>(tileSize));
    // Steps of at most the picture's size cannot wrap around.
    for (std::uint32_t top = 0; top < layout.height; top += std::min(tileHeight, layout.height)) {
        const std::uint32_t rows = std::min(tileHeight, layout.height - top);
        for (std::uint32_t left = 0; left < layout.width;
             left += std::min(tileWidth, layout.width)) {
            if (TIFFReadTile(tif, tile.get(), left, top, 0, static_cast<std::uint16_t>(plane)) <
                0) {
                fail(memory, "Lesefehler");
            }
            // Tiles at the right and bottom edges are decoded in full, so only the part inside the
            // picture is passed on: a width of 100 with tiles of 64 gives 64 columns, then 36.
            // Rows in the buffer still lie a full tileRowBytes apart.
            const std::uint32_t columns = std::min(tileWidth, layout.width - left);
            for (std::uint32_t r = 0; r < rows; ++r) {
                run({top + r, left, columns, tile.get() + r * tileRowBytes});
            }
        }
    }
}

}  // namespace

void forEachStoredRun(TIFF* tif, const TiffMemory& memory, const StoredLayout& layout, int plane,
                      const std::function<void(const StoredPixels&)>& run) {
    if (TIFFIsTiled(tif)) {
        readTiles(tif, memory, layout, plane, run);
    } else {
        readStrips(tif, memory, layout, plane, run);
    }
}

void unpackSamples(const std::uint8_t* bytes, const SampleChoice& choice, int bits,
                   std::uint32_t* out) {
    const std::size_t first = choice.first;
    const std::size_t step = choice.step;
    // The whole-byte sizes return from inside the switch; 32 has to, because the mask further down
    // would shift by 32, which is undefined.
    switch (bits) {
        case 8:
            for (std::size_t i = 0; i < choice.count; ++i)
                out[i] = bytes[first + i * step];
            return;
        case 16:
            for (std::size_t i = 0; i < choice.count; ++i) {
                std::uint16_t v;
                // Copied rather than read through a cast pointer, since bytes need not be aligned
                // for 16-bit access.
                std::memcpy(&v, bytes + 2 * (first + i * step), 2);
                out[i] = v;
            }
            return;
        case 24:
            for (std::size_t i = 0; i < choice.count; ++i) {
                const std::uint8_t* b = bytes + 3 * (first + i * step);
                out[i] = std::endian::native == std::endian::little
                             ? std::uint32_t{b[0]} | (std::uint32_t{b[1]} << 8) |
                                   (std::uint32_t{b[2]} << 16)
                             : std::uint32_t{b[2]} | (std::uint32_t{b[1]} << 8) |
                                   (std::uint32_t{b[0]} << 16);
            }
            return;
        case 32:
            for (std::size_t i = 0; i < choice.count; ++i)
                std::memcpy(&out[i], bytes + 4 * (first + i * step), 4);
            return;
        default:
            break;
    }
    // A bit stream, most significant bit first: each sample from the bytes
    // it touches (at most 5 for 31 bits), none past its last one.
    const std::uint32_t mask = (std::uint32_t{1} << bits) - 1;
    const auto width = static_cast<std::size_t>(bits);
    for (std::size_t i = 0; i < choice.count; ++i) {
        const std::size_t bit = (first + i * step) * width;
        const std::size_t end = bit + width;
        std::uint64_t store = 0;
        for (std::size_t at = bit / 8; at < (end + 7) / 8; ++at)
            store = (store << 8) | bytes[at];
        // The shift drops the bits after the sample, the mask those before it; the outer % 8 makes
        // the shift 0 when a sample ends on a byte boundary. With 12 bits and the bytes AB CD EF,
        // sample 0 ends at bit 12 and is 0xABCD >> 4 = 0xABC; sample 1 ends at bit 24 and is
        // 0xCDEF masked to 0xDEF.
        out[i] = static_cast<std::uint32_t>(store >> ((8 - end % 8) % 8)) & mask;
    }
}

void unpackFloatSamples(const std::uint8_t* bytes, const SampleChoice& choice, int bits,
                        double* out) {
    for (std::size_t i = 0; i < choice.count; ++i) {
        const std::uint8_t* at =
            bytes + static_cast<std::size_t>(bits / 8) * (choice.first + i * choice.step);
        // Any size but 32 is read as 8 bytes, so bits has to be 32 or 64.
        if (bits == 32) {
            float v;
            std::memcpy(&v, at, 4);
            out[i] = v;
        } else {
            std::memcpy(&out[i], at, 8);
        }
    }
}

Placement placementFor(int orientation, std::uint32_t storedWidth, std::uint32_t storedHeight) {
    // Signed before any arithmetic, because steps such as -w run backwards through the picture and
    // would wrap in the unsigned type.
    const auto w = static_cast<std::ptrdiff_t>(storedWidth);
    const auto h = static_cast<std::ptrdiff_t>(storedHeight);
    const int sw = static_cast<int>(storedWidth);
    const int sh = static_cast<int>(storedHeight);
    switch (orientation) {
        case ORIENTATION_TOPRIGHT:
            return {sw, sh, w - 1, w, -1};
        case ORIENTATION_BOTRIGHT:
            return {sw, sh, (h - 1) * w + w - 1, -w, -1};
        case ORIENTATION_BOTLEFT:
            return {sw, sh, (h - 1) * w, -w, 1};
        // Stored rows are the picture's columns: stored (x, y) goes to (y, x).
        case ORIENTATION_LEFTTOP:
            return {sh, sw, 0, 1, h};
        // For a stored size of 4 x 3 the picture is 3 x 4 with origin 2, rowStep -1 and columnStep
        // 3: stored (1, 2) goes to 2 - 2 + 3 = 3, the first pixel of the second row.
        case ORIENTATION_RIGHTTOP:
            return {sh, sw, h - 1, -1, h};
        case ORIENTATION_RIGHTBOT:
            return {sh, sw, (w - 1) * h + h - 1, -1, -h};
        case ORIENTATION_LEFTBOT:
            return {sh, sw, (w - 1) * h, 1, -h};
        default:
            return {sw, sh, 0, w, 1};
    }
}

}  // namespace orlenta::codec

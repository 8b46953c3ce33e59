/*
 * Gives the codecs their common checks and conversions: the size test that precedes pixel memory,
 * 8-bit gray pictures, and little-endian reads from a file in memory. The multi-byte reads go
 * through bytesAt, whose single comparison keeps them inside the data and turns a short file into
 * a LoadError.
 */
#include "codecs/CodecSupport.h"

#include <cstring>
#include <new>

#include "codecs/PictureGate.h"
#include "codecs/Readers.h"
#include "image/GrayFrames.h"

namespace orlenta::codec {

void checkPictureSize(std::int64_t width, std::int64_t height) {
    if (width <= 0 || height <= 0) throw LoadError("Das Bild hat keine gültige Größe");
    // Each side alone may already exceed the limit, so the product cannot overflow.
    if (width > kMaxPixelCount || height > kMaxPixelCount || width * height > kMaxPixelCount) {
        throw LoadError("Das Bild ist zu groß");
    }
    announcePictureSize(width, height);
}

std::vector<Colour> grayColourTable(int levels) {
    std::vector<Colour> table(static_cast<std::size_t>(levels));
    for (int i = 0; i < levels; ++i) {
        // Four levels give 0, 85, 170 and 255. A single level is black, which also avoids dividing
        // by zero.
        table[static_cast<std::size_t>(i)] =
            Graufarbe(static_cast<std::uint8_t>(levels > 1 ? i * 255 / (levels - 1) : 0));
    }
    return table;
}

std::optional<Bitmap> grayLevels(const Bitmap& bitmap) {
    if (!holdsOnlyGrays(bitmap)) return std::nullopt;
    const std::vector<Colour> grays = grayColourTable();
    // The table must match entry for entry; grays in another order are converted below, so that
    // each index equals its gray.
    if (bitmap.format() == PixelFormat::Indexed8 && bitmap.colourTable() == grays) return bitmap;
    const Bitmap frame = reducedToEightBits(asGrayFrame(bitmap));
    Bitmap levels = Bitmap::forOverwrite(frame.width(), frame.height(), PixelFormat::Indexed8);
    for (int y = 0; y < frame.height(); ++y) {
        // A gray sample can be copied as an index because entry i of the table is gray i.
        std::memcpy(levels.row(y), frame.samples<std::uint8_t>(y),
                    static_cast<std::size_t>(frame.width()));
    }
    levels.setColourTable(grays);
    return levels;
}

bool appendBytes(std::vector<std::uint8_t>& out, const void* data, std::size_t size) noexcept {
    try {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        out.insert(out.end(), bytes, bytes + size);
        return true;
    } catch (const std::bad_alloc&) {
        // A failed allocation and a size beyond what a vector can hold both become false, which
        // the callback can report in its library's own way.
        return false;
    } catch (const std::length_error&) {
        return false;
    }
}

void throwTruncated() {
    throw LoadError("Die Datei ist abgeschnitten");
}

std::span<const std::uint8_t> bytesAt(std::span<const std::uint8_t> data, std::size_t at,
                                      std::size_t size) {
    // Comparing size with what is left avoids at + size, which could overflow. With 10 bytes, at 8
    // and size 4, 4 > 2 throws.
    if (at > data.size() || size > data.size() - at) throwTruncated();
    return data.subspan(at, size);
}

std::uint8_t readU8(std::span<const std::uint8_t> data, std::size_t at) {
    return bytesAt(data, at, 1)[0];
}

std::uint16_t readU16(std::span<const std::uint8_t> data, std::size_t at) {
    const auto b = bytesAt(data, at, 2);
    return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
}

std::uint32_t readU32(std::span<const std::uint8_t> data, std::size_t at) {
    const auto b = bytesAt(data, at, 4);
    // Widened before shifting, because a promoted int could overflow at << 24.
    return std::uint32_t{b[0]} | (std::uint32_t{b[1]} << 8) | (std::uint32_t{b[2]} << 16) |
           (std::uint32_t{b[3]} << 24);
}

std::int32_t readI32(std::span<const std::uint8_t> data, std::size_t at) {
    return static_cast<std::int32_t>(readU32(data, at));
}

}  // namespace orlenta::codec

/*
 * Decodes a bitmap that starts at its info header, either into a Picture (decodeDib) or into a
 * description of where its rows lie (plainRowsOf). Both read the header, check the encoding and
 * then the size, and only then read the colour table and settle where the pixels start. The order
 * matters: the table and row arithmetic rely on a supported bit count and positive sides. Up to 8
 * bits per pixel end as indices, more as blue, green, red bytes.
 */
#include "codecs/DibReader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <string>
#include <utility>
#include <vector>

#include "codecs/CodecSupport.h"
#include "codecs/Readers.h"

namespace orlenta::codec {
namespace {

constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiRle8 = 1;
constexpr std::uint32_t kBiRle4 = 2;
constexpr std::uint32_t kBiBitfields = 3;
constexpr std::uint32_t kBiAlphaBitfields = 6;

constexpr std::size_t kCoreHeaderSize = 12;
constexpr std::size_t kInfoHeaderSize = 40;
// From this size on the colour masks are part of the header.
constexpr std::size_t kHeaderSizeWithMasks = 52;

// The defaults stand for what the 12-byte header does not store: no compression and no colour
// count.
struct DibHeader {
    std::size_t size = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;
    bool topDown = false;
    int bitCount = 0;
    std::uint32_t compression = kBiRgb;
    std::uint32_t coloursUsed = 0;
    std::array<std::uint32_t, 3> masks{};  // red, green, blue

    bool isCore() const { return size == kCoreHeaderSize; }
    bool hasBitfields() const {
        return compression == kBiBitfields || compression == kBiAlphaBitfields;
    }
};

DibHeader readHeader(std::span<const std::uint8_t> dib, DibHeight height) {
    DibHeader h;
    h.size = readU32(dib, 0);
    if (h.isCore()) {
        // The 12-byte header holds unsigned 16-bit sides, so its rows are never top-down.
        h.width = readU16(dib, 4);
        h.height = readU16(dib, 6);
        h.bitCount = readU16(dib, 10);
    } else if (h.size >= kInfoHeaderSize) {
        h.width = readI32(dib, 4);
        h.height = readI32(dib, 8);
        h.bitCount = readU16(dib, 14);
        h.compression = readU32(dib, 16);
        h.coloursUsed = readU32(dib, 32);
        if (h.hasBitfields()) {
            // From 52 bytes on the masks lie inside the header, at 40. A shorter header is
            // followed by them, which for the 40-byte one is offset 40 again.
            const std::size_t at = h.size >= kHeaderSizeWithMasks ? kInfoHeaderSize : h.size;
            for (std::size_t i = 0; i < h.masks.size(); ++i) {
                h.masks[i] = readU32(dib, at + 4 * i);
            }
        }
    } else {
        throw LoadError("Unbekannter Bitmap-Kopf der Größe " + std::to_string(h.size));
    }
    if (h.height < 0) {
        h.topDown = true;
        // The 64-bit height lets even -2147483648 be negated without overflow.
        h.height = -h.height;
    }
    // Halved after the sign is gone: a stored 64 gives 32 rows. A stored 1 gives 0, which
    // checkPictureSize rejects.
    if (height == DibHeight::Halved) h.height /= 2;
    return h;
}

// Once this returns, the bit count is 1, 4, 8, 16, 24 or 32. readColourTable shifts by it and
// convertRow's default case takes it for 16 or 32, so a new depth must be handled there too.
void checkEncoding(const DibHeader& h) {
    const int bits = h.bitCount;
    bool supported = false;
    switch (h.compression) {
        case kBiRgb:
            supported =
                bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
            break;
        case kBiRle8:
            supported = bits == 8;
            break;
        case kBiRle4:
            supported = bits == 4;
            break;
        case kBiBitfields:
        case kBiAlphaBitfields:
            supported = bits == 16 || bits == 32;
            break;
        default:
            break;
    }
    if (!supported) {
        throw LoadError("Bitmap mit " + std::to_string(bits) + " Bit je Pixel und Kompression " +
                        std::to_string(h.compression) + " wird nicht unterstützt");
    }
}

// Behind a 40-byte header, three masks (12 bytes) or four with alpha (16 bytes) come before the
// table.
std::size_t colourTableStart(const DibHeader& h) {
    if (h.size == kInfoHeaderSize && h.compression == kBiBitfields) return h.size + 12;
    if (h.size == kInfoHeaderSize && h.compression == kBiAlphaBitfields) return h.size + 16;
    return h.size;
}

struct ColourTable {
    std::vector<Colour> colours;
    std::size_t end = 0;  // where the pixels follow when no file header says otherwise
};

ColourTable readColourTable(std::span<const std::uint8_t> dib, const DibHeader& h,
                            std::optional<std::size_t> pixelOffset) {
    const std::size_t start = colourTableStart(h);
    const std::size_t entrySize = h.isCore() ? 3 : 4;
    const bool indexed = h.bitCount <= 8;
    const std::size_t maxEntries = indexed ? std::size_t{1} << h.bitCount : 256;
    // The 12-byte header has no count and a count of 0 means a full table, so 4 bits give 16
    // entries. Above 8 bits a table is optional, and its count serves only to find its end.
    std::size_t count = indexed && (h.isCore() || h.coloursUsed == 0)
                            ? maxEntries
                            : std::min<std::size_t>(h.coloursUsed, maxEntries);
    // Some writers store fewer entries than they declare; the pixel offset tells.
    if (pixelOffset && *pixelOffset >= start && *pixelOffset < start + count * entrySize) {
        // With a table at 40 and 256 declared entries of 4 bytes, an offset of 104 leaves (104 -
        // 40) / 4 = 16 entries.
        count = (*pixelOffset - start) / entrySize;
    }
    ColourTable table;
    table.end = start + count * entrySize;
    if (!indexed) return table;
    const auto bytes = bytesAt(dib, start, count * entrySize);
    table.colours.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* e = bytes.data() + i * entrySize;
        // Entries are stored blue, green, red; a fourth byte is skipped.
        table.colours.push_back(rgbColour(e[2], e[1], e[0]));
    }
    return table;
}

// One colour channel of a 16- or 32-bit pixel, scaled to 8 bits.
class ChannelMask {
  public:
    // Mask 0x03E0 gives shift 5 and 5 bits.
    explicit ChannelMask(std::uint32_t mask)
        : mask_(mask),
          shift_(mask ? std::countr_zero(mask) : 0),
          bits_(mask ? std::bit_width(mask >> shift_) : 0) {}

    // round(v * 255 / largest) for every width, 8 bits and more included.
    std::uint8_t operator()(std::uint32_t pixel) const {
        // An empty mask would make max 0 and the division below fail.
        if (bits_ == 0) return 0;
        const std::uint64_t v = (pixel & mask_) >> shift_;
        const std::uint64_t max = (std::uint64_t{1} << bits_) - 1;
        // Adding max / 2 rounds to nearest: 16 of 31 gives (4080 + 15) / 31 = 132. A 32-bit wide
        // mask needs the 64-bit arithmetic.
        return static_cast<std::uint8_t>((v * 255 + max / 2) / max);
    }

  private:
    std::uint32_t mask_;
    // Must stay declared before bits_, whose initialiser uses it.
    int shift_;
    int bits_;
};

// Without masks in the file, 16-bit pixels hold 5 bits a channel and 32-bit ones 8, their top byte
// ignored. 24-bit rows are copied and need none.
std::array<std::uint32_t, 3> effectiveMasks(const DibHeader& h) {
    if (h.hasBitfields()) return h.masks;
    if (h.bitCount == 16) return {0x7C00u, 0x03E0u, 0x001Fu};
    return {0x00FF0000u, 0x0000FF00u, 0x000000FFu};
}

void convertRow(const DibHeader& h, const std::array<ChannelMask, 3>& masks,
                const std::uint8_t* src, std::uint8_t* dst) {
    const auto width = static_cast<std::size_t>(h.width);
    switch (h.bitCount) {
        case 1:
            for (std::size_t x = 0; x < width; ++x) {
                // The leftmost pixel is the highest bit: x = 10 is bit 5 of byte 1.
                dst[x] = (src[x >> 3] >> (7 - (x & 7))) & 1;
            }
            break;
        case 4:
            for (std::size_t x = 0; x < width; ++x) {
                // Even pixels sit in the high half of their byte.
                dst[x] = (x & 1) ? (src[x >> 1] & 0x0F) : (src[x >> 1] >> 4);
            }
            break;
        case 8:
            std::copy(src, src + width, dst);
            break;
        case 24:
            std::copy(src, src + 3 * width, dst);
            break;
        default: {
            const std::size_t step = static_cast<std::size_t>(h.bitCount) / 8;
            for (std::size_t x = 0; x < width; ++x, src += step, dst += 3) {
                std::uint32_t pixel = std::uint32_t{src[0]} | (std::uint32_t{src[1]} << 8);
                if (step == 4) {
                    pixel |= (std::uint32_t{src[2]} << 16) | (std::uint32_t{src[3]} << 24);
                }
                // The masks run red, green, blue and the bitmap's bytes blue, green, red, hence
                // the reversed indices.
                dst[0] = masks[2](pixel);
                dst[1] = masks[1](pixel);
                dst[2] = masks[0](pixel);
            }
        }
    }
}

Bitmap readUncompressed(std::span<const std::uint8_t> dib, std::size_t pixelStart,
                        const DibHeader& h) {
    const std::uint64_t rowBits = static_cast<std::uint64_t>(h.width) * h.bitCount;
    // Rows are padded to 32 bits: 3 pixels of 24 bits are 72 bits, so the stride is 12 and
    // rowBytes 9.
    const std::uint64_t stride = (rowBits + 31) / 32 * 4;
    const std::uint64_t rowBytes = (rowBits + 7) / 8;
    // At least 1 after checkPictureSize, so rows - 1 cannot wrap.
    const auto rows = static_cast<std::uint64_t>(h.height);
    // The last row often goes without its padding.
    const auto pixels = bytesAt(dib, pixelStart, (rows - 1) * stride + rowBytes);
    // Created after the length check, so a truncated file fails before its pixel memory is taken.
    Bitmap bitmap(static_cast<int>(h.width), static_cast<int>(h.height),
                  h.bitCount <= 8 ? PixelFormat::Indexed8 : PixelFormat::Bgr24);
    const std::array<std::uint32_t, 3> m = effectiveMasks(h);
    const std::array<ChannelMask, 3> masks{ChannelMask(m[0]), ChannelMask(m[1]), ChannelMask(m[2])};
    for (std::uint64_t fileRow = 0; fileRow < rows; ++fileRow) {
        const auto y = static_cast<int>(h.topDown ? fileRow : rows - 1 - fileRow);
        // convertRow reads through bare pointers; the one bytesAt above covers every row it is
        // given.
        convertRow(h, masks, pixels.data() + fileRow * stride, bitmap.row(y));
    }
    return bitmap;
}

// Run-length encoded 4- and 8-bit pixels. Pixels the runs never reach keep
// index 0; runs past the right edge are clipped.
void readRunLength(std::span<const std::uint8_t> data, const DibHeader& h, Bitmap& bitmap) {
    const bool fourBit = h.compression == kBiRle4;
    const std::int64_t width = h.width;
    const std::int64_t height = h.height;
    std::int64_t x = 0;
    std::int64_t fileRow = 0;
    // x moves on even when the pixel is dropped, so an overlong run does not spill into the next
    // row. Neither position can become negative, so only the upper bounds are tested.
    const auto put = [&](std::uint8_t index) {
        if (x < width && fileRow < height) {
            const auto y = static_cast<int>(h.topDown ? fileRow : height - 1 - fileRow);
            bitmap.row(y)[x] = index;
        }
        ++x;
    };
    std::size_t at = 0;
    // Each pass consumes at least two bytes, so data that ends before the last row or the end mark
    // runs into LoadError instead of looping.
    while (fileRow < height) {
        const std::uint8_t count = readU8(data, at);
        const std::uint8_t value = readU8(data, at + 1);
        at += 2;
        if (count > 0) {
            for (int i = 0; i < count; ++i) {
                // In 4-bit data a run alternates two pixels: count 5 with value 0x12 gives 1, 2,
                // 1, 2, 1.
                put(fourBit ? ((i & 1) ? (value & 0x0F) : (value >> 4)) : value);
            }
        } else if (value == 0) {  // end of line
            x = 0;
            ++fileRow;
        } else if (value == 1) {  // end of bitmap
            return;
        } else if (value == 2) {  // move right and up
            x += readU8(data, at);
            fileRow += readU8(data, at + 1);
            at += 2;
        } else {  // literal pixels, padded to an even number of bytes
            // Five 4-bit pixels take 3 bytes, and at then moves on by 4.
            const std::size_t bytes = fourBit ? (value + 1u) / 2 : value;
            const auto literal = bytesAt(data, at, bytes);
            for (int i = 0; i < value; ++i) {
                const std::uint8_t byte = literal[fourBit ? static_cast<std::size_t>(i) / 2 : i];
                put(fourBit ? ((i & 1) ? (byte & 0x0F) : (byte >> 4)) : byte);
            }
            at += (bytes + 1) & ~std::size_t{1};
        }
    }
}

// An offset that points into the header or masks is ignored. One inside the declared table is
// accepted, as readColourTable has shortened the table to match.
std::size_t pixelStartOf(const DibHeader& h, const ColourTable& table,
                         std::optional<std::size_t> pixelOffset) {
    return pixelOffset && *pixelOffset >= colourTableStart(h) ? *pixelOffset : table.end;
}

}  // namespace

std::optional<PlainRows> plainRowsOf(std::span<const std::uint8_t> dib,
                                     std::optional<std::size_t> pixelOffset) {
    const DibHeader h = readHeader(dib, DibHeight::AsStored);
    checkEncoding(h);
    // Only these two depths are stored just as the bitmap holds them; run lengths, masks and other
    // depths go to decodeDib.
    if (h.compression != kBiRgb || (h.bitCount != 8 && h.bitCount != 24)) return std::nullopt;
    // Not before: a picture that is no plain one is announced by decodeDib.
    checkPictureSize(h.width, h.height);
    ColourTable table = readColourTable(dib, h, pixelOffset);
    PlainRows rows;
    rows.width = static_cast<int>(h.width);
    rows.height = static_cast<int>(h.height);
    rows.bitsPerPixel = h.bitCount;
    rows.topDown = h.topDown;
    // Only a position: whether the pixels fit the file is not checked here, and minimumLength()
    // tells how many bytes they need.
    rows.pixelStart = pixelStartOf(h, table, pixelOffset);
    rows.rowBytes = static_cast<std::size_t>(h.width) * static_cast<std::size_t>(h.bitCount / 8);
    rows.stride = (rows.rowBytes + 3) & ~std::size_t{3};
    rows.colours = std::move(table.colours);
    return rows;
}

Picture decodeDib(std::span<const std::uint8_t> dib, std::optional<std::size_t> pixelOffset,
                  DibHeight height) {
    const DibHeader h = readHeader(dib, height);
    checkEncoding(h);
    checkPictureSize(h.width, h.height);
    ColourTable table = readColourTable(dib, h, pixelOffset);
    const std::size_t pixelStart = pixelStartOf(h, table, pixelOffset);
    const bool indexed = h.bitCount <= 8;

    Picture picture;
    // The depth of the file, not of the bitmap: a 4-bit picture is held as Indexed8.
    picture.bitsPerPixel = h.bitCount;
    if (h.compression == kBiRle8 || h.compression == kBiRle4) {
        // subspan requires a start within the data; the uncompressed path checks its range in
        // bytesAt.
        if (pixelStart > dib.size()) throwTruncated();
        Bitmap bitmap(static_cast<int>(h.width), static_cast<int>(h.height), PixelFormat::Indexed8);
        readRunLength(dib.subspan(pixelStart), h, bitmap);
        picture.bitmap = std::move(bitmap);
    } else {
        picture.bitmap = readUncompressed(dib, pixelStart, h);
    }
    if (indexed) picture.bitmap.setColourTable(std::move(table.colours));
    return picture;
}

}  // namespace orlenta::codec

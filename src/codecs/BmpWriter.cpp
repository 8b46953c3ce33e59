#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "codecs/CodecSupport.h"
#include "codecs/Writers.h"
#include "image/GrayFrames.h"

namespace orlenta {

namespace {

constexpr std::uint32_t kHeadersSize = 14 + 40;

class LittleEndianWriter {
  public:
    explicit LittleEndianWriter(std::vector<std::uint8_t>& out) : out_(out) {}
    void u16(std::uint32_t v) {
        out_.push_back(static_cast<std::uint8_t>(v));
        out_.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    void u32(std::uint32_t v) {
        u16(v & 0xFFFFu);
        u16(v >> 16);
    }

  private:
    std::vector<std::uint8_t>& out_;
};

// Bytes [offset, offset + out.size()) of a 24-bit row whose pixels are the
// gray samples of row, then zeros for the padding.
void fillGrayRow(const std::uint8_t* row, std::size_t width, std::size_t offset,
                 std::span<std::uint8_t> out) {
    const std::size_t pixelBytes = 3 * width;
    const std::size_t end = offset + out.size();
    std::uint8_t* o = out.data();
    std::size_t b = offset;
    for (; b < end && b % 3 != 0 && b < pixelBytes; ++b)
        *o++ = row[b / 3];
    for (std::size_t x = b / 3; b + 3 <= end && b + 3 <= pixelBytes; b += 3, ++x, o += 3)
        o[0] = o[1] = o[2] = row[x];
    for (; b < end; ++b)
        *o++ = b < pixelBytes ? row[b / 3] : 0;
}

// Bgr24 as 24 bits, Indexed8 as 8 bits with its colour table; the rows are
// the bitmap's own, bottom-up. A gray frame (its 8-bit reduction) writes as
// 24 bits, its rows made into colour as they are written.
FileBytes writeBitmap(const Bitmap& original) {
    FileBytes file;
    const Bitmap& bitmap = file.keep(reducedToEightBits(original));
    const bool indexed = bitmap.format() == PixelFormat::Indexed8;
    const bool gray = bitmap.isGray();
    // An empty table would read as 256 entries; one black entry keeps every pixel black.
    const std::vector<Colour> table = !indexed                       ? std::vector<Colour>{}
                                      : bitmap.colourTable().empty() ? std::vector<Colour>{0}
                                                                     : bitmap.colourTable();
    const std::size_t rowBytes =
        gray ? 3 * static_cast<std::size_t>(bitmap.width()) : bitmap.stride();
    const std::size_t paddedRow = (rowBytes + 3) & ~std::size_t{3};
    const auto imageSize = static_cast<std::uint32_t>(paddedRow * bitmap.height());
    const auto pixelOffset = static_cast<std::uint32_t>(kHeadersSize + 4 * table.size());

    std::vector<std::uint8_t> headers;
    headers.reserve(pixelOffset);
    LittleEndianWriter le(headers);
    headers.push_back('B');
    headers.push_back('M');
    le.u32(pixelOffset + imageSize);
    le.u32(0);  // reserved
    le.u32(pixelOffset);
    le.u32(40);  // BITMAPINFOHEADER
    le.u32(static_cast<std::uint32_t>(bitmap.width()));
    le.u32(static_cast<std::uint32_t>(bitmap.height()));  // positive: bottom-up
    le.u16(1);                                            // planes
    le.u16(indexed ? 8 : 24);
    le.u32(0);  // uncompressed
    le.u32(imageSize);
    le.u32(0);  // horizontal resolution unknown
    le.u32(0);  // vertical resolution unknown
    le.u32(static_cast<std::uint32_t>(table.size()));
    le.u32(0);  // all colours important
    for (const Colour c : table) {
        headers.push_back(blueOf(c));
        headers.push_back(greenOf(c));
        headers.push_back(redOf(c));
        headers.push_back(0);
    }
    file.appendOwned(std::move(headers));
    for (int y = bitmap.height() - 1; y >= 0; --y) {
        if (gray) {
            file.appendMade(paddedRow, [row = bitmap.row(y), width = bitmap.width()](
                                           std::size_t offset, std::span<std::uint8_t> out) {
                fillGrayRow(row, static_cast<std::size_t>(width), offset, out);
            });
            continue;
        }
        file.append({bitmap.row(y), rowBytes});
        file.appendZeros(paddedRow - rowBytes);
    }
    return file;
}

}  // namespace

FileBytes bmp24FileBytes(const Bitmap& bitmap) {
    return writeBitmap(bitmap.format() == PixelFormat::Indexed8 ? bitmap.toBgr24() : bitmap);
}

FileBytes bmpFileBytes(const Bitmap& bitmap) {
    return writeBitmap(bitmap);
}

FileBytes compactBmpFileBytes(const Bitmap& bitmap) {
    if (bitmap.format() != PixelFormat::Indexed8) {
        if (const std::optional<Bitmap> gray = codec::grayLevels(bitmap)) return writeBitmap(*gray);
    }
    return writeBitmap(bitmap);
}

std::vector<std::uint8_t> encodeBmp24(const Bitmap& bitmap) {
    return bmp24FileBytes(bitmap).joined();
}

std::vector<std::uint8_t> encodeBmp(const Bitmap& bitmap) {
    return bmpFileBytes(bitmap).joined();
}

}  // namespace orlenta

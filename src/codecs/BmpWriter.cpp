#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "codecs/CodecSupport.h"
#include "codecs/Writers.h"
#include "image/GrayAsColour.h"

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
    // Low half first: 1078, or 0x436, becomes the bytes 36 04 00 00.
    void u32(std::uint32_t v) {
        u16(v & 0xFFFFu);
        u16(v >> 16);
    }

  private:
    std::vector<std::uint8_t>& out_;
};

// The 24-bit rows of a gray frame or an Indexed8 bitmap, made one at a time
// while the file is written.
class ColourRows {
  public:
    explicit ColourRows(const Bitmap& bitmap) : bitmap_(bitmap) {
        if (bitmap.isGray()) {
            gray_.emplace(bitmap);
            return;
        }
        const std::vector<Colour>& table = bitmap.colourTable();
        for (std::size_t i = 0; i < table.size(); ++i) {
            bgr0_[i] = std::uint32_t{blueOf(table[i])} | std::uint32_t{greenOf(table[i])} << 8 |
                       std::uint32_t{redOf(table[i])} << 16;
        }
    }

    // Row y, 3 * width bytes.
    void row(int y, std::uint8_t* out) {
        if (gray_) {
            gray_->row(y, out);
            return;
        }
        // Each pixel one four-byte store, whose last byte the next overwrites.
        const std::uint8_t* indices = bitmap_.row(y);
        const int width = bitmap_.width();
        for (int x = 0; x + 1 < width; ++x, out += 3)
            std::memcpy(out, &bgr0_[indices[x]], 4);
        if (width > 0) std::memcpy(out, &bgr0_[indices[width - 1]], 3);
    }

  private:
    const Bitmap& bitmap_;
    std::optional<GrayAsColour> gray_;
    // Blue, green, red and 0 of each entry; indices past the table's end are black.
    std::array<std::uint32_t, 256> bgr0_{};
};

// Bytes [offset, offset + out.size()) of row y as a file holds it: its
// pixels, then zeros up to paddedRow. A row is made whole at once but for
// one longer than the writer's buffer.
void fillRow(ColourRows& rows, int y, std::size_t pixelBytes, std::size_t paddedRow,
             std::size_t offset, std::span<std::uint8_t> out) {
    if (offset == 0 && out.size() == paddedRow) {
        rows.row(y, out.data());
        std::fill(out.begin() + static_cast<std::ptrdiff_t>(pixelBytes), out.end(), 0);
        return;
    }
    std::vector<std::uint8_t> whole(paddedRow, 0);
    rows.row(y, whole.data());
    std::copy_n(whole.begin() + static_cast<std::ptrdiff_t>(offset), out.size(), out.begin());
}

// The rows are the bitmap's own, bottom-up: Bgr24 as 24 bits, Indexed8 as 8
// bits with its colour table. A gray frame, and with colour set an Indexed8
// bitmap too, writes as 24 bits, its rows made into colour as they are
// written, so no 24-bit copy of the picture is ever held.
FileBytes writeBitmap(const Bitmap& original, bool colour) {
    FileBytes file;
    const Bitmap& bitmap = file.keep(original);
    const bool made = bitmap.isGray() || (colour && bitmap.format() == PixelFormat::Indexed8);
    const bool indexed = !made && bitmap.format() == PixelFormat::Indexed8;
    // An empty table would read as 256 entries; one black entry keeps every pixel black.
    const std::vector<Colour> table = !indexed                       ? std::vector<Colour>{}
                                      : bitmap.colourTable().empty() ? std::vector<Colour>{0}
                                                                     : bitmap.colourTable();
    const std::size_t rowBytes =
        made ? 3 * static_cast<std::size_t>(bitmap.width()) : bitmap.stride();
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
    const auto rows = made ? std::make_shared<ColourRows>(bitmap) : nullptr;
    for (int y = bitmap.height() - 1; y >= 0; --y) {
        if (made) {
            file.appendMade(paddedRow, [rows, y, rowBytes, paddedRow](std::size_t offset,
                                                                      std::span<std::uint8_t> out) {
                fillRow(*rows, y, rowBytes, paddedRow, offset, out);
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
    return writeBitmap(bitmap, true);
}

FileBytes bmpFileBytes(const Bitmap& bitmap) {
    return writeBitmap(bitmap, false);
}

FileBytes compactBmpFileBytes(const Bitmap& bitmap) {
    if (bitmap.format() != PixelFormat::Indexed8) {
        if (const std::optional<Bitmap> gray = codec::grayLevels(bitmap)) {
            return writeBitmap(*gray, false);
        }
    }
    return writeBitmap(bitmap, false);
}

std::vector<std::uint8_t> encodeBmp24(const Bitmap& bitmap) {
    return bmp24FileBytes(bitmap).joined();
}

std::vector<std::uint8_t> encodeBmp(const Bitmap& bitmap) {
    return bmpFileBytes(bitmap).joined();
}

}  // namespace orlenta

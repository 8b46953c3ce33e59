// Uncompressed bitmap files of 8 and 24 bits, the usual output of cameras'
// tools, are read straight into the bitmap's rows: no copy of the file in
// memory, and only the bytes around the rows are kept as its source.

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "codecs/BmpFileReader.h"
#include "codecs/CodecSupport.h"
#include "codecs/DibReader.h"
#include "codecs/Readers.h"

namespace orlenta::codec {

namespace {

constexpr std::size_t kFileHeaderSize = 14;
// Headers and colour tables fit many times over.
constexpr std::uint64_t kHeadSize = 64 * 1024;

struct Layout {
    PlainRows rows;
    std::uint64_t start = 0;   // of the rows in the file
    std::uint64_t length = 0;  // bytes the rows take in the file
};

// None where the file is no plain bitmap, or its header lies beyond the head.
std::optional<Layout> layoutOf(const InputFile& in, std::span<const std::uint8_t> head) {
    if (head.size() < kFileHeaderSize || readU16(head, 0) != 0x4D42) return std::nullopt;
    const std::uint32_t pixelOffset = readU32(head, 10);
    std::optional<PlainRows> rows;
    try {
        rows = plainRowsOf(head.subspan(kFileHeaderSize),
                           pixelOffset >= kFileHeaderSize
                               ? std::optional<std::size_t>(pixelOffset - kFileHeaderSize)
                               : std::nullopt);
    } catch (const LoadError&) {
        if (head.size() == in.size()) throw;
        return std::nullopt;  // perhaps only the head was too short: the whole file decides
    }
    if (!rows || kFileHeaderSize + rows->pixelStart > head.size()) return std::nullopt;
    const std::uint64_t start = kFileHeaderSize + rows->pixelStart;
    Layout layout{std::move(*rows), start, 0};
    // Checked before any pixel memory is taken.
    const std::uint64_t minimum = layout.rows.minimumLength();
    if (in.size() < layout.start || in.size() - layout.start < minimum) throwTruncated();
    const std::uint64_t full = layout.rows.stride * static_cast<std::uint64_t>(layout.rows.height);
    layout.length = in.size() - layout.start >= full ? full : minimum;
    return layout;
}

}  // namespace

std::optional<Picture> readPlainBmpFile(const InputFile& in) {
    std::vector<std::uint8_t> head(static_cast<std::size_t>(std::min(in.size(), kHeadSize)));
    in.readAt(0, head);
    const std::optional<Layout> layout = layoutOf(in, head);
    if (!layout) return std::nullopt;
    const PlainRows& rows = layout->rows;

    Picture picture;
    picture.bitsPerPixel = rows.bitsPerPixel;
    picture.bitmap =
        Bitmap::forOverwrite(rows.width, rows.height,
                             rows.bitsPerPixel == 8 ? PixelFormat::Indexed8 : PixelFormat::Bgr24);
    const std::size_t paddingPerRow = rows.stride - rows.rowBytes;
    std::vector<std::uint8_t> padding(paddingPerRow * static_cast<std::size_t>(rows.height));
    std::vector<iovec> pieces;
    pieces.reserve(2 * static_cast<std::size_t>(rows.height));
    std::uint64_t left = layout->length;
    for (int fileRow = 0; fileRow < rows.height; ++fileRow) {
        const int y = rows.topDown ? fileRow : rows.height - 1 - fileRow;
        pieces.push_back({picture.bitmap.row(y), rows.rowBytes});
        const auto pad =
            static_cast<std::size_t>(std::min<std::uint64_t>(paddingPerRow, left - rows.rowBytes));
        if (pad > 0) pieces.push_back({padding.data() + fileRow * paddingPerRow, pad});
        left -= rows.rowBytes + pad;
    }
    in.readAt(layout->start, pieces);
    if (rows.bitsPerPixel == 8) picture.bitmap.setColourTable(rows.colours);

    SourceFile source{FileFormat::Bmp, {}, std::nullopt};
    if (std::all_of(padding.begin(), padding.end(), [](std::uint8_t b) { return b == 0; })) {
        const std::uint64_t end = layout->start + layout->length;
        source.bytes.assign(head.begin(),
                            head.begin() + static_cast<std::ptrdiff_t>(layout->start));
        source.bytes.resize(static_cast<std::size_t>(layout->start + (in.size() - end)));
        in.readAt(end, std::span(source.bytes).subspan(static_cast<std::size_t>(layout->start)));
        source.cutRows =
            CutRows{static_cast<std::size_t>(layout->start),
                    static_cast<std::size_t>(layout->length), rows.stride, rows.topDown};
    } else {
        // Padding the bitmap cannot give back: keep the whole file.
        source.bytes = in.readAll();
    }
    picture.source = std::move(source);
    return picture;
}

}  // namespace orlenta::codec

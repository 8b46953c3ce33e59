#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <memory>
#include <new>
#include <span>
#include <string>

#include "codecs/CodecSupport.h"
#include "codecs/PngRowFilter.h"
#include "codecs/Writers.h"
#include "image/PixelMemory.h"

namespace orlenta {

namespace {

constexpr const char* kCannotEncode = "Das PNG-Bild kann nicht erzeugt werden: ";
constexpr const char* kEmpty = "das Bild hat keine Pixel";
constexpr const char* kNoMemory = "kein Speicher";
constexpr const char* kCompressionFailed = "die Kompression ist fehlgeschlagen";

// Against libpng with zlib at level 7, on the noisy gray benchmark scene:
// 0.90 of its file in 0.10-0.11 of its time. Level 5 saves 0.3 % more in
// 1.6 times this level's time; level 6 saves 3 % more but needs a quarter of
// libpng's time, no margin left; levels 2 and 3 write 1-2.5 % more.
constexpr int kCompressionLevel = 4;
// Rows that shrink to less than 1/16 at level 4 (clean gradients, flat
// areas) would come out several times larger than zlib's level 7 makes them;
// level 8 gets below it again and costs little more than level 7 on them.
constexpr int kSmoothLevel = 8;
constexpr std::size_t kSmoothRatio = 16;
// The sample that tells them apart: this many bands of rows across the picture,
// together about 1/16 of it.
constexpr std::size_t kSampleBands = 16;
constexpr std::size_t kSampleFraction = 16;

// Readers take the compressed data a chunk at a time; at this size the
// chunk headers add 0.02 %.
constexpr std::size_t kIdatChunkSize = 65536;

constexpr std::array<std::uint8_t, 8> kSignature{137, 'P', 'N', 'G', '\r', '\n', 26, '\n'};
constexpr std::size_t kIhdrSize = 13;
constexpr std::size_t kChunkFraming = 12;  // length, type, checksum
constexpr std::uint8_t kBitDepth = 8;
constexpr std::uint8_t kColourTypeRgb = 2;

[[noreturn]] void fail(const char* reason) {
    throw SaveError(std::string(kCannotEncode) + reason);
}

// Pixel memory: large buffers without zero-filling, their untouched pages never taken.
struct Buffer {
    PixelMemory memory;
    std::size_t size = 0;

    std::span<const std::uint8_t> span() const noexcept { return {memory.data(), size}; }
};

// The Sub-filtered RGB rows of a gray frame of white level 255: all three
// channels of a pixel are its sample, so each byte is the sample less the
// one to its left.
void filterGrayRowsSub(const Bitmap& gray, std::uint8_t* out) {
    constexpr std::uint8_t kSubFilter = 1;
    for (int y = 0; y < gray.height(); ++y) {
        const std::uint8_t* row = gray.samples<std::uint8_t>(y);
        *out++ = kSubFilter;
        std::uint8_t left = 0;
        for (int x = 0; x < gray.width(); ++x, out += 3) {
            const auto d = static_cast<std::uint8_t>(row[x] - left);
            out[0] = out[1] = out[2] = d;
            left = row[x];
        }
    }
}

// bitmap: Bgr24, or Gray8 of white level 255.
Buffer filteredRows(const Bitmap& bitmap) {
    const std::size_t size =
        codec::subFilteredRowSize(bitmap.width()) * static_cast<std::size_t>(bitmap.height());
    Buffer rows{PixelMemory(size, PixelMemory::Start::ForOverwrite), size};
    if (bitmap.isGray()) {
        filterGrayRowsSub(bitmap, rows.memory.data());
    } else {
        codec::filterRowsSub(bitmap, rows.memory.data());
    }
    return rows;
}

struct FreeCompressor {
    void operator()(libdeflate_compressor* compressor) const noexcept {
        libdeflate_free_compressor(compressor);
    }
};

using Compressor = std::unique_ptr<libdeflate_compressor, FreeCompressor>;

Compressor compressorAt(int level) {
    Compressor compressor(libdeflate_alloc_compressor(level));
    if (!compressor) fail(kNoMemory);
    return compressor;
}

// A zlib stream. Its buffer has room for the worst case, of which only the
// part written is ever touched.
Buffer zlibStream(libdeflate_compressor* compressor, std::span<const std::uint8_t> input) {
    const std::size_t bound = libdeflate_zlib_compress_bound(compressor, input.size());
    Buffer stream{PixelMemory(bound, PixelMemory::Start::ForOverwrite, PixelMemory::Pages::OnTouch),
                  0};
    stream.size = libdeflate_zlib_compress(compressor, input.data(), input.size(),
                                           stream.memory.data(), bound);
    if (stream.size == 0) fail(kCompressionFailed);
    return stream;
}

int compressionLevelFor(std::span<const std::uint8_t> rows, std::size_t rowSize) {
    const std::size_t rowCount = rows.size() / rowSize;
    const std::size_t bandRows =
        std::max<std::size_t>(1, rowCount / (kSampleBands * kSampleFraction));
    std::vector<std::uint8_t> sample;
    for (std::size_t band = 0; band < kSampleBands; ++band) {
        const std::size_t first = std::min(band * rowCount / kSampleBands, rowCount - bandRows);
        const auto bytes = rows.subspan(first * rowSize, bandRows * rowSize);
        sample.insert(sample.end(), bytes.begin(), bytes.end());
    }
    const Compressor compressor = compressorAt(kCompressionLevel);
    const Buffer compressed = zlibStream(compressor.get(), sample);
    return compressed.size * kSmoothRatio < sample.size() ? kSmoothLevel : kCompressionLevel;
}

Buffer compressedRows(const Bitmap& bitmap) {
    const Buffer rows = filteredRows(bitmap);
    const Compressor compressor =
        compressorAt(compressionLevelFor(rows.span(), codec::subFilteredRowSize(bitmap.width())));
    return zlibStream(compressor.get(), rows.span());
}

void putBigEndian(std::uint8_t* at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        at[i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
    }
}

void appendChunk(std::vector<std::uint8_t>& out, const char (&type)[5],
                 std::span<const std::uint8_t> data) {
    std::array<std::uint8_t, 8> start{};
    putBigEndian(start.data(), static_cast<std::uint32_t>(data.size()));
    std::copy_n(type, 4, start.begin() + 4);
    std::uint32_t crc = libdeflate_crc32(0, start.data() + 4, 4);
    // A null pointer would restart the checksum.
    if (!data.empty()) crc = libdeflate_crc32(crc, data.data(), data.size());
    std::array<std::uint8_t, 4> end{};
    putBigEndian(end.data(), crc);
    out.insert(out.end(), start.begin(), start.end());
    out.insert(out.end(), data.begin(), data.end());
    out.insert(out.end(), end.begin(), end.end());
}

std::vector<std::uint8_t> pngFile(int width, int height, std::span<const std::uint8_t> stream) {
    const std::size_t chunks = (stream.size() + kIdatChunkSize - 1) / kIdatChunkSize;
    std::vector<std::uint8_t> out(kSignature.begin(), kSignature.end());
    out.reserve(kSignature.size() + kChunkFraming + kIhdrSize + chunks * kChunkFraming +
                stream.size() + kChunkFraming);

    // Compression method, filter method and interlacing stay 0: deflate, the
    // five filters, none.
    std::array<std::uint8_t, kIhdrSize> header{};
    putBigEndian(header.data(), static_cast<std::uint32_t>(width));
    putBigEndian(header.data() + 4, static_cast<std::uint32_t>(height));
    header[8] = kBitDepth;
    header[9] = kColourTypeRgb;
    appendChunk(out, "IHDR", header);

    for (std::size_t at = 0; at < stream.size(); at += kIdatChunkSize) {
        appendChunk(out, "IDAT", stream.subspan(at, std::min(kIdatChunkSize, stream.size() - at)));
    }
    appendChunk(out, "IEND", {});
    return out;
}

}  // namespace

std::vector<std::uint8_t> encodePng(const Bitmap& bitmap) {
    if (bitmap.isEmpty()) fail(kEmpty);
    try {
        const codec::EightBitPixels pixels(bitmap);
        const Bitmap& input = pixels.bitmap();
        // The filtered rows, as large as the picture, are gone before the file is put together.
        const Buffer stream = compressedRows(input);
        return pngFile(input.width(), input.height(), stream.span());
    } catch (const std::bad_alloc&) {
        fail(kNoMemory);
    }
}

}  // namespace orlenta

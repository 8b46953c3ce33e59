#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>

#include "codecs/CodecSupport.h"
#include "codecs/PngRowFilter.h"
#include "codecs/Writers.h"
#include "image/GrayFrames.h"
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

// For a picture that must be there at once (the clipboard's).
constexpr int kQuickLevel = 1;
constexpr int kStored = 0;
// Rows whose sample shrinks to no less than 2/3 of it at that level are stored.
constexpr std::size_t kNoiseNumerator = 2;
constexpr std::size_t kNoiseDenominator = 3;

// Readers take the compressed data a chunk at a time; at this size the
// chunk headers add 0.02 %.
constexpr std::size_t kIdatChunkSize = 65536;

constexpr std::array<std::uint8_t, 8> kSignature{137, 'P', 'N', 'G', '\r', '\n', 26, '\n'};
constexpr std::size_t kIhdrSize = 13;
constexpr std::size_t kChunkFraming = 12;  // length, type, checksum
constexpr std::uint8_t kBitDepth = 8;
constexpr std::uint8_t kColourTypeGray = 0;
constexpr std::uint8_t kColourTypeRgb = 2;
constexpr std::uint8_t kSubFilter = 1;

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

std::size_t compressedSize(int level, std::span<const std::uint8_t> input) {
    const Compressor compressor = compressorAt(level);
    return zlibStream(compressor.get(), input).size;
}

// Bands of rows spread over the picture, together about 1/16 of it.
std::vector<std::uint8_t> sampleOf(std::span<const std::uint8_t> rows, std::size_t rowSize) {
    const std::size_t rowCount = rows.size() / rowSize;
    const std::size_t bandRows =
        std::max<std::size_t>(1, rowCount / (kSampleBands * kSampleFraction));
    std::vector<std::uint8_t> sample;
    for (std::size_t band = 0; band < kSampleBands; ++band) {
        const std::size_t first = std::min(band * rowCount / kSampleBands, rowCount - bandRows);
        const auto bytes = rows.subspan(first * rowSize, bandRows * rowSize);
        sample.insert(sample.end(), bytes.begin(), bytes.end());
    }
    return sample;
}

int compressionLevelFor(std::span<const std::uint8_t> rows, std::size_t rowSize) {
    const std::vector<std::uint8_t> sample = sampleOf(rows, rowSize);
    return compressedSize(kCompressionLevel, sample) * kSmoothRatio < sample.size()
               ? kSmoothLevel
               : kCompressionLevel;
}

// Noise gains little from compression and costs the most time with it:
// then the rows go uncompressed, which is quicker than compressing them
// however fast the file then travels.
int quickLevelFor(std::span<const std::uint8_t> rows, std::size_t rowSize) {
    const std::vector<std::uint8_t> sample = sampleOf(rows, rowSize);
    return compressedSize(kQuickLevel, sample) * kNoiseDenominator > sample.size() * kNoiseNumerator
               ? kStored
               : kQuickLevel;
}

Buffer compressedRows(const Bitmap& bitmap) {
    const Buffer rows = filteredRows(bitmap);
    const Compressor compressor =
        compressorAt(compressionLevelFor(rows.span(), codec::subFilteredRowSize(bitmap.width())));
    return zlibStream(compressor.get(), rows.span());
}

// Sub on one sample a pixel: the filter byte, then each gray less the one to
// its left. gray: Gray8 of white level 255.
Buffer filteredGrayRows(const Bitmap& gray) {
    const int width = gray.width();
    const std::size_t rowSize = 1 + static_cast<std::size_t>(width);
    const std::size_t size = rowSize * static_cast<std::size_t>(gray.height());
    Buffer rows{PixelMemory(size, PixelMemory::Start::ForOverwrite), size};
    for (int y = 0; y < gray.height(); ++y) {
        const std::uint8_t* __restrict in = gray.samples<std::uint8_t>(y);
        std::uint8_t* __restrict out = rows.memory.data() + rowSize * static_cast<std::size_t>(y);
        out[0] = kSubFilter;
        out[1] = in[0];
        for (int x = 1; x < width; ++x)
            out[1 + x] = static_cast<std::uint8_t>(in[x] - in[x - 1]);
    }
    return rows;
}

void putBigEndian(std::uint8_t* at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        at[i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
    }
}

// Puts a file together in memory of its exact size.
class FileWriter {
  public:
    explicit FileWriter(std::span<std::uint8_t> out) : out_(out) {}

    void bytes(std::span<const std::uint8_t> data) {
        std::copy(data.begin(), data.end(), out_.begin() + static_cast<std::ptrdiff_t>(at_));
        at_ += data.size();
    }

    void chunk(const char (&type)[5], std::span<const std::uint8_t> data) {
        std::array<std::uint8_t, 8> start{};
        putBigEndian(start.data(), static_cast<std::uint32_t>(data.size()));
        std::copy_n(type, 4, start.begin() + 4);
        std::uint32_t crc = libdeflate_crc32(0, start.data() + 4, 4);
        // A null pointer would restart the checksum.
        if (!data.empty()) crc = libdeflate_crc32(crc, data.data(), data.size());
        std::array<std::uint8_t, 4> end{};
        putBigEndian(end.data(), crc);
        bytes(start);
        bytes(data);
        bytes(end);
    }

  private:
    std::span<std::uint8_t> out_;
    std::size_t at_ = 0;
};

std::size_t pngFileSize(std::size_t streamSize) {
    const std::size_t chunks = (streamSize + kIdatChunkSize - 1) / kIdatChunkSize;
    return kSignature.size() + kChunkFraming + kIhdrSize + chunks * kChunkFraming + streamSize +
           kChunkFraming;
}

void writePngFile(int width, int height, std::uint8_t colourType,
                  std::span<const std::uint8_t> stream, std::span<std::uint8_t> out) {
    FileWriter file(out);
    file.bytes(kSignature);
    // Compression method, filter method and interlacing stay 0: deflate, the
    // five filters, none.
    std::array<std::uint8_t, kIhdrSize> header{};
    putBigEndian(header.data(), static_cast<std::uint32_t>(width));
    putBigEndian(header.data() + 4, static_cast<std::uint32_t>(height));
    header[8] = kBitDepth;
    header[9] = colourType;
    file.chunk("IHDR", header);
    for (std::size_t at = 0; at < stream.size(); at += kIdatChunkSize) {
        file.chunk("IDAT", stream.subspan(at, std::min(kIdatChunkSize, stream.size() - at)));
    }
    file.chunk("IEND", {});
}

std::vector<std::uint8_t> pngFile(int width, int height, std::uint8_t colourType,
                                  std::span<const std::uint8_t> stream) {
    std::vector<std::uint8_t> out(pngFileSize(stream.size()));
    writePngFile(width, height, colourType, stream, out);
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
        return pngFile(input.width(), input.height(), kColourTypeRgb, stream.span());
    } catch (const std::bad_alloc&) {
        fail(kNoMemory);
    }
}

void encodeQuickPngInto(const Bitmap& bitmap, const OutputMemory& output) {
    if (bitmap.isEmpty()) fail(kEmpty);
    try {
        const bool gray = holdsOnlyGrays(bitmap);
        const Buffer rows =
            gray ? filteredGrayRows(reducedToEightBits(asGrayFrame(bitmap))) : [&bitmap] {
                const codec::EightBitPixels pixels(bitmap);
                return filteredRows(pixels.bitmap());
            }();
        const std::size_t rowSize = rows.size / static_cast<std::size_t>(bitmap.height());
        const Compressor compressor = compressorAt(quickLevelFor(rows.span(), rowSize));
        const Buffer stream = zlibStream(compressor.get(), rows.span());
        const std::size_t size = pngFileSize(stream.size);
        writePngFile(bitmap.width(), bitmap.height(), gray ? kColourTypeGray : kColourTypeRgb,
                     stream.span(), output(size).first(size));
    } catch (const std::bad_alloc&) {
        fail(kNoMemory);
    }
}

std::vector<std::uint8_t> encodeQuickPng(const Bitmap& bitmap) {
    std::vector<std::uint8_t> file;
    encodeQuickPngInto(bitmap, [&file](std::size_t size) {
        file.resize(size);
        return std::span<std::uint8_t>(file);
    });
    return file;
}

}  // namespace orlenta

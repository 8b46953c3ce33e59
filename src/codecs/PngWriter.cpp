#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "codecs/CodecSupport.h"
#include "codecs/GrayOutput.h"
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

// Bands of rows spread over the picture, together about 1/fraction of it.
std::vector<std::uint8_t> sampleOf(std::span<const std::uint8_t> rows, std::size_t rowSize,
                                   std::size_t fraction = kSampleFraction) {
    const std::size_t rowCount = rows.size() / rowSize;
    const std::size_t bandRows = std::max<std::size_t>(1, rowCount / (kSampleBands * fraction));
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

// Gray pictures at their own depth.

// On noisy 16-bit frames libdeflate's level 1 writes smaller files than its
// levels 2 to 6 and zlib's 6, in about 0.3 of the time libpng takes at 6 with
// the same filter; smooth frames get kSmoothLevel as the 8-bit writer's do.
constexpr int kGrayCompressionLevel = 1;
// Telling smooth frames apart takes a sixth of the compression's time with
// the 8-bit writer's sample; a quarter of it tells them as well.
constexpr std::size_t kGraySampleFraction = 64;
constexpr std::size_t kLargestChunk = 0x7FFFFFFF;

int grayCompressionLevelFor(std::span<const std::uint8_t> rows, std::size_t rowSize) {
    const std::vector<std::uint8_t> sample = sampleOf(rows, rowSize, kGraySampleFraction);
    return compressedSize(kGrayCompressionLevel, sample) * kSmoothRatio < sample.size()
               ? kSmoothLevel
               : kGrayCompressionLevel;
}

// The file's sample of each frame sample: the value's bits repeated from the
// top down to fill the file's depth (PNG's left-bit replication), which a
// reader shifting down by the sBIT count undoes. Samples above the white
// level, which a frame should not hold, are written as white.
std::vector<std::uint16_t> replicatedSamples(int whiteLevel, int bits, int depth) {
    std::vector<std::uint16_t> table(65536);
    for (int v = 0; v < static_cast<int>(table.size()); ++v) {
        const auto value = static_cast<std::uint32_t>(std::min(v, whiteLevel));
        std::uint32_t filled = 0;
        int count = 0;
        while (count < depth) {
            filled = (filled << bits) | value;
            count += bits;
        }
        table[static_cast<std::size_t>(v)] = static_cast<std::uint16_t>(filled >> (count - depth));
    }
    return table;
}

// Filter Sub over rows of the file's samples: each byte less the one a
// pixel to its left, modulo 256.
void filterGrayRowSub(const std::uint16_t* __restrict v, std::uint8_t* __restrict out, int width,
                      int depth) {
    *out++ = kSubFilter;
    if (width <= 0) return;
    if (depth == 16) {
        out[0] = static_cast<std::uint8_t>(v[0] >> 8);
        out[1] = static_cast<std::uint8_t>(v[0]);
        for (int x = 1; x < width; ++x) {
            out[2 * x] = static_cast<std::uint8_t>((v[x] >> 8) - (v[x - 1] >> 8));
            out[2 * x + 1] = static_cast<std::uint8_t>(v[x] - v[x - 1]);
        }
    } else {
        out[0] = static_cast<std::uint8_t>(v[0]);
        for (int x = 1; x < width; ++x)
            out[x] = static_cast<std::uint8_t>(v[x] - v[x - 1]);
    }
}

template <typename Sample>
Buffer deepFilteredRows(const Bitmap& frame, int depth, const std::vector<std::uint16_t>& toFile) {
    const std::size_t bytes = depth == 16 ? 2 : 1;
    const std::size_t rowSize = 1 + bytes * static_cast<std::size_t>(frame.width());
    const std::size_t size = rowSize * static_cast<std::size_t>(frame.height());
    Buffer rows{PixelMemory(size, PixelMemory::Start::ForOverwrite), size};
    std::vector<std::uint16_t> line(static_cast<std::size_t>(frame.width()));
    for (int y = 0; y < frame.height(); ++y) {
        const Sample* in = frame.samples<Sample>(y);
        const std::uint16_t* values = line.data();
        if constexpr (std::is_same_v<Sample, std::uint16_t>) {
            if (toFile.empty()) values = in;
        }
        if (values == line.data()) {
            for (int x = 0; x < frame.width(); ++x)
                line[static_cast<std::size_t>(x)] = toFile.empty() ? in[x] : toFile[in[x]];
        }
        filterGrayRowSub(values, rows.memory.data() + rowSize * static_cast<std::size_t>(y),
                         frame.width(), depth);
    }
    return rows;
}

// The file with the rows compressed straight into it, as one IDAT chunk:
// a frame's stream is not copied again (a copy of 100 MB into fresh memory
// costs a tenth of the compression's time). A stream too long for one
// chunk goes in chunks of the usual size.
std::vector<std::uint8_t> deepGrayFile(int width, int height, int depth, int significantBits,
                                       libdeflate_compressor* compressor,
                                       std::span<const std::uint8_t> rows) {
    std::array<std::uint8_t, kIhdrSize> header{};
    putBigEndian(header.data(), static_cast<std::uint32_t>(width));
    putBigEndian(header.data() + 4, static_cast<std::uint32_t>(height));
    header[8] = static_cast<std::uint8_t>(depth);
    header[9] = kColourTypeGray;
    const std::array<std::uint8_t, 1> sbit{static_cast<std::uint8_t>(significantBits)};
    const std::size_t headers = kSignature.size() + kChunkFraming + kIhdrSize +
                                (significantBits != 0 ? kChunkFraming + sbit.size() : 0);
    const std::size_t bound = libdeflate_zlib_compress_bound(compressor, rows.size());
    std::vector<std::uint8_t> out(headers + kChunkFraming + bound + kChunkFraming);
    FileWriter file(out);
    file.bytes(kSignature);
    file.chunk("IHDR", header);
    if (significantBits != 0) file.chunk("sBIT", sbit);
    std::uint8_t* idat = out.data() + headers;
    const std::size_t size =
        libdeflate_zlib_compress(compressor, rows.data(), rows.size(), idat + 8, bound);
    if (size == 0) fail(kCompressionFailed);
    if (size > kLargestChunk) {
        const std::vector<std::uint8_t> stream(idat + 8, idat + 8 + size);
        std::vector<std::uint8_t> chunked(headers + pngFileSize(size) - pngFileSize(0) +
                                          kChunkFraming);
        FileWriter again(chunked);
        again.bytes(std::span(out).first(headers));
        for (std::size_t at = 0; at < size; at += kIdatChunkSize) {
            again.chunk("IDAT", std::span(stream).subspan(at, std::min(kIdatChunkSize, size - at)));
        }
        again.chunk("IEND", {});
        return chunked;
    }
    putBigEndian(idat, static_cast<std::uint32_t>(size));
    std::copy_n("IDAT", 4, idat + 4);
    putBigEndian(idat + 8 + size, libdeflate_crc32(0, idat + 4, 4 + size));
    out.resize(headers + kChunkFraming + size);
    out.resize(out.size() + kChunkFraming);
    FileWriter(std::span(out).last(kChunkFraming)).chunk("IEND", {});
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

namespace orlenta {

std::vector<std::uint8_t> encodePngGray(const Bitmap& bitmap) {
    if (bitmap.isEmpty()) fail(kEmpty);
    try {
        const Bitmap frame = codec::grayFrameToWrite(bitmap);
        const int white = frame.whiteLevel();
        const int bits = codec::bitsForWhiteLevel(white);
        const int depth = bits <= 8 ? 8 : 16;
        // A frame of white level 65535, or 255, is the file's samples as they are.
        const bool asTheyAre = bits == depth && white == (1 << depth) - 1;
        const std::vector<std::uint16_t> toFile =
            asTheyAre ? std::vector<std::uint16_t>{} : replicatedSamples(white, bits, depth);
        const Buffer rows = frame.format() == PixelFormat::Gray16
                                ? deepFilteredRows<std::uint16_t>(frame, depth, toFile)
                                : deepFilteredRows<std::uint8_t>(frame, depth, toFile);
        const std::size_t rowSize = rows.size / static_cast<std::size_t>(frame.height());
        const Compressor compressor = compressorAt(grayCompressionLevelFor(rows.span(), rowSize));
        return deepGrayFile(frame.width(), frame.height(), depth, bits == depth ? 0 : bits,
                            compressor.get(), rows.span());
    } catch (const std::bad_alloc&) {
        fail(kNoMemory);
    }
}

}  // namespace orlenta

// Bitmap files read from disk straight into their rows: the same picture as
// decoding the file's bytes, and saved unchanged, the same bytes again.

#include <algorithm>
#include <cstring>

#include <gtest/gtest.h>

#include "codecs/CodecTestSupport.h"
#include "codecs/Readers.h"
#include "codecs/Writers.h"

namespace orlenta {
namespace {

using namespace test;

// Since 131 is odd, a value comes back only after 256 bytes, so swapped or shifted rows show up.
// Seed 1 starts 8, 139, 14; another seed starts elsewhere.
Bytes countingBytes(std::size_t count, int seed) {
    Bytes bytes(count);
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 131 + static_cast<std::size_t>(seed) * 7 + 1);
    return bytes;
}

// Rows of the given length, each followed by zero padding to a multiple of 4.
Bytes paddedRows(int rows, std::size_t rowBytes, int seed) {
    // Rounds up to a multiple of 4: 15 becomes 16, 12 stays 12.
    const std::size_t stride = (rowBytes + 3) & ~std::size_t{3};
    Bytes bytes(stride * static_cast<std::size_t>(rows), 0);
    // The pixels are made without gaps and copied row by row, so the padding keeps the zeros the
    // vector began with.
    const Bytes pixels = countingBytes(rowBytes * static_cast<std::size_t>(rows), seed);
    for (int y = 0; y < rows; ++y)
        std::copy_n(pixels.begin() + static_cast<std::ptrdiff_t>(rowBytes * y), rowBytes,
                    bytes.begin() + static_cast<std::ptrdiff_t>(stride * y));
    return bytes;
}

// The file with extra bytes between the colour table and the pixels.
Bytes withGapBeforePixels(const Bytes& bmp, std::size_t gap) {
    // The pixel offset is stored little-endian in bytes 10 to 13. The top byte is widened before
    // its shift, which could overflow an int.
    const std::size_t offset = bmp[10] | bmp[11] << 8 | bmp[12] << 16 | std::size_t{bmp[13]} << 24;
    Bytes out(bmp.begin(), bmp.begin() + static_cast<std::ptrdiff_t>(offset));
    // The filler is not zero, so a gap that is lost or cleared on saving shows in the comparison.
    out.resize(offset + gap, 0x5A);
    out.insert(out.end(), bmp.begin() + static_cast<std::ptrdiff_t>(offset), bmp.end());
    const std::size_t moved = offset + gap;
    // Without the new offset a reader would take the gap for pixels. Rows moved from 54 by 70000
    // begin at 70054, written as A6 11 01 00. The other header fields stay as they were.
    for (int i = 0; i < 4; ++i)
        out[10 + i] = static_cast<std::uint8_t>(moved >> (8 * i));
    return out;
}

Bytes appended(Bytes bytes, const Bytes& tail) {
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    return bytes;
}

struct FileCase {
    const char* what;
    Bytes bytes;
    bool rowsCut;  // whether the rows were left out of the kept bytes
};

std::vector<FileCase> fileCases() {
    const std::vector<Colour> grays = {kBlack, 0x404040, 0x808080, kWhite};
    const DibLayout rgb5x3{.width = 5, .height = 3, .bitCount = 24, .pixels = paddedRows(3, 15, 1)};
    // Three rows of 16 bytes less one: 47 bytes, with all pixels present and only the final
    // padding byte gone.
    Bytes lastRowShort = paddedRows(3, 15, 2);
    lastRowShort.pop_back();
    Bytes dirtyPadding = paddedRows(3, 15, 3);
    // Byte 15 is the padding of the first stored row. The bitmap's pixels cannot tell that it was
    // 9, so these rows must stay in the kept bytes.
    dirtyPadding[15] = 9;
    // The rows are cut only where the bitmap and zero padding can give them back exactly;
    // converted and run-length encoded pixels cannot. The large case has 1100 rows of 3072 bytes,
    // about 3.4 million in all. The encoded one is four pixels of 1, an end of line, two of 3 and
    // the end of the bitmap.
    return {
        {"24 bits, rows of a multiple of 4 bytes",
         bmpFile({.width = 4, .height = 3, .bitCount = 24, .pixels = countingBytes(36, 4)}), true},
        {"24 bits, padded rows", bmpFile(rgb5x3), true},
        {"24 bits, the last row without its padding",
         bmpFile({.width = 5, .height = 3, .bitCount = 24, .pixels = lastRowShort}), true},
        {"24 bits, padding that is not zero",
         bmpFile({.width = 5, .height = 3, .bitCount = 24, .pixels = dirtyPadding}), false},
        {"24 bits, top-down",
         bmpFile({.width = 5, .height = -3, .bitCount = 24, .pixels = paddedRows(3, 15, 5)}), true},
        {"8 bits with a colour table",
         bmpFile({.width = 3,
                  .height = 2,
                  .bitCount = 8,
                  .palette = grays,
                  .pixels = {0, 1, 2, 0, 3, 2, 1, 0}}),
         true},
        {"bytes after the rows", appended(bmpFile(rgb5x3), {1, 2, 3}), true},
        {"a gap before the rows", withGapBeforePixels(bmpFile(rgb5x3), 10), true},
        {"rows beyond the first 64 KiB", withGapBeforePixels(bmpFile(rgb5x3), 70000), false},
        {"more rows than one call reads",
         bmpFile(
             {.width = 1023, .height = 1100, .bitCount = 24, .pixels = paddedRows(1100, 3069, 6)}),
         true},
        {"32 bits, converted",
         bmpFile({.width = 2, .height = 2, .bitCount = 32, .pixels = countingBytes(16, 7)}), false},
        {"8 bits run-length encoded",
         bmpFile({.width = 4,
                  .height = 2,
                  .bitCount = 8,
                  .compression = 1,
                  .palette = grays,
                  .pixels = {4, 1, 0, 0, 2, 3, 0, 1}}),
         false},
    };
}

TEST(BmpFile, ReadsAsTheBytesDecodeAndSavesTheSameBytes) {
    const TempDir folder;
    for (const FileCase& c : fileCases()) {
        SCOPED_TRACE(c.what);
        // Decoding from memory is the yardstick for the reading from disk.
        const Picture decoded = decodeBmp(c.bytes);
        const Picture read = readPicture(folder.write("in.bmp", c.bytes));
        EXPECT_EQ(read.bitmap, decoded.bitmap);
        EXPECT_EQ(read.bitsPerPixel, decoded.bitsPerPixel);
        // Has to be an ASSERT, because the next lines dereference the source.
        ASSERT_TRUE(read.source.has_value());
        EXPECT_EQ(read.source->cutRows.has_value(), c.rowsCut);
        EXPECT_EQ(sourceFileBytes(read).joined(), c.bytes);

        // Saved as a bitmap, unchanged, the picture writes its own file.
        const auto saved = folder.path() / "out.BMP";
        // The image handed over has 24 bits even for the 8-bit files, so equal bytes show that the
        // kept file was written and not a new encoding.
        savePicture(saved, read.bitmap.toBgr24(), read);
        EXPECT_EQ(readFile(saved), c.bytes);
    }
}

TEST(BmpFile, TheSourceStaysWhenTheWorkingImageChanges) {
    // The working image shares the picture's rows until it is written to;
    // the picture and its file must not change with it.
    const TempDir folder;
    const Bytes bytes =
        bmpFile({.width = 5, .height = 3, .bitCount = 24, .pixels = paddedRows(3, 15, 8)});
    const Picture read = readPicture(folder.write("in.bmp", bytes));
    Bitmap working = read.bitmap.toBgr24();
    // The first write has to part the working image from the shared rows. If it reached the
    // picture's own rows, the red pixel would turn up in the saved file, whose cut rows are filled
    // in from them.
    working.setPixel(0, 0, kRed);
    savePicture(folder.path() / "out.bmp", working, read);
    EXPECT_EQ(readFile(folder.path() / "out.bmp"), bytes);
}

}  // namespace
}  // namespace orlenta

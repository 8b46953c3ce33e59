// Everything a reader must refuse with a LoadError: quickly, and without
// taking the memory a damaged header asks for.

#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>

#include <gtest/gtest.h>

#include "codecs/AllocationProbe.h"
#include "codecs/CodecTestSupport.h"
#include "codecs/Readers.h"
#include "codecs/Writers.h"

namespace orlenta {
namespace {

using namespace test;

// The bound for the largest single allocation while one bad file is read, 16 MiB. Taking a damaged
// header at its word breaks it clearly: 8192 x 8192 pixels of 3 bytes are 192 MiB.
constexpr std::size_t kAllowedAllocation = 16u << 20;

// What the test puts at the path before reading: a file with the case's bytes, a folder, or
// nothing. For the last two the bytes go unused.
enum class Kind { File, Directory, Missing };

// One row of the table. The name matters as much as the bytes, because its extension picks the
// reader: the same PNG data is good under .png and must fail under .jpg.
struct BadInput {
    const char* what;
    std::string name;
    Bytes bytes;
    Kind kind = Kind::File;
};

// A file cut short. The count must not exceed the size, since the end iterator is computed without
// a check.
Bytes firstBytes(const Bytes& bytes, std::size_t count) {
    return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(count));
}

// Damages a copy and leaves the caller's good file intact for the next row. Bytes are overwritten,
// not inserted, so the length stays the same and the replacement must fit before the end.
Bytes withBytesAt(Bytes bytes, std::size_t at, const Bytes& replacement) {
    std::copy(replacement.begin(), replacement.end(),
              bytes.begin() + static_cast<std::ptrdiff_t>(at));
    return bytes;
}

// Position of the tag's first letter at its first occurrence. A tag that is not found gives the
// size of the bytes, so callers must pass one that is there.
std::size_t offsetOf(const Bytes& bytes, const char* tag) {
    const auto found = std::search(bytes.begin(), bytes.end(), tag, tag + std::strlen(tag));
    return static_cast<std::size_t>(found - bytes.begin());
}

// Builds one good file per format and derives most of the damaged ones from it, so that each of
// those differs from a loadable file only by the damage its text names. The scratch folder serves
// the making of the TIFF alone.
std::vector<BadInput> badInputs(const TempDir& scratch) {
    const Bitmap pattern = patternBitmap(64, 64);
    const Bytes bmp = encodeBmp24(pattern);
    const Bytes png = encodePng(pattern);
    const Bytes gif = encodeGif216(pattern);
    Bytes samples(64 * 64 * 3);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // The product is formed first, then shifted, and the low 8 bits are kept: index 1 gives
        // 7919 >> 3 = 989, stored as 221, and index 2 gives 1979, stored as 187.
        samples[i] = static_cast<std::uint8_t>(i * 7919 >> 3);
    }
    const Bytes jpeg = jpegBytes(64, 64, 3, samples, 90);
    // 768 bytes, enough for 16 x 16 pixels of three samples; the one-sample JPEG below takes the
    // first 256 of them.
    const Bytes smallSamples(samples.begin(), samples.begin() + 16 * 16 * 3);
    const Bytes tiff = tiffBytes(
        {.width = 64, .height = 64, .samples = Bytes(samples.begin(), samples.begin() + 4096)},
        scratch);
    // A row of 16 pixels has 48 bytes, already a multiple of 4, so the 768 bytes need no padding.
    const Bytes ico = icoFile(
        {{iconDib({.width = 16, .height = 16, .bitCount = 24, .pixels = Bytes(16 * 16 * 3, 0x80)}),
          16, 16, 24}});
    // Points at the chunk's type, whose 4 letters precede the data. Cutting at idat + 100 thus
    // leaves 96 bytes after the type, and flipping idat + 10 changes the data's seventh byte, so
    // that the chunk's checksum no longer matches.
    const std::size_t idat = offsetOf(png, "IDAT");

    // In a bitmap file, offset 14 holds the header size, 18 the width and 28 the bits per pixel,
    // all little-endian: FB FF FF FF is a width of -5. The short RLE8 data is one run of 4 pixels
    // and an end of line, one row of three. The last 12 bytes of a PNG are its whole end chunk.
    // The icon's height is 200000 for 100000 rows because an icon's bitmap counts its mask as
    // well.
    return {
        {"empty file", "empty.bmp", {}},
        {"a folder", "folder.bmp", {}, Kind::Directory},
        {"no such file", "missing.png", {}, Kind::Missing},
        {"unknown extension", "picture.xyz", bmp},
        {"no extension", "picture", bmp},
        {"enhanced metafile", "picture.emf", bmp},
        {"windows metafile", "picture.WMF", bmp},
        {"PNG data under .jpg", "picture.jpg", png},
        {"bitmap data under .gif", "picture.gif", bmp},

        {"bitmap cut in its pixels", "cut.bmp", firstBytes(bmp, bmp.size() - 5)},
        {"bitmap cut in its header", "cut.BMP", firstBytes(bmp, 30)},
        {"RLE8 ending before the last row", "cut-rle.bmp",
         bmpFile({.width = 4,
                  .height = 3,
                  .bitCount = 8,
                  .compression = 1,
                  .palette = {kRed},
                  .pixels = {4, 0, 0, 0}})},
        {"icon whose image runs past the end", "cut.ico", firstBytes(ico, ico.size() - 10)},
        {"JPEG cut in half", "cut.jpg", firstBytes(jpeg, jpeg.size() / 2)},
        // libjpeg fills what is missing with gray and only warns.
        {"JPEG cut in half, its end marker after", "cut-ended.jpg",
         withBytesAt(firstBytes(jpeg, jpeg.size() / 2 + 2), jpeg.size() / 2, {0xFF, 0xD9})},
        {"JPEG without its end marker", "cut.jpeg", firstBytes(jpeg, jpeg.size() - 2)},
        {"PNG cut in its image data", "cut.png", firstBytes(png, idat + 100)},
        {"PNG without its end chunk", "cut-end.png", firstBytes(png, png.size() - 12)},
        {"GIF cut in half", "cut.gif", firstBytes(gif, gif.size() / 2)},
        {"TIFF cut in half", "cut.tif", firstBytes(tiff, tiff.size() / 2)},
        {"TIFF whose strip holds fewer bytes than its rows", "short.tif",
         tiffHeaderClaiming(16, 16)},

        {"bitmap with a wrong signature", "bad.bmp", withBytesAt(bmp, 0, {'X', 'X'})},
        {"bitmap of 7 bits per pixel", "bad-depth.bmp", withBytesAt(bmp, 28, {7, 0})},
        {"bitmap with an unknown header size", "bad-header.bmp",
         withBytesAt(bmp, 14, {20, 0, 0, 0})},
        {"bitmap of negative width", "negative.bmp",
         withBytesAt(bmp, 18, {0xFB, 0xFF, 0xFF, 0xFF})},
        {"icon without images", "empty.ico", {0, 0, 1, 0, 0, 0}},
        {"JPEG of garbage after its start", "garbage.jpg",
         withBytesAt(Bytes(300, 0x55), 0, {0xFF, 0xD8})},
        {"PNG with damaged image data", "bad.png",
         withBytesAt(png, idat + 10, {static_cast<std::uint8_t>(png[idat + 10] ^ 0xFF)})},
        {"GIF with a wrong signature", "bad.gif", withBytesAt(gif, 0, {'X'})},
        {"TIFF with a wrong signature", "bad.tiff", withBytesAt(tiff, 0, {'X', 'X'})},

        {"bitmap claiming 8192 x 8192 in a few bytes", "short.bmp",
         bmpFile({.width = 8192, .height = 8192, .bitCount = 24, .pixels = Bytes(100, 7)})},
        {"bitmap claiming 100000 x 100000", "huge.bmp",
         bmpFile({.width = 100000, .height = 100000, .bitCount = 24})},
        {"bitmap claiming the most negative height", "huge-topdown.bmp",
         bmpFile({.width = 1, .height = INT32_MIN, .bitCount = 24})},
        {"RLE8 bitmap one row over the pixel limit", "huge-rle.bmp",
         bmpFile({.width = 16384,
                  .height = 16385,
                  .bitCount = 8,
                  .compression = 1,
                  .palette = {kRed},
                  .pixels = {0, 1}})},
        {"icon image claiming 100000 x 100000", "huge.ico",
         icoFile({{dibBytes({.width = 100000, .height = 200000, .bitCount = 24}), 0, 0, 24}})},
        {"PNG claiming 100000 x 100000", "huge.png", withPngSize(png, 100000, 100000)},
        {"JPEG claiming 65000 x 65000", "huge.jpg", withJpegSize(jpeg, 65000, 65000)},
        {"JPEG of a few hundred bytes claiming 16384 x 16384", "tiny-huge.jpg",
         withJpegSize(jpegBytes(16, 16, 3, smallSamples, 90), 16384, 16384)},
        {"progressive JPEG of a few hundred bytes claiming 16384 x 16384", "tiny-huge-p.jpg",
         withJpegSize(progressiveJpegBytes(16, 16, 3, smallSamples), 16384, 16384)},
        {"progressive JPEG of 501 scans", "scans.jpg",
         progressiveJpegBytes(16, 16, 1, Bytes(smallSamples.begin(), smallSamples.begin() + 256),
                              501)},
        {"GIF screen of 65535 x 65535", "huge.gif",
         gifBytes({.screenWidth = 65535,
                   .screenHeight = 65535,
                   .globalMap = {kBlack, kWhite},
                   .width = 1,
                   .height = 1,
                   .indices = {1}})},
        {"TIFF claiming 100000 x 100000", "huge.tif", tiffHeaderClaiming(100000, 100000)},
        // Found by fuzzing: their product overflowed int.
        {"TIFF of 63495 bits a sample, 65280 samples a pixel", "bits.tif",
         tiffHeaderClaiming(1, 1, 63495, 65280)},
    };
}

// Any other exception, std::bad_alloc included, fails the case. The checks are EXPECTs, so one bad
// row does not hide the rows after it.
TEST(BadInput, IsALoadErrorWithoutLargeAllocations) {
    const TempDir scratch;
    // Files of earlier cases stay here, so no other row may use the names of the folder or of the
    // missing file.
    const TempDir folder;
    for (const BadInput& c : badInputs(scratch)) {
        SCOPED_TRACE(c.what);
        const std::filesystem::path file = folder.path() / c.name;
        if (c.kind == Kind::File) folder.write(c.name, c.bytes);
        if (c.kind == Kind::Directory) std::filesystem::create_directory(file);

        // Must follow the writing of the file; otherwise the allocations made while preparing the
        // case would count against the reader.
        resetLargestAllocation();
        const auto start = std::chrono::steady_clock::now();
        EXPECT_THROW(readPicture(file), LoadError);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
        EXPECT_LT(largestAllocation(), kAllowedAllocation);
    }
}

TEST(BadInput, TheSameBytesLoadUnderTheRightExtension) {
    // Guards the table above: its files fail for their damage, not by accident.
    const TempDir folder;
    const Bytes png = encodePng(patternBitmap(4, 4));
    for (const char* name : {"ok.png", "OK.PNG", "ok.Png"}) {
        SCOPED_TRACE(name);
        const Picture picture = readPicture(folder.write(name, png));
        // PNG loses nothing, so the pixels must match exactly.
        EXPECT_EQ(picture.bitmap, patternBitmap(4, 4));
        EXPECT_FALSE(picture.source.has_value()) << "only a bitmap file keeps its bytes";
    }
}

// Only names are given and no such files are made. The last extension of the last path component
// decides: "dir.png/a.emf" and "a.bmp.txt" have no reader.
TEST(ReaderChoice, FollowsTheExtensionInAnyCase) {
    struct Case {
        const char* name;
        std::optional<FileFormat> format;
    };
    const Case cases[] = {
        {"a.bmp", FileFormat::Bmp},   {"a.JPG", FileFormat::Jpeg}, {"a.jpeg", FileFormat::Jpeg},
        {"a.Gif", FileFormat::Gif},   {"a.png", FileFormat::Png},  {"a.TIF", FileFormat::Tiff},
        {"a.tiff", FileFormat::Tiff}, {"a.ico", FileFormat::Ico},  {"dir.png/a.emf", std::nullopt},
        {"a.wmf", std::nullopt},      {"a", std::nullopt},         {"a.bmp.txt", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readerFor(c.name), c.format);
    }
}

}  // namespace
}  // namespace orlenta

#pragma once

// Small files built in code for the codec tests: bitmap and icon bytes by
// hand, the library formats through the libraries themselves.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "image/Bitmap.h"

namespace orlenta::test {

using Bytes = std::vector<std::uint8_t>;

inline constexpr Colour kBlack = 0x000000;
inline constexpr Colour kWhite = 0xFFFFFF;
inline constexpr Colour kRed = rgbColour(255, 0, 0);
inline constexpr Colour kGreen = rgbColour(0, 255, 0);
inline constexpr Colour kBlue = rgbColour(0, 0, 255);

// Every pixel's colour, row by row from the top.
std::vector<Colour> coloursOf(const Bitmap& bitmap);

// A folder of its own, removed with everything in it.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path write(const std::string& name, const Bytes& bytes) const;

  private:
    std::filesystem::path path_;
};

Bytes readFile(const std::filesystem::path& file);

// A device-independent bitmap as stored in bitmap files and icons.
struct DibLayout {
    int headerSize = 40;  // 12 (core), 40, 108 (V4) or 124 (V5)
    int width = 0;
    int height = 0;  // negative: top-down
    int bitCount = 8;
    std::uint32_t compression = 0;
    std::vector<Colour> palette{};
    int coloursUsed = -1;                  // -1: the palette's size
    std::array<std::uint32_t, 3> masks{};  // red, green, blue for bit fields
    Bytes pixels{};                        // as stored
};

Bytes dibBytes(const DibLayout& layout);
Bytes bmpFile(const DibLayout& layout);

struct IconImage {
    Bytes bytes{};  // a DIB with doubled height and mask, or a PNG
    int width = 0;
    int height = 0;
    int bitCount = 0;
};
// An icon DIB: the height doubled, a blank mask after the pixels.
Bytes iconDib(DibLayout layout);
Bytes icoFile(const std::vector<IconImage>& images);

struct PngLayout {
    int width = 0;
    int height = 0;
    int colourType = 0;
    int bitDepth = 8;
    std::vector<int> samples{};  // row by row, every channel of every pixel
    std::vector<Colour> palette{};
    bool interlaced = false;
    int filters = -1;             // PNG_FILTER_* bits; -1: libpng's choice
    int compressionLevel = -1;    // zlib's; -1: libpng's default
    int significantGrayBits = 0;  // an sBIT chunk's gray count; 0: none
};
Bytes pngBytes(const PngLayout& layout);

// components 1 (gray), 3 (RGB) or 4 (CMYK, written with an Adobe marker).
Bytes jpegBytes(int width, int height, int components, const Bytes& samples, int quality = 100);
// A progressive JPEG at quality 90: libjpeg's usual scans, or for a gray
// picture with scans > 0 that many (at most 694).
Bytes progressiveJpegBytes(int width, int height, int components, const Bytes& samples,
                           int scans = 0);

struct GifLayout {
    int screenWidth = 0;
    int screenHeight = 0;
    int background = 0;
    std::vector<Colour> globalMap{};
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    std::vector<Colour> localMap{};
    bool interlaced = false;
    Bytes indices{};  // row by row from the top
};
Bytes gifBytes(const GifLayout& layout);

struct TiffLayout {
    int width = 0;
    int height = 0;
    int bitsPerSample = 8;
    int samplesPerPixel = 1;
    int photometric = 1;                     // PHOTOMETRIC_MINISBLACK
    int orientation = 1;                     // ORIENTATION_TOPLEFT
    int tileSize = 0;                        // 0: strips
    std::vector<std::uint16_t> colourMap{};  // red, green, blue, 2^bits each (256 below 8 bits)
    // Row by row from the first stored row, samples interleaved (plane after
    // plane for separate planes); samples of 16 bits and more in the
    // machine's order, other depths packed from the most significant bit.
    Bytes samples{};
    int compression = 5;   // COMPRESSION_LZW
    int sampleFormat = 1;  // SAMPLEFORMAT_UINT
    bool separatePlanes = false;
    int extraSample = -1;    // EXTRASAMPLE_* of a last sample; -1: none
    int maxSampleValue = 0;  // 0: no MaxSampleValue tag
};
Bytes tiffBytes(const TiffLayout& layout, const TempDir& scratch);
// Samples of bits bits packed from the most significant bit, each row
// starting at a byte.
Bytes packedSamples(const std::vector<std::uint32_t>& values, int bits, int perRow);
// Samples in the machine's order, 2 (16 bits), 4 (32 bits, float) or 8 bytes each.
Bytes nativeSamples16(const std::vector<int>& values);
Bytes nativeFloats(const std::vector<float>& values);

// Header fields only, claiming a picture of the given size and samples.
Bytes tiffHeaderClaiming(std::uint32_t width, std::uint32_t height, std::uint16_t bitsPerSample = 8,
                         std::uint16_t samplesPerPixel = 1);

// Sets a PNG's IHDR size and fixes its checksum.
Bytes withPngSize(Bytes png, std::uint32_t width, std::uint32_t height);
// Sets the size in a JPEG's frame header.
Bytes withJpegSize(Bytes jpeg, std::uint16_t width, std::uint16_t height);

// A picture with every pixel different, for lossless round trips.
Bitmap patternBitmap(int width, int height);

}  // namespace orlenta::test

/*
 * Encodes a bitmap as a single-frame GIF with each colour rounded to a 6 by 6 by 6 cube, without
 * dithering. The pixels are walked twice through the same index lookup: once to find which cube
 * entries occur, then to write each row as indices into a colour map of just those entries. The
 * map has to be finished before the screen descriptor is written, and giflib passes the encoded
 * bytes to a callback that appends them to the result.
 */
#include <array>
#include <bit>
#include <string>
#include <vector>

#include "codecs/CodecSupport.h"
#include "codecs/GifSupport.h"
#include "codecs/Writers.h"

namespace orlenta {

namespace {

constexpr int kLevels = 6;
constexpr int kLevelStep = 51;
constexpr int kCubeSize = kLevels * kLevels * kLevels;
constexpr int kMaxGifSide = 65535;

// The levels lie 51 apart, so the nearest one never ties.
constexpr int nearestLevel(std::uint8_t value) {
    // Adding 25 before dividing rounds to the nearest level: 25 gives 50 / 51 = 0, 26 gives 51 /
    // 51 = 1, and 255 gives 280 / 51 = 5, the top level.
    return (value + kLevelStep / 2) / kLevelStep;
}

int cubeIndexOf(const std::uint8_t* bgr) {
    // Pixels are stored blue first, but red is the leading base 6 digit: red 255, green 128, blue
    // 0 become levels 5, 3, 0 and index 180 + 18 + 0 = 198.
    return nearestLevel(bgr[2]) * kLevels * kLevels + nearestLevel(bgr[1]) * kLevels +
           nearestLevel(bgr[0]);
}

// Splits the index into its base 6 digits again: 198 gives levels 5, 3, 0, so red 255, green 153,
// blue 0.
GifColorType cubeColour(int index) {
    const auto level = [](int l) { return static_cast<GifByteType>(l * kLevelStep); };
    return {level(index / (kLevels * kLevels)), level(index / kLevels % kLevels),
            level(index % kLevels)};
}

int writeToVector(GifFileType* gif, const GifByteType* bytes, int count) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
    if (count <= 0) return 0;
    // giflib treats a result other than count as a failed write, so 0 makes the EGif call report
    // the error.
    return codec::appendBytes(*out, bytes, static_cast<std::size_t>(count)) ? count : 0;
}

[[noreturn]] void fail(int error) {
    const char* text = GifErrorString(error);
    throw SaveError(std::string("Das GIF-Bild kann nicht erzeugt werden: ") +
                    (text ? text : std::to_string(error)));
}

// The cube index of every pixel of row y: a gray frame's (of white level 255)
// through a table of its 256 grays, a colour bitmap's pixel by pixel.
class CubeIndices {
  public:
    explicit CubeIndices(const Bitmap& bitmap) : bitmap_(bitmap) {
        for (int v = 0; v < 256; ++v) {
            const std::uint8_t gray[3] = {static_cast<std::uint8_t>(v),
                                          static_cast<std::uint8_t>(v),
                                          static_cast<std::uint8_t>(v)};
            ofGray_[static_cast<std::size_t>(v)] = cubeIndexOf(gray);
        }
    }

    template <typename F>
    void forEachPixel(int y, F&& f) const {
        const std::uint8_t* row = bitmap_.row(y);
        for (int x = 0; x < bitmap_.width(); ++x)
            f(x, bitmap_.isGray() ? ofGray_[row[x]] : cubeIndexOf(row + 3 * x));
    }

  private:
    // Only a reference, so the bitmap must outlive this object.
    const Bitmap& bitmap_;
    std::array<int, 256> ofGray_{};
};

}  // namespace

std::vector<std::uint8_t> encodeGif216(const Bitmap& bitmap) {
    const codec::EightBitPixels pixels(bitmap);
    const Bitmap& input = pixels.bitmap();
    const CubeIndices cube(input);
    const int width = input.width();
    const int height = input.height();
    if (width < 1 || height < 1 || width > kMaxGifSide || height > kMaxGifSide) {
        throw SaveError("Ein GIF-Bild kann nur 1 bis 65535 Pixel breit und hoch sein");
    }

    // Only the cube entries some pixel uses go into the colour map, in cube order.
    std::array<bool, kCubeSize> used{};
    for (int y = 0; y < height; ++y)
        cube.forEachPixel(y, [&used](int, int index) { used[index] = true; });
    std::array<GifPixelType, kCubeSize> mapIndex{};
    std::vector<GifColorType> colours;
    for (int i = 0; i < kCubeSize; ++i) {
        if (!used[i]) continue;
        // At most 216 entries, so the position fits a byte. Unused cube entries stay 0 and are not
        // looked up, since the second pass meets the same pixels.
        mapIndex[i] = static_cast<GifPixelType>(colours.size());
        colours.push_back(cubeColour(i));
    }
    // GIF colour maps hold a power of two entries, at least 2.
    const auto mapSize = std::max<std::size_t>(2, std::bit_ceil(colours.size()));
    // Five colours give a map of 8 entries and 3 bits per pixel; the three black fillers are
    // referred to by no pixel.
    colours.resize(mapSize, GifColorType{0, 0, 0});
    const int bitsPerPixel = std::countr_zero(mapSize);
    const codec::GifColourMap map(GifMakeMapObject(static_cast<int>(mapSize), colours.data()));
    if (!map) fail(E_GIF_ERR_NOT_ENOUGH_MEM);

    // Declared before gif, so it still exists when gif is destroyed after an error.
    std::vector<std::uint8_t> out;
    int error = 0;
    codec::GifEncoder gif(EGifOpen(&out, writeToVector, &error));
    if (!gif) fail(error);
    if (EGifPutScreenDesc(gif.get(), width, height, bitsPerPixel, 0, map.get()) == GIF_ERROR ||
        EGifPutImageDesc(gif.get(), 0, 0, width, height, false, nullptr) == GIF_ERROR) {
        fail(gif->Error);
    }
    std::vector<GifPixelType> line(static_cast<std::size_t>(width));
    for (int y = 0; y < height; ++y) {
        cube.forEachPixel(y, [&](int x, int index) { line[x] = mapIndex[index]; });
        if (EGifPutLine(gif.get(), line.data(), width) == GIF_ERROR) fail(gif->Error);
    }
    // Closing writes the trailer and frees the handle whatever it returns.
    if (EGifCloseFile(gif.release(), &error) == GIF_ERROR) fail(error);
    return out;
}

}  // namespace orlenta

#include "image/HalftonePalette.h"

#include <array>
#include <cstddef>

#include "image/PixelBits.h"

namespace orlenta {

namespace {

constexpr int kCubeStep = 51;
constexpr int kCubeSize = 216;
constexpr int kGrayCount = 46;  // steps of 17/3 from 0 to 255

constexpr int square(int v) {
    return v * v;
}

// Precomputed pieces of the nearest-entry search. The cube is separable: each
// channel takes its nearest level, and midpoints between levels 51 apart never
// fall on a whole number, so the cube's best entry is unique. Among grays the
// distance depends on the channel sum only. Cube entries come first, so the
// cube wins ties against the extra grays.
struct Lookup {
    std::vector<Colour> table;
    std::array<std::uint8_t, 256> cubeLevel{};
    std::array<int, 256> cubeError{};
    std::array<std::uint8_t, 766> grayOfSum{};       // nearest gray value for r + g + b
    std::array<std::uint8_t, 766> grayIndexOfSum{};  // its table entry
    std::array<std::uint8_t, 256> indexOfGray{};     // whole answer for r = g = b

    Lookup() {
        table.reserve(256);
        for (int r = 0; r < 6; ++r) {
            for (int g = 0; g < 6; ++g) {
                for (int b = 0; b < 6; ++b) {
                    table.push_back(rgbColour(static_cast<std::uint8_t>(r * kCubeStep),
                                              static_cast<std::uint8_t>(g * kCubeStep),
                                              static_cast<std::uint8_t>(b * kCubeStep)));
                }
            }
        }
        std::array<std::uint8_t, kGrayCount> grays{};
        std::array<std::uint8_t, kGrayCount> grayIndex{};
        for (int k = 0; k < kGrayCount; ++k) {
            const int level = (17 * k + 1) / 3;  // round(17 k / 3); never a tie
            grays[k] = static_cast<std::uint8_t>(level);
            if (level % kCubeStep == 0) {
                const int cube = level / kCubeStep;
                grayIndex[k] = static_cast<std::uint8_t>(cube * 43);  // 36 + 6 + 1
            } else {
                grayIndex[k] = static_cast<std::uint8_t>(table.size());
                table.push_back(Graufarbe(static_cast<std::uint8_t>(level)));
            }
        }

        for (int v = 0; v < 256; ++v) {
            const int level = (v + kCubeStep / 2) / kCubeStep;
            cubeLevel[v] = static_cast<std::uint8_t>(level);
            cubeError[v] = square(v - level * kCubeStep);
        }
        for (int sum = 0; sum < 766; ++sum) {
            // Distance to gray L is sum of squares - 2 L sum + 3 L^2; the first
            // of equal ones is the lower gray, which also has the lower index.
            int best = 0;
            for (int k = 1; k < kGrayCount; ++k) {
                const int l = grays[k];
                const int b = grays[best];
                if (3 * l * l - 2 * l * sum < 3 * b * b - 2 * b * sum) best = k;
            }
            grayOfSum[sum] = grays[best];
            grayIndexOfSum[sum] = grayIndex[best];
        }
        for (int v = 0; v < 256; ++v)
            indexOfGray[v] = nearest(v, v, v);
    }

    std::uint8_t nearest(int r, int g, int b) const noexcept {
        const int cubeDistance = cubeError[r] + cubeError[g] + cubeError[b];
        const int sum = r + g + b;
        const int gray = grayOfSum[sum];
        const int grayDistance = square(r - gray) + square(g - gray) + square(b - gray);
        if (grayDistance < cubeDistance) return grayIndexOfSum[sum];
        return static_cast<std::uint8_t>(36 * cubeLevel[r] + 6 * cubeLevel[g] + cubeLevel[b]);
    }
};

const Lookup& lookup() {
    static const Lookup instance;
    return instance;
}

}  // namespace

const std::vector<Colour>& halftoneTable() {
    return lookup().table;
}

std::uint8_t halftoneIndex(Colour c) noexcept {
    return lookup().nearest(redOf(c), greenOf(c), blueOf(c));
}

Bitmap toHalftone(const Bitmap& image) {
    if (image.format() != PixelFormat::Bgr24) return toHalftone(image.toBgr24());
    const Bitmap& source = image;
    const Lookup& halftone = lookup();
    Bitmap result(source.width(), source.height(), PixelFormat::Indexed8);
    result.setColourTable(halftone.table);
    const std::uint8_t* const sourceEnd = source.bytes().data() + source.bytes().size();
    for (int y = 0; y < source.height(); ++y) {
        const std::uint8_t* in = source.row(y);
        std::uint8_t* out = result.row(y);
        int x = 0;
#if defined(__SSE2__)
        // Gray images are the usual input: blocks of gray pixels need only the
        // gray table, without the per-pixel test.
        for (; x + 16 <= source.width() && sourceEnd - in > 48; x += 16, in += 48) {
            if (!bits::sixteenGrayPixels(in)) {
                for (int k = 0; k < 16; ++k)
                    out[x + k] = halftone.nearest(in[3 * k + 2], in[3 * k + 1], in[3 * k]);
                continue;
            }
            for (int k = 0; k < 16; ++k)
                out[x + k] = halftone.indexOfGray[in[3 * k]];
        }
#endif
        for (; x < source.width(); ++x, in += 3) {
            const std::uint8_t b = in[0];
            const std::uint8_t g = in[1];
            const std::uint8_t r = in[2];
            out[x] = (r == g && g == b) ? halftone.indexOfGray[r] : halftone.nearest(r, g, b);
        }
    }
    return result;
}

}  // namespace orlenta

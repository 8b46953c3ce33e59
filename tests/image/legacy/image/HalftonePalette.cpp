#include "image/HalftonePalette.h"

#include <array>
#include <cstddef>

#include "image/Avx2Pixels.h"
#include "image/CpuFeatures.h"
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

    // The entry of the Bgr24 pixel at p; grays take their table.
    std::uint8_t indexOf(const std::uint8_t* p) const noexcept {
        const std::uint8_t b = p[0];
        const std::uint8_t g = p[1];
        const std::uint8_t r = p[2];
        return r == g && g == b ? indexOfGray[r] : nearest(r, g, b);
    }
};

const Lookup& lookup() {
    static const Lookup instance;
    return instance;
}

#if defined(ORLENTA_HAVE_AVX2_CODE)
ORLENTA_AVX2 __m256i times(__m256i a, short factor) {
    return _mm256_mullo_epi16(a, _mm256_set1_epi16(factor));
}

// a div d for the reciprocal ceil(2^16 / d), exact in the ranges used below.
ORLENTA_AVX2 __m256i quotient(__m256i a, short reciprocal) {
    return _mm256_mulhi_epu16(a, _mm256_set1_epi16(reciprocal));
}

// Table index of the nearest gray entry for each gray value v (16-bit lanes).
// Of the 46 grays the nearest is k = (3 v + 7) div 17, except that the value
// midway below a cube gray (v + 3 a multiple of 51) takes the cube gray, which
// comes first in the table. A cube gray (k = 9 q) is entry 43 q; the others
// follow the cube in order, at 215 + k - q.
ORLENTA_AVX2 __m256i grayIndices(__m256i v) {
    const __m256i x = _mm256_add_epi16(times(v, 3), _mm256_set1_epi16(7));
    const __m256i belowCube = _mm256_add_epi16(v, _mm256_set1_epi16(3));
    const __m256i midway = _mm256_cmpeq_epi16(times(quotient(belowCube, 1286), 51), belowCube);
    const __m256i k =
        _mm256_sub_epi16(quotient(x, 3856), midway);  // midway is -1 there  // midway is -1 there
    const __m256i q = quotient(k, 7282);
    const __m256i cube = _mm256_cmpeq_epi16(k, times(q, 9));
    const __m256i grayIndex = _mm256_add_epi16(_mm256_sub_epi16(k, q), _mm256_set1_epi16(215));
    return _mm256_blendv_epi8(grayIndex, times(q, 43), cube);
}

// 32 pixels at a time while the row has them and one byte follows them.
ORLENTA_AVX2 int halftoneBlocksAvx2(const std::uint8_t* in, std::uint8_t* out, int width,
                                    const std::uint8_t* sourceEnd, const Lookup& halftone) {
    const __m256i zero = _mm256_setzero_si256();
    int x = 0;
    for (; x + 32 <= width && sourceEnd - in > avx2::kBlockBytes; x += 32, in += 96) {
        if (!avx2::allGray(in)) {
            for (int k = 0; k < 32; ++k)
                out[x + k] = halftone.indexOf(in + 3 * k);
            continue;
        }
        const __m256i gray = avx2::gatherChannel(in, 0);
        const __m256i indices = _mm256_packus_epi16(grayIndices(_mm256_unpacklo_epi8(gray, zero)),
                                                    grayIndices(_mm256_unpackhi_epi8(gray, zero)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), indices);
    }
    return x;
}
#endif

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
    Bitmap result = Bitmap::forOverwrite(source.width(), source.height(), PixelFormat::Indexed8);
    result.setColourTable(halftone.table);
    const std::uint8_t* const sourceEnd = source.bytes().data() + source.bytes().size();
#if defined(ORLENTA_HAVE_AVX2_CODE)
    const bool wide = cpu::hasAvx2();
#endif
    for (int y = 0; y < source.height(); ++y) {
        const std::uint8_t* in = source.row(y);
        std::uint8_t* out = result.row(y);
        int x = 0;
#if defined(ORLENTA_HAVE_AVX2_CODE)
        if (wide) {
            x = halftoneBlocksAvx2(in, out, source.width(), sourceEnd, halftone);
            in += 3 * static_cast<std::size_t>(x);
        }
#endif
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
        for (; x < source.width(); ++x, in += 3)
            out[x] = halftone.indexOf(in);
    }
    return result;
}

}  // namespace orlenta

#include "image/Rotation.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "image/Avx2Target.h"
#include "image/CpuFeatures.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orlenta {

namespace {

// Source pixel (x, y) goes to result row x, column height - 1 - y. The work
// is cut into square blocks that are turned in registers; a block's source
// rows are read in reverse, so that each block row becomes one stretch of a
// result row, left to right.
// Strides may be negative: a plane read or written from its last row up.
using Stride = std::ptrdiff_t;

struct Planes {
    const std::uint8_t* source;
    Stride sourceStride;
    std::uint8_t* result;
    Stride resultStride;
    int width;
    int height;
};

// Blocks are visited tile by tile, so that the tile's stretches of the result
// rows are filled while their cache lines are still at hand. 64 Bgr24 pixels
// make 3 cache lines; Indexed8 tiles are wider, to fill whole lines too.
template <int BytesPerPixel>
constexpr int kTile = BytesPerPixel == 3 ? 64 : 128;
constexpr std::size_t kLine = 64;

// Every cache line of a stretch of bytes.
void prefetchStretch(const std::uint8_t* p, std::size_t bytes) {
    for (std::size_t k = 0; k < bytes; k += kLine) {
        __builtin_prefetch(p + k);
    }
    __builtin_prefetch(p + bytes - 1);
}

// Whether a tile's source rows crowd into a few cache sets: rows whose
// distance is a multiple of a large power of two (8192 Bgr24 pixels wide:
// 6 x 4096 bytes), counted here as more than two rows on the same line of a
// 64 KB window. Read in place, together with the next tile's rows and the
// result rows, they would push each other out of the cache before the tile
// is done, so they are first copied into a small buffer. For other widths
// that copy only costs time.
bool rowsCrowdCacheSets(std::size_t stride, std::size_t tileRows) {
    constexpr std::size_t kLines = 65536 / kLine;
    std::array<int, kLines> rowsPerLine{};
    for (std::size_t r = 0; r < tileRows; ++r) {
        if (++rowsPerLine[(r * stride / kLine) % kLines] > 2) return true;
    }
    return false;
}

// While one tile is turned, the lines of the next one are fetched: without
// that the loop mostly waits on memory.
template <int BytesPerPixel, int Block, typename TurnBlock>
void turnBlocks(const Planes& p, int fullWidth, int fullHeight, TurnBlock turnBlock) {
    constexpr int kSide = kTile<BytesPerPixel>;
    constexpr std::size_t kSideBytes = std::size_t{kSide} * BytesPerPixel;
    const bool staged =
        rowsCrowdCacheSets(static_cast<std::size_t>(std::abs(p.sourceStride)), kSide);
    std::array<std::uint8_t, kSide * kSideBytes> stage;
    for (int ty = 0; ty < fullHeight; ty += kSide) {
        const int rows = std::min(kSide, fullHeight - ty);
        for (int tx = 0; tx < fullWidth; tx += kSide) {
            const int columns = std::min(kSide, fullWidth - tx);
            const bool nextTile = tx + kSide < fullWidth;
            const std::uint8_t* in = p.source + static_cast<Stride>(ty) * p.sourceStride +
                                     static_cast<std::size_t>(tx) * BytesPerPixel;
            Stride inStride = p.sourceStride;
            if (staged) {
                for (int r = 0; r < rows; ++r, in += p.sourceStride) {
                    std::memcpy(stage.data() + r * kSideBytes, in,
                                static_cast<std::size_t>(columns) * BytesPerPixel);
                    if (nextTile) prefetchStretch(in + kSideBytes, kSideBytes);
                }
                in = stage.data();
                inStride = static_cast<Stride>(kSideBytes);
            }
            for (int c = 0; c < columns; c += Block) {
                std::uint8_t* out = p.result + static_cast<Stride>(tx + c) * p.resultStride +
                                    static_cast<std::size_t>(p.height - ty - rows) * BytesPerPixel;
                // Descending source rows write each result row left to right.
                for (int r = rows - Block; r >= 0; r -= Block, out += Block * BytesPerPixel) {
                    if (nextTile) {
                        for (int i = 0; i < Block; ++i) {
                            if (!staged) {
                                __builtin_prefetch(p.source + (ty + r + i) * p.sourceStride +
                                                   (tx + kSide + c) * BytesPerPixel);
                            }
                            __builtin_prefetch(out + (kSide + i) * p.resultStride, 1);
                        }
                    }
                    turnBlock(in + r * inStride + c * BytesPerPixel, inStride, out, p.resultStride);
                }
            }
        }
    }
}

// The pixels no whole block covers: the columns right of the blocks, and the
// rows below them.
template <int BytesPerPixel>
void turnPixels(const Planes& p, int fromX, int toX, int fromY, int toY) {
    for (int y = fromY; y < toY; ++y) {
        const std::uint8_t* in = p.source + static_cast<Stride>(y) * p.sourceStride;
        const std::size_t column = static_cast<std::size_t>(p.height - 1 - y) * BytesPerPixel;
        for (int x = fromX; x < toX; ++x) {
            std::memcpy(p.result + static_cast<Stride>(x) * p.resultStride + column,
                        in + static_cast<std::size_t>(x) * BytesPerPixel, BytesPerPixel);
        }
    }
}

template <int BytesPerPixel, int Block, typename TurnBlock>
void turn(const Planes& p, TurnBlock turnBlock) {
    const int fullWidth = p.width / Block * Block;
    const int fullHeight = p.height / Block * Block;
    turnBlocks<BytesPerPixel, Block>(p, fullWidth, fullHeight, turnBlock);
    turnPixels<BytesPerPixel>(p, fullWidth, p.width, 0, fullHeight);
    turnPixels<BytesPerPixel>(p, 0, p.width, fullHeight, p.height);
}

// Plain pixel moves, for Bgr24 without AVX2: without a byte shuffle, SSE2
// spends more instructions spreading and packing 3-byte pixels than the
// moves themselves take.
constexpr int kPlainBlock = 8;

template <int BytesPerPixel>
void turnBlockPlain(const std::uint8_t* in, Stride inStride, std::uint8_t* out, Stride outStride) {
    for (int j = 0; j < kPlainBlock; ++j, in += BytesPerPixel, out += outStride) {
        const std::uint8_t* from = in + (kPlainBlock - 1) * inStride;
        for (int k = 0; k < kPlainBlock; ++k, from -= inStride) {
            std::memcpy(out + BytesPerPixel * k, from, BytesPerPixel);
        }
    }
}

#if defined(__SSE2__)

// Sixteen rows of sixteen Indexed8 pixels. Interleaving row i with row i + 8
// byte by byte, four times over, transposes the block.
void turnIndexedBlock(const std::uint8_t* in, Stride inStride, std::uint8_t* out,
                      Stride outStride) {
    __m128i rows[16];
    for (int i = 0; i < 16; ++i) {
        rows[i] = _mm_loadu_si128(
            reinterpret_cast<const __m128i*>(in + static_cast<Stride>(15 - i) * inStride));
    }
    for (int round = 0; round < 4; ++round) {
        __m128i next[16];
        for (int i = 0; i < 8; ++i) {
            next[2 * i] = _mm_unpacklo_epi8(rows[i], rows[i + 8]);
            next[2 * i + 1] = _mm_unpackhi_epi8(rows[i], rows[i + 8]);
        }
        std::copy(std::begin(next), std::end(next), std::begin(rows));
    }
    for (int j = 0; j < 16; ++j) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + static_cast<Stride>(j) * outStride),
                         rows[j]);
    }
}

#endif

#if defined(ORLENTA_HAVE_AVX2_CODE)

// Eight pixels of a Bgr24 row (24 bytes) spread to eight 32-bit lanes. Reads
// bytes 0-15 and 8-23, never past the eight pixels.
ORLENTA_AVX2_INLINE __m256i loadBgrRow(const std::uint8_t* p) {
    const __m256i bytes = _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8)), 1);
    const __m256i spread =
        _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1,  //
                         4, 5, 6, -1, 7, 8, 9, -1, 10, 11, 12, -1, 13, 14, 15, -1);
    return _mm256_shuffle_epi8(bytes, spread);
}

// The reverse: eight lanes packed to 24 bytes, written exactly.
ORLENTA_AVX2_INLINE void storeBgrRow(std::uint8_t* p, __m256i lanes) {
    const __m256i pack =
        _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1,  //
                         0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    const __m256i packed = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(lanes, pack),
                                                       _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(packed));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p + 16), _mm256_extracti128_si256(packed, 1));
}

// Eight rows of eight Bgr24 pixels, as an 8 x 8 transpose of 32-bit lanes.
ORLENTA_AVX2 void turnBgrBlockAvx2(const std::uint8_t* in, Stride inStride, std::uint8_t* out,
                                   Stride outStride) {
    __m256i r[8];
    for (int i = 0; i < 8; ++i) {
        r[i] = loadBgrRow(in + static_cast<Stride>(7 - i) * inStride);
    }
    __m256i pairs[8];
    for (int i = 0; i < 8; i += 2) {
        pairs[i] = _mm256_unpacklo_epi32(r[i], r[i + 1]);
        pairs[i + 1] = _mm256_unpackhi_epi32(r[i], r[i + 1]);
    }
    __m256i quads[8];
    for (int i = 0; i < 8; i += 4) {
        quads[i] = _mm256_unpacklo_epi64(pairs[i], pairs[i + 2]);
        quads[i + 1] = _mm256_unpackhi_epi64(pairs[i], pairs[i + 2]);
        quads[i + 2] = _mm256_unpacklo_epi64(pairs[i + 1], pairs[i + 3]);
        quads[i + 3] = _mm256_unpackhi_epi64(pairs[i + 1], pairs[i + 3]);
    }
    // quads[j] holds column j of rows 0-3 in its low half and column j + 4 in
    // its high half; quads[j + 4] the same for rows 4-7.
    for (int j = 0; j < 4; ++j) {
        storeBgrRow(out + static_cast<Stride>(j) * outStride,
                    _mm256_permute2x128_si256(quads[j], quads[j + 4], 0x20));
        storeBgrRow(out + static_cast<Stride>(j + 4) * outStride,
                    _mm256_permute2x128_si256(quads[j], quads[j + 4], 0x31));
    }
}

#endif

void turnPlanes(const Planes& planes, const Bitmap& image, Bitmap& result) {
    if (image.bytesPerPixel() == 1) {
        result.setColourTable(image.colourTable());
        if (image.isGray()) result.setWhiteLevel(image.whiteLevel());
#if defined(__SSE2__)
        turn<1, 16>(planes, turnIndexedBlock);
#else
        turn<1, kPlainBlock>(planes, turnBlockPlain<1>);
#endif
        return;
    }
#if defined(ORLENTA_HAVE_AVX2_CODE)
    if (cpu::hasAvx2()) {
        turn<3, 8>(planes, turnBgrBlockAvx2);
        return;
    }
#endif
    turn<3, kPlainBlock>(planes, turnBlockPlain<3>);
}

}  // namespace

Bitmap rotateClockwise(const Bitmap& image) {
    if (image.format() == PixelFormat::Gray16) return rotateClockwise(image.toBgr24());
    Bitmap result = Bitmap::forOverwrite(image.height(), image.width(), image.format());
    const Planes planes{image.bytes().data(),  static_cast<Stride>(image.stride()),
                        result.bytes().data(), static_cast<Stride>(result.stride()),
                        image.width(),         image.height()};
    turnPlanes(planes, image, result);
    return result;
}

// The clockwise turn of the image read from its last row up, written from
// the result's last row up.
Bitmap rotateCounterclockwise(const Bitmap& image) {
    if (image.format() == PixelFormat::Gray16) return rotateCounterclockwise(image.toBgr24());
    if (image.isEmpty()) return rotateClockwise(image);
    Bitmap result = Bitmap::forOverwrite(image.height(), image.width(), image.format());
    const Planes planes{image.row(image.height() - 1),
                        -static_cast<Stride>(image.stride()),
                        result.row(result.height() - 1),
                        -static_cast<Stride>(result.stride()),
                        image.width(),
                        image.height()};
    turnPlanes(planes, image, result);
    return result;
}

}  // namespace orlenta

#include "image/Rotation.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

// Highway compiles this file once per instruction set; what they share is
// defined on the first pass only.
#ifndef ORLENTA_ROTATION_PLANES
#define ORLENTA_ROTATION_PLANES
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

}  // namespace
}  // namespace orlenta
#endif

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "image/Rotation.cpp"
#include "hwy/foreach_target.h"  // IWYU pragma: keep
#include "hwy/highway.h"

HWY_BEFORE_NAMESPACE();
namespace orlenta::HWY_NAMESPACE {
namespace {

namespace hn = hwy::HWY_NAMESPACE;

// Blocks are visited tile by tile, so that the tile's stretches of the result
// rows are filled while their cache lines are still at hand. 64 Bgr24 pixels
// make 3 cache lines, 64 Gray16 pixels 2; one-byte tiles are wider, to fill
// whole lines too.
template <int BytesPerPixel>
constexpr int kTile = BytesPerPixel == 1 ? 128 : 64;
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

#if HWY_TARGET == HWY_SCALAR

// Without 128-bit vectors: plain pixel moves, eight by eight.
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

template <int BytesPerPixel>
void Turn(const Planes& p) {
    turn<BytesPerPixel, kPlainBlock>(p, turnBlockPlain<BytesPerPixel>);
}

#else

// A square block of lanes of 128-bit rows, source rows read bottom up.
// Interleaving row i with row i + n/2, lane by lane, log2(n) times over
// transposes it.
template <class D, std::size_t N>
void transpose(D d, std::array<hn::Vec<D>, N>& rows) {
    for (std::size_t round = 1; round < N; round *= 2) {
        std::array<hn::Vec<D>, N> next;
        for (std::size_t i = 0; i < N / 2; ++i) {
            next[2 * i] = hn::InterleaveLower(d, rows[i], rows[i + N / 2]);
            next[2 * i + 1] = hn::InterleaveUpper(d, rows[i], rows[i + N / 2]);
        }
        rows = next;
    }
}

// 16 x 16 one-byte pixels, or 8 x 8 two-byte ones: a row is one vector.
template <typename T>
void turnLaneBlock(const std::uint8_t* in, Stride inStride, std::uint8_t* out, Stride outStride) {
    const hn::Full128<T> d;
    constexpr std::size_t kSide = 16 / sizeof(T);
    std::array<hn::Vec<decltype(d)>, kSide> rows;
    for (std::size_t i = 0; i < kSide; ++i) {
        rows[i] = hn::LoadU(
            d, reinterpret_cast<const T*>(in + static_cast<Stride>(kSide - 1 - i) * inStride));
    }
    transpose(d, rows);
    for (std::size_t j = 0; j < kSide; ++j)
        hn::StoreU(rows[j], d, reinterpret_cast<T*>(out + static_cast<Stride>(j) * outStride));
}

// 4 x 4 Bgr24 pixels, each spread to a 32-bit lane and packed back after the
// transpose. A row of four (12 bytes) is read as bytes 0-7 and 4-11, never
// past it, and written as 8 and 4 bytes.
void turnBgrBlock(const std::uint8_t* in, Stride inStride, std::uint8_t* out, Stride outStride) {
    const hn::Full128<std::uint8_t> d8;
    const hn::Full64<std::uint8_t> half;
    const hn::Full32<std::uint8_t> quarter;
    const hn::Full128<std::uint32_t> d32;
    alignas(16) static constexpr std::uint8_t kSpread[16] = {0, 1, 2,  0x80, 3,  4,  5,  0x80,
                                                             6, 7, 12, 0x80, 13, 14, 15, 0x80};
    alignas(16) static constexpr std::uint8_t kPack[16] = {0,  1,  2,  4,  5,    6,    8,    9,
                                                           10, 12, 13, 14, 0x80, 0x80, 0x80, 0x80};
    const auto spread = hn::Load(d8, kSpread);
    const auto pack = hn::Load(d8, kPack);
    std::array<hn::Vec<decltype(d32)>, 4> rows;
    for (std::size_t i = 0; i < 4; ++i) {
        const std::uint8_t* p = in + static_cast<Stride>(3 - i) * inStride;
        const auto bytes = hn::Combine(d8, hn::LoadU(half, p + 4), hn::LoadU(half, p));
        rows[i] = hn::BitCast(d32, hn::TableLookupBytesOr0(bytes, spread));
    }
    transpose(d32, rows);
    for (std::size_t j = 0; j < 4; ++j) {
        const auto packed = hn::TableLookupBytesOr0(hn::BitCast(d8, rows[j]), pack);
        std::uint8_t* p = out + static_cast<Stride>(j) * outStride;
        hn::StoreU(hn::LowerHalf(half, packed), half, p);
        hn::StoreU(hn::LowerHalf(quarter, hn::UpperHalf(half, packed)), quarter, p + 8);
    }
}

template <int BytesPerPixel>
void Turn(const Planes& p) {
    if constexpr (BytesPerPixel == 1) {
        turn<1, 16>(p, turnLaneBlock<std::uint8_t>);
    } else if constexpr (BytesPerPixel == 2) {
        turn<2, 8>(p, turnLaneBlock<std::uint16_t>);
    } else {
        turn<3, 4>(p, turnBgrBlock);
    }
}

#endif

void TurnBytes(const Planes& p) {
    Turn<1>(p);
}

void TurnWords(const Planes& p) {
    Turn<2>(p);
}

void TurnBgr(const Planes& p) {
    Turn<3>(p);
}

}  // namespace
}  // namespace orlenta::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace orlenta {

namespace {

HWY_EXPORT(TurnBytes);
HWY_EXPORT(TurnWords);
HWY_EXPORT(TurnBgr);

// The turn of planes into result, made like image.
void turnPlanes(const Planes& planes, const Bitmap& image, Bitmap& result) {
    result.setColourTable(image.colourTable());
    if (image.isGray()) result.setWhiteLevel(image.whiteLevel());
    switch (image.bytesPerPixel()) {
        case 1:
            HWY_DYNAMIC_DISPATCH(TurnBytes)(planes);
            break;
        case 2:
            HWY_DYNAMIC_DISPATCH(TurnWords)(planes);
            break;
        default:
            HWY_DYNAMIC_DISPATCH(TurnBgr)(planes);
            break;
    }
}

}  // namespace

Bitmap rotateClockwise(const Bitmap& image) {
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
#endif

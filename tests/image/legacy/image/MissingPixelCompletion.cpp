#include "image/MissingPixelCompletion.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <stdexcept>
#include <utility>

#include "image/CpuFeatures.h"
#include "image/PixelBits.h"
#include "image/PixelBitsAvx2.h"
#include "image/RawPixels.h"

namespace orlenta {
namespace {

constexpr Colour kPreviewRed = 0x0000FFu;

constexpr int kChunkPixels = 64;

// The first x from x on, in steps of 64 pixels, whose 64 pixels hold a zero
// byte, or the first x with fewer than 64 pixels before end: only there can
// a pixel be black, and most of a scan has none.
int skipChunksWithoutZero(const std::uint8_t* row, int x, int end) {
    for (; x + kChunkPixels <= end; x += kChunkPixels) {
        if (bits::anyByteBelow(raw::at(row, x), kChunkPixels / raw::kBlockPixels, 1)) break;
    }
    return x;
}

#if defined(ORLENTA_HAVE_AVX2_CODE)
ORLENTA_AVX2 int skipChunksWithoutZeroAvx2(const std::uint8_t* row, int x, int end) {
    for (; x + kChunkPixels <= end; x += kChunkPixels) {
        if (bits::avx2::anyByteBelow64(raw::at(row, x), 1)) break;
    }
    return x;
}
#endif

int skipToZero(const std::uint8_t* row, int x, int end, bool avx2) {
#if defined(ORLENTA_HAVE_AVX2_CODE)
    if (avx2) return skipChunksWithoutZeroAvx2(row, x, end);
#endif
    (void)avx2;
    return skipChunksWithoutZero(row, x, end);
}

// The first black pixel of row in [x, end), or end; end lies before the
// row's last pixel, so the block tests may read past the block.
int nextBlack(const std::uint8_t* row, int x, int end, bool avx2) {
    while (x + raw::kBlockPixels <= end) {
        x = skipToZero(row, x, end, avx2);
        const int chunkEnd = std::min(x + kChunkPixels, end);
        for (; x + raw::kBlockPixels <= chunkEnd; x += raw::kBlockPixels) {
            const std::uint64_t black = raw::byteMask(raw::blackPixels(raw::at(row, x)));
            if (black != 0) return x + std::countr_zero(black) / 3;
        }
    }
    for (; x < end; ++x) {
        if (raw::isBlack(raw::at(row, x))) return x;
    }
    return end;
}

// Calls f(x) for every pixel of row in [0, end) that is black when f is
// called, in order; end as for nextBlack. f may write the pixel it is given
// and those before it.
template <typename F>
void forEachBlack(const std::uint8_t* row, int end, bool avx2, F f) {
    int x = 0;
    while (x + raw::kBlockPixels <= end) {
        x = skipToZero(row, x, end, avx2);
        const int chunkEnd = std::min(x + kChunkPixels, end);
        for (; x + raw::kBlockPixels <= chunkEnd; x += raw::kBlockPixels) {
            std::uint64_t black = raw::byteMask(raw::blackPixels(raw::at(row, x)));
            for (; black != 0; black &= black - 1) {
                f(x + std::countr_zero(black) / 3);
            }
        }
    }
    for (; x < end; ++x) {
        if (raw::isBlack(raw::at(row, x))) f(x);
    }
}

int completeSimple(Bitmap& image, bool preview) {
    const bool avx2 = cpu::hasAvx2();
    const int w = image.width();
    const int runStartLimit = w - 3;  // a run starts before it, so x + 3 is inside
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        std::uint8_t* row = image.row(y);
        int x = 0;
        while ((x = nextBlack(row, x, runStartLimit, avx2)) < runStartLimit) {
            if (!raw::isBlack(raw::at(row, x + 1)) || !raw::isBlack(raw::at(row, x + 2))) {
                ++x;
                continue;
            }
            const int before = x == 0 ? kOutsideGray : raw::at(row, x - 1)[raw::kRed];
            const int after = raw::at(row, x + 3)[raw::kRed];
            const int step = (after - before) / 4;  // truncates toward zero
            int value = before + step;
            for (int k = x; k < x + 3; ++k, value += step) {
                if (preview) {
                    raw::store(raw::at(row, k), kPreviewRed);
                } else {
                    raw::storeGray(raw::at(row, k), static_cast<std::uint8_t>(value));
                }
                ++count;
            }
            x += 3;
        }
    }
    return count;
}

Colour channelMean(Colour a, Colour b, bool preview) {
    if (preview) return kPreviewRed;
    return rgbColour(static_cast<std::uint8_t>((redOf(a) + redOf(b)) / 2),
                     static_cast<std::uint8_t>((greenOf(a) + greenOf(b)) / 2),
                     static_cast<std::uint8_t>((blueOf(a) + blueOf(b)) / 2));
}

// Fills the black pixel at from its neighbours a and b unless their sum is 0;
// returns whether it wrote.
bool fillGap(std::uint8_t* at, Colour a, Colour b, bool preview) {
    const Colour sum = a + b;  // 32-bit wrap-around, as the rule demands
    if (sum == 0) return false;
    raw::store(at, channelMean(a, b, preview));
    return true;
}

int completeExtended(Bitmap& image, bool preview) {
    const bool avx2 = cpu::hasAvx2();
    const int w = image.width();
    const int h = image.height();
    const int lastColumn = w - 1;  // never tested
    int count = 0;
    for (int y = 1; y < h; ++y) {
        const std::uint8_t* above = image.row(y - 1);
        const std::uint8_t* below = y + 1 < h ? image.row(y + 1) : nullptr;
        std::uint8_t* row = image.row(y);
        forEachBlack(row, lastColumn, avx2, [&](int x) {
            const Colour a = raw::colourOf(raw::at(above, x));
            const Colour b = below ? raw::colourOf(raw::at(below, x)) : kOutsideColour;
            count += fillGap(raw::at(row, x), a, b, preview) ? 1 : 0;
        });
    }
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = image.row(y);
        forEachBlack(row, lastColumn, avx2, [&](int x) {
            const Colour a = x == 0 ? kOutsideColour : raw::colourOf(raw::at(row, x - 1));
            const Colour b = raw::colourOf(raw::at(row, x + 1));
            count += fillGap(raw::at(row, x), a, b, preview) ? 1 : 0;
        });
    }
    return count;
}

}  // namespace

Repaired completeMissingPixels(Bitmap image, const MissingPixelParams& params) {
    if (params.method != CompletionMethod::Simple && params.method != CompletionMethod::Extended) {
        throw std::invalid_argument("unknown completion method");
    }
    if (image.format() != PixelFormat::Bgr24) image = image.toBgr24();
    Repaired result{std::move(image), 0};
    result.count = params.method == CompletionMethod::Simple
                       ? completeSimple(result.image, params.preview)
                       : completeExtended(result.image, params.preview);
    return result;
}

}  // namespace orlenta

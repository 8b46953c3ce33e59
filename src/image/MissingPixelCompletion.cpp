#include "image/MissingPixelCompletion.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "image/RawPixels.h"

namespace orlenta {
namespace {

constexpr Colour kPreviewRed = 0x0000FFu;

bool hasZeroByte(std::uint64_t v) {
    return ((v - 0x0101010101010101u) & ~v & 0x8080808080808080u) != 0;
}

// The first black pixel of row in [x, end), or end. Eight pixels without any
// zero byte are skipped at once; the scan only reads, so it may look ahead of
// pixels a caller is about to write.
int nextBlack(const std::uint8_t* row, int x, int end) {
    while (x < end) {
        if (x + 8 <= end) {
            std::uint64_t words[3];
            std::memcpy(words, raw::at(row, x), sizeof words);
            if (!hasZeroByte(words[0]) && !hasZeroByte(words[1]) && !hasZeroByte(words[2])) {
                x += 8;
                continue;
            }
        }
        for (const int stop = std::min(x + 8, end); x < stop; ++x) {
            if (raw::isBlack(raw::at(row, x))) return x;
        }
    }
    return end;
}

int completeSimple(Bitmap& image, bool preview) {
    const int w = image.width();
    const int runStartLimit = w - 3;  // a run starts before it, so x + 3 is inside
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        std::uint8_t* row = image.row(y);
        int x = 0;
        while ((x = nextBlack(row, x, runStartLimit)) < runStartLimit) {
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

// Fills pixel at if it is a gap between a and b; returns whether it wrote.
bool fillGap(std::uint8_t* at, Colour a, Colour b, bool preview) {
    const Colour sum = a + b;  // 32-bit wrap-around, as the rule demands
    if (sum == 0) return false;
    raw::store(at, channelMean(a, b, preview));
    return true;
}

int completeExtended(Bitmap& image, bool preview) {
    const int w = image.width();
    const int h = image.height();
    const int lastColumn = w - 1;  // never tested
    int count = 0;
    for (int y = 1; y < h; ++y) {
        const std::uint8_t* above = image.row(y - 1);
        const std::uint8_t* below = y + 1 < h ? image.row(y + 1) : nullptr;
        std::uint8_t* row = image.row(y);
        for (int x = 0; (x = nextBlack(row, x, lastColumn)) < lastColumn; ++x) {
            const Colour a = raw::colourOf(raw::at(above, x));
            const Colour b = below ? raw::colourOf(raw::at(below, x)) : kOutsideColour;
            count += fillGap(raw::at(row, x), a, b, preview) ? 1 : 0;
        }
    }
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = image.row(y);
        for (int x = 0; (x = nextBlack(row, x, lastColumn)) < lastColumn; ++x) {
            const Colour a = x == 0 ? kOutsideColour : raw::colourOf(raw::at(row, x - 1));
            const Colour b = raw::colourOf(raw::at(row, x + 1));
            count += fillGap(raw::at(row, x), a, b, preview) ? 1 : 0;
        }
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

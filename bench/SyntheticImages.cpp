/*
 * Makes the test pictures of the benchmarks from fixed seeds and caches them by size, and gray
 * frames also by format. The scene is painted in layers, a noisy gradient first and the defects
 * over it, so later layers may cover earlier ones. All layers draw from one generator, so an added
 * or removed draw changes everything painted after it. The gray frames are derived from the cached
 * scene and show the same picture.
 */
#include "SyntheticImages.h"

#include <algorithm>
#include <map>
#include <random>
#include <utility>

#include "image/GrayFrames.h"

namespace orlenta::bench {

namespace {

// Expects three bytes a pixel and a gray of 0 to 255; the cast would wrap other values.
void setGray(Bitmap& image, int x, int y, int gray) {
    std::uint8_t* p = image.row(y) + 3 * static_cast<std::size_t>(x);
    p[0] = p[1] = p[2] = static_cast<std::uint8_t>(gray);
}

}  // namespace

Bitmap makeSyntheticImage(int size) {
    Bitmap image(size, size);
    std::mt19937 random(20240601u);
    std::uniform_int_distribution<int> noise(-6, 6);

    // A scene of gentle gradients between 60 and 200.
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Each direction adds at most 69 because of the integer divisions: for size 2049 the
            // last pixel gets 60 + 69 + 69 = 198, so with noise the scene spans 54 to 204.
            const int base = 60 + (140 * x) / size / 2 + (140 * y) / size / 2;
            setGray(image, x, y, std::clamp(base + noise(random), 40, 215));
        }
    }
    // Widened before multiplying, as an int product would overflow from a side of 46341.
    const auto pixels = static_cast<std::int64_t>(size) * size;
    std::uniform_int_distribution<int> position(0, size - 1);

    // Dark spots, squares of 3 to 9 pixels, about 1 % of the image.
    std::uniform_int_distribution<int> spotSize(3, 9);
    std::uniform_int_distribution<int> darkGray(5, 28);
    // Counts the full square even where it overlaps another or is cut off at the edge, so the real
    // share is a little lower. The mean area is 40, which gives about 1050 spots for size 2049.
    // Below size 10 the limit is 0 and no spot is drawn.
    for (std::int64_t covered = 0; covered < pixels / 100;) {
        const int side = spotSize(random);
        const int left = position(random);
        const int top = position(random);
        const int gray = darkGray(random);
        for (int y = top; y < std::min(size, top + side); ++y) {
            for (int x = left; x < std::min(size, left + side); ++x)
                setGray(image, x, y, gray);
        }
        covered += side * side;
    }
    // Hot pixels, 0.1 %.
    std::uniform_int_distribution<int> hotGray(235, 255);
    for (std::int64_t i = 0; i < pixels / 1000; ++i) {
        setGray(image, position(random), position(random), hotGray(random));
    }
    // Exact black, 0.03 %: single pixels and runs of three.
    for (std::int64_t i = 0; i < pixels / 3000; ++i) {
        const int x = position(random);
        const int y = position(random);
        // Every third draw is a run. Size 2049 has 1399 draws, 467 of them runs, so at most 2333
        // black pixels.
        const int run = i % 3 == 0 ? 3 : 1;
        for (int k = 0; k < run && x + k < size; ++k)
            setGray(image, x + k, y, 0);
    }
    // Blank rows, runs of one to three, about 0.3 % of the rows.
    std::uniform_int_distribution<int> runLength(1, 3);
    std::uniform_int_distribution<int> blankGray(0, 4);
    // Gives 3 bands for size 2049, 13 for 8192 and at least one for small images.
    for (int i = 0; i < std::max(1, size / 600); ++i) {
        const int first = position(random);
        const int length = runLength(random);
        for (int y = first; y < std::min(size, first + length); ++y) {
            for (int x = 0; x < size; ++x)
                setGray(image, x, y, blankGray(random));
        }
    }
    return image;
}

// The reference stays valid until the program ends: std::map keeps its elements in place when
// other sizes are added.
const Bitmap& syntheticImage(int size) {
    static std::map<int, Bitmap> images;
    auto found = images.find(size);
    if (found == images.end()) found = images.emplace(size, makeSyntheticImage(size)).first;
    return found->second;
}

// Bgr24 shares the cache of syntheticImage. Gray16 widens the 8-bit samples by 257, so that 255
// becomes 65535 and the full range is used.
const Bitmap& syntheticFrame(int size, PixelFormat format) {
    if (format == PixelFormat::Bgr24) return syntheticImage(size);
    static std::map<std::pair<int, PixelFormat>, Bitmap> frames;
    auto found = frames.find({size, format});
    if (found == frames.end()) {
        Bitmap frame = asGrayFrame(syntheticImage(size));
        if (format == PixelFormat::Gray16) {
            Bitmap deep = Bitmap::forOverwrite(size, size, PixelFormat::Gray16);
            for (int y = 0; y < size; ++y) {
                const std::uint8_t* in = std::as_const(frame).samples<std::uint8_t>(y);
                std::uint16_t* out = deep.samples<std::uint16_t>(y);
                for (int x = 0; x < size; ++x)
                    out[x] = static_cast<std::uint16_t>(257 * in[x]);
            }
            frame = std::move(deep);
        }
        found = frames.emplace(std::pair{size, format}, std::move(frame)).first;
    }
    return found->second;
}

// One random value fills all three bytes of a pixel, so the picture carries 8 random bits per 24
// and an encoder can still shrink it.
const Bitmap& noiseImage(int size) {
    static std::map<int, Bitmap> images;
    auto found = images.find(size);
    if (found == images.end()) {
        Bitmap image(size, size);
        std::mt19937 random(20240602u);
        std::uniform_int_distribution<int> gray(0, 255);
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x)
                setGray(image, x, y, gray(random));
        }
        found = images.emplace(size, std::move(image)).first;
    }
    return found->second;
}

}  // namespace orlenta::bench

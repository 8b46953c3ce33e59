#pragma once

// The stored rows of a TIFF picture, from strips or tiles, and their samples
// unpacked; and where each stored pixel goes in the picture as its
// orientation tag says.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

#include <tiffio.h>

#include "codecs/TiffSupport.h"

namespace orlenta::codec {

// A run of stored pixels: row y, from column x on, count pixels, the bytes
// of their samples as libtiff decoded them (interleaved for contiguous
// planes, one sample a pixel for a separate plane).
struct StoredPixels {
    std::uint32_t y = 0;
    std::uint32_t x = 0;
    std::uint32_t count = 0;
    const std::uint8_t* bytes = nullptr;
};

struct StoredLayout {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int bitsPerSample = 8;
    // Samples of a pixel in the plane read: all of them for contiguous
    // planes, 1 for a separate plane.
    int samplesInPlane = 1;
};

// Calls each run of plane (0 for contiguous planes) in turn, the rows of
// each strip or band of tiles from the top. Throws LoadError.
void forEachStoredRun(TIFF* tif, const TiffMemory& memory, const StoredLayout& layout, int plane,
                      const std::function<void(const StoredPixels&)>& run);

// Which samples of a run to take: count of them, from sample first on,
// every step-th (the first sample of each pixel: first 0, step the
// samples in the plane).
struct SampleChoice {
    std::size_t count = 0;
    std::size_t first = 0;
    std::size_t step = 1;
};

// Samples of bits bits (1 .. 32) as unsigned integers: multiples of 8 in the
// machine's order, as libtiff gives them, other sizes as a bit stream from
// the most significant bit.
void unpackSamples(const std::uint8_t* bytes, const SampleChoice& choice, int bits,
                   std::uint32_t* out);
// Floating-point samples of 32 or 64 bits, in the machine's order.
void unpackFloatSamples(const std::uint8_t* bytes, const SampleChoice& choice, int bits,
                        double* out);

// Where stored pixel (x, y) lands in the picture, as a pixel index
// origin + y * rowStep + x * columnStep into a picture of width x height
// (width and height swapped for orientations 5 to 8, whose stored rows are
// the picture's columns).
struct Placement {
    int width = 0;
    int height = 0;
    std::ptrdiff_t origin = 0;
    std::ptrdiff_t rowStep = 0;
    std::ptrdiff_t columnStep = 0;

    std::ptrdiff_t at(std::uint32_t x, std::uint32_t y) const noexcept {
        return origin + static_cast<std::ptrdiff_t>(y) * rowStep +
               static_cast<std::ptrdiff_t>(x) * columnStep;
    }
};

// Orientations outside 1 .. 8 are taken as 1 (top left).
Placement placementFor(int orientation, std::uint32_t storedWidth, std::uint32_t storedHeight);

}  // namespace orlenta::codec

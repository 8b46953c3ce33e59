#pragma once

// The vector loops of the picture view, written once for every instruction
// set (Highway, chosen at run time): mixing rows and neighbours for the
// zoom-outs, and the column sums and gray test of the reduced copies.
//
// A mix of a and b with weight w out of 256 is (a (256 - w) + b w + 128) >> 8
// per channel.

#include <cstddef>
#include <cstdint>

namespace orlenta {

// out[i] = the mix of upper[i] and lower[i], for count bytes.
void mixRows(const std::uint8_t* upper, const std::uint8_t* lower, std::uint8_t* out,
             std::size_t count, std::uint16_t weight);

// Pixel i of the view: the pixel of bytesPerPixel (3 or 4) bytes of blue,
// green, red at byte offsets[i] of row mixed with its right neighbour,
// weights holding four weights a pixel; 0xFF000000 | the mix of the first
// three channels. row must be readable for 8 bytes from each offset.
void mixPixelNeighbours(const std::uint8_t* row, const std::int32_t* offsets,
                        const std::uint16_t* weights, std::uint32_t* out, std::size_t count,
                        int bytesPerPixel);

// The same for grays of a byte: the opaque gray of the mix of row[offsets[i]]
// and the byte after it with weights[i].
void mixGrayNeighbours(const std::uint8_t* row, const std::int32_t* offsets,
                       const std::uint16_t* weights, std::uint32_t* out, std::size_t count);

// sums[i] = samples[i] (first row of a block) or sums[i] + samples[i].
void addToSums(const std::uint8_t* samples, std::size_t count, std::uint32_t* sums, bool first);
void addToSums(const std::uint16_t* samples, std::size_t count, std::uint32_t* sums, bool first);

// Whether each of the pixels of a Bgr24 row has blue = green = red.
bool isGrayRow(const std::uint8_t* bgr, std::size_t pixels);

}  // namespace orlenta

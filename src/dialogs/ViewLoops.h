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

// Each pair holds a pixel of bytesPerPixel (3 or 4) bytes of blue, green, red
// in its low bytes and its right neighbour after it; weights holds four
// weights a pair. out[i] = 0xFF000000 | the mix of the first three channels.
void mixPixelPairs(const std::uint64_t* pairs, const std::uint16_t* weights, std::uint32_t* out,
                   std::size_t count, int bytesPerPixel);

// Each pair holds a gray in its low byte and its right neighbour in its high
// byte; out[i] = the opaque gray of their mix with weights[i].
void mixGrayPairs(const std::uint16_t* pairs, const std::uint16_t* weights, std::uint32_t* out,
                  std::size_t count);

// sums[i] = samples[i] (first row of a block) or sums[i] + samples[i].
void addToSums(const std::uint8_t* samples, std::size_t count, std::uint32_t* sums, bool first);
void addToSums(const std::uint16_t* samples, std::size_t count, std::uint32_t* sums, bool first);

// Whether each of the pixels of a Bgr24 row has blue = green = red.
bool isGrayRow(const std::uint8_t* bgr, std::size_t pixels);

}  // namespace orlenta

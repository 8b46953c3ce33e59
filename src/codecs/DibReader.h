#pragma once

// The device-independent bitmap shared by bitmap files and icons: an info
// header, an optional colour table and the pixels.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "codecs/Picture.h"

namespace orlenta::codec {

enum class DibHeight {
    AsStored,
    // Icons store colour and mask rows together, so the header gives twice the height.
    Halved,
};

// dib starts at the info header. pixelOffset, counted from there, is where
// the pixels start when a file header says so; without it they follow the
// colour table. Throws LoadError.
Picture decodeDib(std::span<const std::uint8_t> dib, std::optional<std::size_t> pixelOffset,
                  DibHeight height);

// Where the rows of an uncompressed DIB lie whose bitmap holds them byte for
// byte: 8 bits per pixel with a colour table, or 24 bits.
struct PlainRows {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    bool topDown = false;
    std::size_t pixelStart = 0;  // counted from the info header
    std::size_t stride = 0;      // bytes of a row, padding included
    std::size_t rowBytes = 0;    // bytes of a row without padding
    std::vector<Colour> colours;

    // The bytes the rows take at least: the last row often goes without its padding.
    std::size_t minimumLength() const {
        return (static_cast<std::size_t>(height) - 1) * stride + rowBytes;
    }
};

// The rows of dib as decodeDib reads them, or none for an encoding whose
// pixels need converting. Throws LoadError for a damaged header.
std::optional<PlainRows> plainRowsOf(std::span<const std::uint8_t> dib,
                                     std::optional<std::size_t> pixelOffset);

}  // namespace orlenta::codec

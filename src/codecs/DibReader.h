#pragma once

// The device-independent bitmap shared by bitmap files and icons: an info
// header, an optional colour table and the pixels.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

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

}  // namespace orlenta::codec

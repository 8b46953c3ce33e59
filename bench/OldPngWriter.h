#pragma once

// The PNG writer as it was before libdeflate: libpng with zlib at level 7,
// filter Sub on every row. Kept here only, to measure the writer against.

#include <cstdint>
#include <vector>

#include "image/Bitmap.h"

namespace orlenta::bench {

std::vector<std::uint8_t> encodePngWithLibpng(const Bitmap& bitmap);

}  // namespace orlenta::bench

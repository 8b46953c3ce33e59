#pragma once

// A gray frame's rows in 24-bit colour, row by row: each sample's 8-bit
// reduction round(v * 255 / W) in every channel, the pixels toBgr24 gives,
// for a loop that makes a colour picture of a gray frame as it goes.

#include <cstdint>
#include <vector>

#include "image/Bitmap.h"
#include "image/RowBits.h"

namespace orlenta {

class GrayAsColour {
  public:
    // frame: Gray8 or Gray16, which must outlive this.
    explicit GrayAsColour(const Bitmap& frame);

    // Row y as width * 3 bytes (blue, green, red) into out; with marked
    // (bits as in RowBits.h), the pixels marked in the colour mark instead.
    void row(int y, std::uint8_t* out, const BitWord* marked = nullptr, Colour mark = 0);

  private:
    const Bitmap& frame_;
    const bool pastCaches_;
    // The 8-bit grays of the samples, unless they are them (Gray8 of W 255).
    std::vector<std::uint8_t> reduction_;
    std::vector<std::uint8_t> reduced_;  // one row of them
};

}  // namespace orlenta

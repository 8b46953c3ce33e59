#pragma once

// The gray values of the rows around the row whose means are being written,
// one byte per pixel and with the flagged pixels taken out, so that sums
// over squares read a third of the bytes and need no look at the flags.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "image/Bitmap.h"
#include "image/PixelErrorFlags.h"

namespace orlenta::pixel_errors {

class RecentGrays {
  public:
    // Keeps the last capacity rows; older ones are gathered again from image.
    RecentGrays(const Bitmap& image, const FlagBits& flags, int capacity);

    // Takes row y's grays (its flags set); rows come in order 0, 1, ...
    void take(int y, const std::uint8_t* grays);

    // A row's grays with 0 at its flagged pixels, and its flags as bytes 0
    // or 1; grayRowSize bytes each, zeros past the width.
    struct Row {
        const std::uint8_t* grays;
        const std::uint8_t* flagged;
    };

    // y <= the newest row; valid until the next call.
    Row row(int y) {
        if (kept(y)) {
            const std::size_t offset = slotOffset(y);
            return {grays_.data() + offset, flagged_.data() + offset};
        }
        fetch(y);
        return {fetchedGrays_.data(), fetchedFlags_.data()};
    }

  private:
    bool kept(int y) const { return y > newest_ - capacity_; }
    // Rows wrap around the slots; counted from the newest row's slot, as a
    // division per row would cost more than the sums.
    std::size_t slotOffset(int y) const {
        int slot = newestSlot_ - (newest_ - y);
        if (slot < 0) slot += capacity_;
        return rowSize_ * static_cast<std::size_t>(slot);
    }
    void fetch(int y);

    const Bitmap& image_;
    const FlagBits& flags_;
    std::size_t rowSize_;
    int capacity_;
    std::vector<std::uint8_t> grays_;
    std::vector<std::uint8_t> flagged_;
    // A row that is no longer kept.
    int fetched_ = -1;
    std::vector<std::uint8_t> fetchedGrays_;
    std::vector<std::uint8_t> fetchedFlags_;
    int newest_ = -1;
    int newestSlot_ = -1;
};

}  // namespace orlenta::pixel_errors

#pragma once

// The gray values of the rows around the row whose means are being written,
// one byte per pixel, so that sums over squares read a third of the bytes,
// the positions of their flags, so that the bits of a row are read once,
// and on request a byte mask of their flagged pixels.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "image/Bitmap.h"
#include "image/PixelErrorFlags.h"

namespace orlenta::pixel_errors {

class RecentGrays {
  public:
    // Keeps the last capacity rows; older ones are gathered again from image.
    RecentGrays(const Bitmap& image, const FlagBits& flags, int capacity);

    // Where the grays of the next row go, grayRowSize bytes, and the x of its
    // flags, FlagBits::positionsRoom() entries; take then keeps them.
    std::uint8_t* nextGrays() { return grays_.get() + rowSize_ * nextSlot(); }
    int* nextPositions() { return positions_.get() + positionsRoom_ * nextSlot(); }

    // Takes row y, whose grays and the positions of whose flagged pixels
    // are in nextGrays() and nextPositions(); rows come in order 0, 1, ...
    void take(int y, int flagged);

    // A row's grays, 0 at its flagged pixels, grayRowSize bytes (those past
    // the width undefined); the x of its flagged pixels in increasing order;
    // 0xFF at its flagged pixels else 0, grayRowSize bytes (0 past the
    // width), which row() may leave null.
    struct Row {
        const std::uint8_t* grays;
        const std::uint8_t* flagged;
        std::span<const int> positions;
    };

    // y <= the newest row. A kept row is valid until the next take, a
    // fetched one until the next call.
    Row row(int y) {
        if (kept(y)) {
            const std::size_t slot = slotOf(y);
            return {grays_.get() + rowSize_ * slot, nullptr, positionsOf(slot)};
        }
        fetch(y);
        return {fetchedGrays_.data(), fetchedFlags_.data(), fetchedPositions_};
    }

    // The same with the mask, which only walks over squares read: it is set
    // when first asked for.
    Row rowWithMask(int y) {
        if (!kept(y)) return row(y);
        const std::size_t slot = slotOf(y);
        if (maskRow_[slot] != y) setMask(slot, y);
        const std::size_t offset = rowSize_ * slot;
        return {grays_.get() + offset, flagged_.data() + offset, positionsOf(slot)};
    }

  private:
    bool kept(int y) const { return y > newest_ - capacity_; }
    std::size_t nextSlot() const {
        return newestSlot_ + 1 == capacity_ ? 0 : static_cast<std::size_t>(newestSlot_ + 1);
    }
    // Rows wrap around the slots; counted from the newest row's slot, as a
    // division per row would cost more than the sums.
    std::size_t slotOf(int y) const {
        int slot = newestSlot_ - (newest_ - y);
        if (slot < 0) slot += capacity_;
        return static_cast<std::size_t>(slot);
    }
    std::span<const int> positionsOf(std::size_t slot) const {
        return {positions_.get() + positionsRoom_ * slot,
                static_cast<std::size_t>(positionCounts_[slot])};
    }
    void fetch(int y);
    void setMask(std::size_t slot, int y);

    const Bitmap& image_;
    const FlagBits& flags_;
    std::size_t rowSize_;
    int capacity_;
    std::unique_ptr<std::uint8_t[]> grays_;  // each slot written before it is read
    std::vector<std::uint8_t> flagged_;      // made when a walk first needs a mask
    // Each slot's positions where detection writes them, room for a full row
    // (and a cache line more, so that slots do not share first-level cache
    // sets); few of it is ever touched.
    std::size_t positionsRoom_;
    std::unique_ptr<int[]> positions_;
    std::vector<int> positionCounts_;
    std::vector<int> maskRow_;                     // the row whose flags a slot's mask holds, or -1
    std::vector<std::vector<int>> maskPositions_;  // and their positions
    std::vector<int> scratch_;
    // A row that is no longer kept.
    int fetched_ = -1;
    std::vector<std::uint8_t> fetchedGrays_;
    std::vector<std::uint8_t> fetchedFlags_;
    std::vector<int> fetchedPositions_;
    int newest_ = -1;
    int newestSlot_ = -1;
};

}  // namespace orlenta::pixel_errors

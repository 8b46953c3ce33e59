#include "image/RecentGrays.h"

#include <algorithm>

namespace orlenta::pixel_errors {
namespace {

using Byte = std::uint8_t;

// Replaces the positions and the mask of the row they held by xs.
void takeFlags(std::span<const int> xs, std::vector<int>& positions, Byte* mask) {
    for (const int x : positions) {
        mask[x] = 0;
    }
    positions.assign(xs.begin(), xs.end());
    for (const int x : positions) {
        mask[x] = 0xFF;
    }
}

// Sums over squares then need no correction for the flagged grays.
void clearFlagged(std::span<const int> xs, Byte* grays) {
    for (const int x : xs) {
        grays[x] = 0;
    }
}

}  // namespace

RecentGrays::RecentGrays(const Bitmap& image, const FlagBits& flags, int capacity)
    : image_(image),
      flags_(flags),
      rowSize_(grayRowSize(image.width())),
      capacity_(capacity),
      grays_(std::make_unique_for_overwrite<std::uint8_t[]>(rowSize_ *
                                                            static_cast<std::size_t>(capacity))),
      positionsRoom_(flags.positionsRoom() + 16),
      positions_(std::make_unique_for_overwrite<int[]>(positionsRoom_ *
                                                       static_cast<std::size_t>(capacity))),
      positionCounts_(static_cast<std::size_t>(capacity), 0),
      maskRow_(static_cast<std::size_t>(capacity), -1),
      maskPositions_(static_cast<std::size_t>(capacity)),
      scratch_(flags.positionsRoom()),
      fetchedGrays_(rowSize_, 0),
      fetchedFlags_(rowSize_, 0) {
#if defined(ORLENTA_MARK_UNSET_PIXELS)
    // Test builds: the grays past a row's width are not zero either.
    std::fill_n(grays_.get(), rowSize_ * static_cast<std::size_t>(capacity), std::uint8_t{0xA5});
#endif
}

void RecentGrays::take(int y, int flagged) {
    const std::size_t slot = nextSlot();
    newest_ = y;
    newestSlot_ = static_cast<int>(slot);
    positionCounts_[slot] = flagged;
    clearFlagged(positionsOf(slot), grays_.get() + rowSize_ * slot);
}

void RecentGrays::setMask(std::size_t slot, int y) {
    // Only walks need masks, and wide squares are never walked.
    if (flagged_.empty()) flagged_.assign(rowSize_ * static_cast<std::size_t>(capacity_), 0);
    takeFlags(positionsOf(slot), maskPositions_[slot], flagged_.data() + rowSize_ * slot);
    maskRow_[slot] = y;
}

void RecentGrays::fetch(int y) {
    if (fetched_ == y) return;
    gatherGrays(image_.row(y), image_.width(), fetchedGrays_.data());
    const int flagged = flags_.positionsInRow(y, scratch_.data());
    takeFlags({scratch_.data(), static_cast<std::size_t>(flagged)}, fetchedPositions_,
              fetchedFlags_.data());
    clearFlagged(fetchedPositions_, fetchedGrays_.data());
    fetched_ = y;
}

}  // namespace orlenta::pixel_errors

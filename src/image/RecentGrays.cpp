#include "image/RecentGrays.h"

#include <algorithm>

namespace orlenta::pixel_errors {
namespace {

using Byte = std::uint8_t;

// Replaces the positions and the mask of the row they held by row y's;
// decoded into scratch, which has room for them.
void takeFlags(const FlagBits& flags, int y, std::vector<int>& scratch, std::vector<int>& positions,
               Byte* mask) {
    for (const int x : positions) {
        mask[x] = 0;
    }
    const int count = flags.positionsInRow(y, scratch.data());
    positions.assign(scratch.begin(), scratch.begin() + count);
    for (const int x : positions) {
        mask[x] = 0xFF;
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
      flagged_(rowSize_ * static_cast<std::size_t>(capacity), 0),
      positions_(static_cast<std::size_t>(capacity)),
      scratch_(flags.positionsRoom()),
      fetchedGrays_(rowSize_, 0),
      fetchedFlags_(rowSize_, 0) {
#if defined(ORLENTA_MARK_UNSET_PIXELS)
    // Test builds: the grays past a row's width are not zero either.
    std::fill_n(grays_.get(), rowSize_ * static_cast<std::size_t>(capacity), std::uint8_t{0xA5});
#endif
}

void RecentGrays::take(int y) {
    const std::size_t slot = nextSlot();
    newest_ = y;
    newestSlot_ = static_cast<int>(slot);
    takeFlags(flags_, y, scratch_, positions_[slot], flagged_.data() + rowSize_ * slot);
}

void RecentGrays::fetch(int y) {
    if (fetched_ == y) return;
    gatherGrays(image_.row(y), image_.width(), fetchedGrays_.data());
    takeFlags(flags_, y, scratch_, fetchedPositions_, fetchedFlags_.data());
    fetched_ = y;
}

}  // namespace orlenta::pixel_errors

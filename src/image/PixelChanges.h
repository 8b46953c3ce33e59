#pragma once

// The bytes in which a bitmap differs from another of the same size and
// format, kept so that either can be made from the other: a step back costs
// the changed bytes, not a copy of the picture.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "image/Bitmap.h"

namespace orlenta {

class PixelChanges {
  public:
    // The bytes of `before` where `after` differs, in runs of whole 8-byte
    // words; none when the two differ in size, format, colour table or white
    // level, or when the runs would take more than `limit` bytes.
    static std::optional<PixelChanges> between(const Bitmap& before, const Bitmap& after,
                                               std::size_t limit);

    // Puts the kept bytes into the image and keeps the ones they replace:
    // applied to `after` it gives `before`, applied once more `after` again.
    void swapInto(Bitmap& image);

    // Bytes kept, with the runs' bookkeeping.
    std::size_t size() const noexcept;
    bool empty() const noexcept { return runs_.empty(); }

  private:
    struct Run {
        std::size_t at;
        std::size_t length;
    };
    std::vector<Run> runs_;
    std::vector<std::uint8_t> bytes_;
};

}  // namespace orlenta

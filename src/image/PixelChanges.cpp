/*
 * Records where two pictures of the same shape differ, with the first picture's bytes for those
 * places. between finds the differing runs, then copies their bytes in run order. swapInto walks
 * the runs in that order and exchanges stored bytes with the image's, so the second picture
 * becomes the first, and another call turns it back.
 */
#include "image/PixelChanges.h"

#include <algorithm>
#include <cstring>

namespace orlenta {

namespace {

// Equal blocks are skipped with memcmp, which runs at the speed of memory;
// only a block that differs is looked at word by word.
constexpr std::size_t kBlock = 4096;
constexpr std::size_t kWord = 8;

}  // namespace

std::optional<PixelChanges> PixelChanges::between(const Bitmap& before, const Bitmap& after,
                                                  std::size_t limit) {
    // Only pixel bytes are recorded, so a difference in anything else cannot be expressed as runs.
    if (before.width() != after.width() || before.height() != after.height() ||
        before.format() != after.format() || before.colourTable() != after.colourTable() ||
        before.whiteLevel() != after.whiteLevel()) {
        return std::nullopt;
    }
    PixelChanges changes;
    if (before.sharesPixelsWith(after)) return changes;
    const std::uint8_t* a = before.bytes().data();
    const std::uint8_t* b = after.bytes().data();
    const std::size_t size = before.bytes().size();
    // The runs first, their bytes after: a picture changed nearly everywhere
    // is given up after a look, before anything is copied.
    std::size_t kept = 0;
    for (std::size_t block = 0; block < size; block += kBlock) {
        const std::size_t blockEnd = std::min(size, block + kBlock);
        if (std::memcmp(a + block, b + block, blockEnd - block) == 0) continue;
        for (std::size_t at = block; at < blockEnd; at += kWord) {
            // Only the picture's last word can be short, since 4096 is a multiple of 8: with 20
            // bytes, the word at 16 has length 4.
            const std::size_t length = std::min(kWord, size - at);
            if (length == kWord) {
                std::uint64_t x = 0;
                std::uint64_t y = 0;
                std::memcpy(&x, a + at, kWord);
                std::memcpy(&y, b + at, kWord);
                if (x == y) continue;
            } else if (std::memcmp(a + at, b + at, length) == 0) {
                continue;
            }
            // Touching words join one run, even across a block border: changes at 8 and 16 give
            // one run at 8 of length 16.
            if (!changes.runs_.empty() &&
                changes.runs_.back().at + changes.runs_.back().length == at) {
                changes.runs_.back().length += length;
            } else {
                changes.runs_.push_back({at, length});
            }
            kept += length;
            // The run records count too, so scattered changes reach the limit sooner than one long
            // run; a total equal to limit is still accepted.
            if (kept + changes.runs_.size() * sizeof(Run) > limit) return std::nullopt;
        }
    }
    changes.bytes_.resize(kept);
    std::size_t to = 0;
    for (const Run& run : changes.runs_) {
        std::memcpy(changes.bytes_.data() + to, a + run.at, run.length);
        to += run.length;
    }
    return changes;
}

void PixelChanges::swapInto(Bitmap& image) {
    std::uint8_t* pixels = image.bytes().data();
    std::size_t kept = 0;
    for (const Run& run : runs_) {
        std::swap_ranges(pixels + run.at, pixels + run.at + run.length, bytes_.data() + kept);
        kept += run.length;
    }
}

std::size_t PixelChanges::size() const noexcept {
    return bytes_.size() + runs_.size() * sizeof(Run);
}

}  // namespace orlenta

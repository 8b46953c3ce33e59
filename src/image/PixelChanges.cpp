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
    for (std::size_t block = 0; block < size; block += kBlock) {
        const std::size_t blockEnd = std::min(size, block + kBlock);
        if (std::memcmp(a + block, b + block, blockEnd - block) == 0) continue;
        for (std::size_t at = block; at < blockEnd; at += kWord) {
            const std::size_t length = std::min(kWord, size - at);
            if (std::memcmp(a + at, b + at, length) == 0) continue;
            if (!changes.runs_.empty() &&
                changes.runs_.back().at + changes.runs_.back().length == at) {
                changes.runs_.back().length += length;
            } else {
                changes.runs_.push_back({at, length});
            }
            changes.bytes_.insert(changes.bytes_.end(), a + at, a + at + length);
            if (changes.size() > limit) return std::nullopt;
        }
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

#pragma once

// The detection pass of pixel error elimination: which pixels are the odd one
// out of a triple of their row (see PixelErrorElimination.h for the rule).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "image/Bitmap.h"

namespace orlenta::pixel_errors {

// One bit per pixel, 1 = flagged; each row starts a new 64-bit word, and the
// bits past the row's end are 0. Sized to the image, so any size works. The
// words start unset: detection writes every word of a row.
class FlagBits {
  public:
    FlagBits(int width, int height);

    // Writes the x of every flagged pixel of row y to xs, in increasing
    // order, and returns how many there are. xs needs room for
    // positionsRoom() entries.
    int positionsInRow(int y, int* xs) const;
    std::size_t positionsRoom() const { return wordsPerRow_ * 64 + 4; }

    // The words of row y: bit i of word k is pixel 64 k + i.
    std::size_t wordsPerRow() const { return wordsPerRow_; }
    const std::uint64_t* rowWords(int y) const {
        return words_.get() + static_cast<std::size_t>(y) * wordsPerRow_;
    }

    std::uint64_t* rowWords(int y) {
        return words_.get() + static_cast<std::size_t>(y) * wordsPerRow_;
    }

  private:
    std::size_t wordsPerRow_;
    std::unique_ptr<std::uint64_t[]> words_;
};

// Bytes of a row of grays for Detector::flagRow: the width and room after it
// for whole blocks.
std::size_t grayRowSize(int width);

// The gray values of the width pixels of a Bgr24 row.
void gatherGrays(const std::uint8_t* row, int width, std::uint8_t* grays);

// How many rows to detect in one turn before correcting them: detection
// streams through the image and the corrections work on rows in the cache,
// and in turns of about 192 KiB of pixels (at most 32 rows) each keeps the
// cache longer to itself. Longer turns measured slower.
int rowsPerTurn(std::size_t stride);

// Flags the rows of one image, one row at a time.
class Detector {
  public:
    Detector(const Bitmap& image, int abweichung);

    // False when nothing can be flagged: no triple fits, or gray distances
    // (0..255) never or always exceed the maximum deviation.
    bool active() const { return active_; }

    // Sets the flags of row y and returns how many there are. On the way,
    // copies the row into row y of out, a bitmap of the image's size and
    // format; writes its gray values to grays, unless that is null
    // (grayRowSize bytes, of which those past the width are undefined), and
    // the x of its flags to positions, unless that is null (room for
    // FlagBits::positionsRoom() entries).
    int flagRow(int y, FlagBits& flags, Bitmap& out, std::uint8_t* grays = nullptr,
                int* positions = nullptr);

  private:
    const Bitmap& image_;
    bool active_;
    std::uint8_t limit_;
    bool avx2_;
    std::vector<std::uint8_t> grays_;  // when the caller keeps none
    std::size_t words_;                // per row
    // The near and far bits of a row, a zero word before and after, and the
    // words that have any.
    std::vector<std::uint64_t> nearWords_;
    std::vector<std::uint64_t> farWords_;
    std::vector<std::uint32_t> wordsWithPairs_;
};

}  // namespace orlenta::pixel_errors

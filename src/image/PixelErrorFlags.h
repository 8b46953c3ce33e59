#pragma once

// The detection pass of pixel error elimination: which pixels are the odd one
// out of a triple of their row (see PixelErrorElimination.h for the rule).

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "image/Bitmap.h"
#include "image/RecentGrays.h"

namespace orlenta::pixel_errors {

// One bit per pixel, 1 = flagged; each row starts a new 64-bit word, and the
// bits past the row's end are 0. Sized to the image, so any size works. A
// row's words are unset until detection writes them.
class FlagBits {
  public:
    FlagBits(int width, int height);

    std::size_t wordsPerRow() const { return wordsPerRow_; }
    // Bit i of word k is pixel 64 k + i.
    std::uint64_t* rowWords(int y) {
        return words_.get() + static_cast<std::size_t>(y) * wordsPerRow_;
    }
    const std::uint64_t* rowWords(int y) const {
        return words_.get() + static_cast<std::size_t>(y) * wordsPerRow_;
    }
    bool test(int x, int y) const {
        return (rowWords(y)[static_cast<std::size_t>(x) >> 6] >> (x & 63) & 1) != 0;
    }

  private:
    std::size_t wordsPerRow_;
    std::unique_ptr<std::uint64_t[]> words_;
};

// Flags rows of gray values (std::uint8_t or std::uint16_t) of one width.
template <typename Sample>
class Detector {
  public:
    Detector(int width, int abweichung);

    // False when nothing can be flagged: no triple fits in a row, or no two
    // samples can differ (abweichung at the top of the range or above) or
    // every two do (abweichung negative).
    bool active() const { return active_; }

    // Where the grays of a row go as they are flagged, unless to is null,
    // and the next row and its copy, fetched into the cache meanwhile,
    // unless nextFrom is null.
    struct Copies {
        Sample* to = nullptr;
        const Sample* nextFrom = nullptr;
        Sample* nextTo = nullptr;
    };

    // Writes the flags of a row of width grays to words (FlagBits::rowWords)
    // and their x to xs, in increasing order (room for width + 4 entries);
    // returns how many there are.
    int flagRow(const Sample* grays, const Copies& copies, std::uint64_t* words, std::int32_t* xs);

  private:
    int width_;
    bool active_;
    Sample limit_;
    // The pair bits of a row, with a zero word before and room after.
    std::vector<std::uint64_t> near_;
    std::vector<std::uint64_t> far_;
    std::vector<std::uint32_t> wordsWithFlags_;
};

// Takes the rows of a frame in order, each once: its grays, its copy into
// the result, its flags.
template <typename P>
class FlaggedRows {
  public:
    using Sample = typename P::Sample;

    // keep: how many of the last rows' grays and flag positions stay
    // readable (RecentGrays).
    FlaggedRows(const Bitmap& frame, int abweichung, int keep)
        : frame_(frame),
          detector_(frame.width(), abweichung),
          flags_(frame.width(), frame.height()),
          rows_(frame, keep),
          positions_(static_cast<std::size_t>(frame.width()) + 4) {}

    bool active() const { return detector_.active(); }
    const FlagBits& flags() const { return flags_; }
    RecentGrays<P>& rows() { return rows_; }

    // Row y into out, a frame like the one flagged. A gray row is copied as
    // it is flagged, a colour row as its grays are gathered.
    void take(int y, Bitmap& out) {
        typename Detector<Sample>::Copies copies;
        if constexpr (P::kChannels == 1) {
            copies.to = P::row(out, y);
            if (y + 1 < frame_.height()) {
                copies.nextFrom = P::row(frame_, y + 1);
                copies.nextTo = P::row(out, y + 1);
            }
        }
        const int count =
            detector_.flagRow(rows_.take(y, out), copies, flags_.rowWords(y), positions_.data());
        rows_.keepPositions(y, {positions_.data(), static_cast<std::size_t>(count)});
    }

  private:
    const Bitmap& frame_;
    Detector<Sample> detector_;
    FlagBits flags_;
    RecentGrays<P> rows_;
    std::vector<std::int32_t> positions_;  // of the row being taken
};

}  // namespace orlenta::pixel_errors

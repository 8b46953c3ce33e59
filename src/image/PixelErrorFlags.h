#pragma once

// The detection pass of pixel error elimination: which pixels are the odd one
// out of a triple of their row (see PixelErrorElimination.h for the rule).

#include <bit>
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
    // f(x) for every flagged pixel of row y, left to right.
    template <typename F>
    void forEachInRow(int y, F&& f) const {
        const std::uint64_t* words = rowWords(y);
        for (std::size_t k = 0; k < wordsPerRow_; ++k) {
            for (std::uint64_t bits = words[k]; bits != 0; bits &= bits - 1)
                f(static_cast<int>(64 * k) + std::countr_zero(bits));
        }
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

    // Writes the flags of a row of width grays to words (FlagBits::rowWords);
    // returns whether there are any.
    bool flagRow(const Sample* grays, std::uint64_t* words);

  private:
    int width_;
    bool active_;
    Sample limit_;
    // The pair bits of a row, with a zero word before and room after.
    std::vector<std::uint64_t> near_;
    std::vector<std::uint64_t> far_;
};

// Takes the rows of a frame in order, each once: its grays, its copy into
// the result, its flags.
template <typename P>
class FlaggedRows {
  public:
    using Sample = typename P::Sample;

    // keep: how many of the last rows' grays stay readable (RecentGrays).
    FlaggedRows(const Bitmap& frame, int abweichung, int keep)
        : frame_(frame),
          detector_(frame.width(), abweichung),
          flags_(frame.width(), frame.height()),
          grays_(frame, keep) {}

    bool active() const { return detector_.active(); }
    const FlagBits& flags() const { return flags_; }
    RecentGrays<P>& grays() { return grays_; }

    // Row y into out, a frame like the one flagged; returns whether it has flags.
    bool take(int y, Bitmap& out) {
        std::memcpy(out.row(y), frame_.row(y), frame_.stride());
        return detector_.flagRow(grays_.take(y), flags_.rowWords(y));
    }

  private:
    const Bitmap& frame_;
    Detector<Sample> detector_;
    FlagBits flags_;
    RecentGrays<P> grays_;
};

}  // namespace orlenta::pixel_errors

#pragma once

// Reduced copies of a picture for the picture view's zoom-outs, so a view of
// the whole frame samples a small copy instead of the full picture.
//
// Level n is the picture reduced by 2^n in each direction: ceil(W / 2^n) x
// ceil(H / 2^n) pixels, each the rounded mean of the block of 2^n x 2^n it
// stands for (fewer at the right and bottom edges). A gray frame (Gray8,
// Gray16) gets copies of its own format and white level, means of its
// samples; a gray picture of another format (every pixel red = green = blue)
// gray copies of one byte per pixel (Indexed8 with a gray ramp); any other
// picture Bgr24 copies.

#include <array>
#include <cstddef>
#include <optional>

#include "image/Bitmap.h"

namespace orlenta {

// The picture reduced by factor (a power of two up to 4096) in each direction.
Bitmap reducedCopy(const Bitmap& source, int factor);

// The copies of one picture, each made when first asked for. Together they
// hold at most a quarter of the picture's bytes (roomFor): a new copy pushes
// out the largest of the others until it fits, and a copy that alone would
// not fit is refused (once; it is not made again for the same picture).
class ReducedCopies {
  public:
    static constexpr int kMaxLevel = 12;

    // Forgets every copy; call whenever the picture changes.
    void clear();
    // Level 1 to kMaxLevel of picture, made from the finest kept copy below
    // it (or the picture) when missing; nullptr when it does not fit.
    const Bitmap* level(const Bitmap& picture, int n);
    // Bytes held by the kept copies.
    std::size_t bytes() const;
    // A quarter of the picture's bytes, an odd last row and column counted
    // as a whole pair, so that a copy at 1/2 in the picture's format fits.
    static std::size_t roomFor(const Bitmap& picture);

  private:
    std::array<std::optional<Bitmap>, kMaxLevel + 1> levels_;
    std::array<bool, kMaxLevel + 1> refused_{};
};

}  // namespace orlenta

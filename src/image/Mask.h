#pragma once

// The mask of dark areas and its removal. A mask pixel is marked when its full
// colour is pure red kMaskColour; any other colour, and every position outside
// the mask bitmap, is unmarked. The mask may have another size than the image.
//
// buildMask: a 24-bit copy of the reference (of a gray frame its 8-bit
//   reduction) in which every pixel whose gray value, on the reference's own
//   scale, is below comparison becomes pure red. comparison <= 0 marks
//   nothing, one above every sample everything; pure red pixels of a colour
//   reference are marked anyway.
// growMask: every pixel in the 3 x 3 square around a marked pixel becomes marked
//   (inside the bitmap, so border marks grow inward only); the other pixels keep
//   their colours.
// removeMask: in place on the image, rows 1..height-1 and within them columns
//   1..width-1 of the image, in that order; the first row and column never
//   change. A pixel whose mask position is marked takes the whole pixel (every
//   channel, or the sample of a gray frame) of the image at the first position
//   with an unmarked mask pixel among left, up, right, down; when all four are
//   marked, at up, which this pass may already have replaced, so values are
//   carried down through an area. A chosen
//   position outside the image gives black (the outside read written back):
//   every channel 0.
//   count: the marked positions visited.

#include <optional>
#include <utility>

#include "image/Bitmap.h"
#include "image/MaskMarks.h"
#include "image/Operation.h"

namespace orlenta {

// A mask as the dialog shows it, a 24-bit picture, with its marks kept beside
// it: growing and removal never search the picture for them. Only the
// functions below change a mask, and they keep both in step. Growing changes
// the marks only; the picture takes the new ones when it is next asked for.
class Mask {
  public:
    Mask() = default;
    // The marks of any picture: its pure red pixels. The picture is set to 24 bits.
    explicit Mask(Bitmap picture);

    const Bitmap& picture() const {
        if (unpainted_) paintPicture();
        if (shown_) paintGrownMarks();
        return picture_;
    }
    const MaskMarks& marks() const noexcept { return marks_; }
    bool isEmpty() const noexcept {
        return unpainted_ ? unpainted_->reference.isEmpty() : picture_.isEmpty();
    }

    // The marks follow from the picture.
    friend bool operator==(const Mask& a, const Mask& b) { return a.picture() == b.picture(); }

  private:
    friend Mask buildMask(const Bitmap& reference, int comparison);
    // The same mask, its picture made only when first asked for: until then it
    // costs its marks and a share of the reference, not a 24-bit picture.
    Mask buildUnpaintedMask(const Bitmap& reference, int comparison);
    friend Mask buildUnpaintedMask(const Bitmap& reference, int comparison);
    friend void growMask(Mask& mask);

    // How the picture is made when it is first asked for.
    struct Unpainted {
        Bitmap reference;
        int comparison = 0;
    };

    Mask(Bitmap picture, MaskMarks marks)
        : picture_(std::move(picture)), marks_(std::move(marks)) {}

    void paintPicture() const;
    void paintGrownMarks() const;

    // Logically const: painting what growing left to do changes nothing a
    // caller can tell.
    mutable Bitmap picture_;
    MaskMarks marks_;
    mutable std::optional<Unpainted> unpainted_;
    // The marks the picture shows while growing has added some it does not.
    mutable std::optional<MaskMarks> shown_;
};

Mask buildMask(const Bitmap& reference, int comparison);
// The same mask, its picture made only when first asked for: until then it
// costs its marks and a share of the reference, not a 24-bit picture.
Mask buildUnpaintedMask(const Bitmap& reference, int comparison);

// One press of "1 Pixel"; an empty mask stays empty. When it throws (out of
// memory), the mask is unchanged.
void growMask(Mask& mask);

// Pass the working frame by value (std::move it in) and take the result back,
// in the frame's own format; an Indexed8 bitmap is first set to 24 bits.
Repaired removeMask(Bitmap image, const MaskMarks& marks);
inline Repaired removeMask(Bitmap image, const Mask& mask) {
    return removeMask(std::move(image), mask.marks());
}

}  // namespace orlenta

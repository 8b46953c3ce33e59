#pragma once

// Gray test images with the defects the repairs are made for, the same for
// every run: a smooth gray scene with noise, 0.1 % hot pixels, a few short
// runs of blank rows, dark spots over about 1 % of the area, and some
// exact-black pixels, a third of them in runs of three.

#include "image/Bitmap.h"

namespace orlenta::bench {

Bitmap makeSyntheticImage(int size);

// The image of that size, made once per run.
const Bitmap& syntheticImage(int size);

// The synthetic image as the working frame of a gray picture: Gray8 (one
// sample a pixel), Gray16 (each sample 257 times that, white level 65535),
// or Bgr24 as syntheticImage. Made once per run, size and format.
const Bitmap& syntheticFrame(int size, PixelFormat format);

// Every pixel an independent gray level, uniform over 0 to 255: noise at its
// worst for compression. Made once per run and size.
const Bitmap& noiseImage(int size);

}  // namespace orlenta::bench

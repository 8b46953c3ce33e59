#pragma once

#include <optional>

#include "codecs/InputFile.h"
#include "codecs/Picture.h"

namespace orlenta::codec {

// The frame of a binary PGM file, its raster read straight into the frame's
// rows; none for a text PGM or a header longer than the first 64 KiB, which
// the caller reads whole. Throws LoadError for a damaged file.
std::optional<Picture> readBinaryPgmFile(const InputFile& in);

}  // namespace orlenta::codec

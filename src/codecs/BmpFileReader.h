#pragma once

#include <optional>

#include "codecs/InputFile.h"
#include "codecs/Picture.h"

namespace orlenta::codec {

// The picture of an uncompressed 8- or 24-bit bitmap file, its rows read
// straight into the bitmap and cut out of its source; none for any other
// file, which the caller reads whole. Throws LoadError for a damaged file.
std::optional<Picture> readPlainBmpFile(const InputFile& in);

}  // namespace orlenta::codec

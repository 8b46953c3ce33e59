#pragma once

// The pictures the tool reads: inputs and calibration frames.

#include <filesystem>

#include "cli/CommandLine.h"
#include "codecs/Picture.h"

namespace orlenta::cli {

// The picture at the depth asked for: with --tiefe 8 a gray frame of
// another depth or white level becomes its 8-bit reduction.
Picture atDepth(Picture picture, Depth depth);

// Reads the file, at the depth asked for. Throws UserError
// ("NAME kann nicht geladen werden !").
Picture loadInput(const std::filesystem::path& file, Depth depth);

}  // namespace orlenta::cli

#pragma once

// The pictures the tool reads: inputs and calibration frames.

#include <filesystem>

#include "cli/CommandLine.h"
#include "codecs/Picture.h"

namespace orlenta::cli {

// Reads the file; with --tiefe 8 a gray frame of another depth becomes its
// 8-bit reduction. Throws UserError ("NAME kann nicht geladen werden !").
Picture loadInput(const std::filesystem::path& file, Depth depth);

}  // namespace orlenta::cli

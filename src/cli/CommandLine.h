#pragma once

// The command line of orlenta-cli, parsed into values; every mistake is a
// UsageError with a German text for standard error.
//
//   orlenta-cli OPERATION [OPTIONS] INPUT OUTPUT
//   orlenta-cli OPERATION [OPTIONS] INPUT... --ausgabe FOLDER
//   orlenta-cli --help
//
// Options may stand anywhere after the operation; "--" ends them, so file
// names beginning with "-" can follow. Option values are the next argument.
// Each option may be given once. Numbers are an optional sign and decimal
// digits within 32 bits, as the dialogs' numeric edits hold them.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "image/Errors.h"
#include "image/LineErrorElimination.h"
#include "image/MissingPixelCompletion.h"
#include "image/PixelErrorElimination.h"
#include "image/RowFilling.h"

namespace orlenta::cli {

class UsageError : public UserError {
  public:
    using UserError::UserError;
};

// Mask removal: the mask is built from the reference, grown, then removed.
struct MaskJob {
    int vergleich = 32;
    std::optional<std::filesystem::path> vorlage;  // none: the input itself
    int wachsen = 0;                               // presses of "1 Pixel"
};

struct StretchJob {};

struct PaletteJob {
    int grenzwert = 32;
    std::optional<std::uint32_t> seed;  // none: from the clock
};

struct RotationJob {};

using Operation = std::variant<PixelErrorParams, MissingPixelParams, MaskJob, LineErrorJob,
                               RowFillingJob, StretchJob, PaletteJob, RotationJob>;

struct Request {
    Operation operation;
    std::vector<std::filesystem::path> inputs;
    // Exactly one of the two: the INPUT OUTPUT form, or --ausgabe.
    std::optional<std::filesystem::path> output;
    std::optional<std::filesystem::path> outputFolder;
};

struct HelpRequest {};

using CommandLine = std::variant<HelpRequest, Request>;

// arguments: without the program name. Throws UsageError.
CommandLine parseCommandLine(std::span<const std::string> arguments);

// The value of [+|-]digits, or none for any other text. Magnitudes beyond
// kNumberCeiling come back as +-kNumberCeiling, which lies outside every range
// the options accept.
inline constexpr std::int64_t kNumberCeiling = std::int64_t{1} << 40;
std::optional<std::int64_t> parseWholeNumber(const std::string& text);

}  // namespace orlenta::cli

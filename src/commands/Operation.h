#pragma once

// The repair operations as values: what orlenta-cli takes on its command
// line, what a recipe holds in each step and what the window records. Each
// value holds every setting of its menu command, so running it repeats the
// command exactly.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "image/LineErrorElimination.h"
#include "image/MissingPixelCompletion.h"
#include "image/PixelErrorElimination.h"
#include "image/RowFilling.h"

namespace orlenta::commands {

// Mask removal: the mask is built from the reference, grown, then removed.
struct MaskParams {
    int vergleich = 32;
    std::optional<std::filesystem::path> vorlage{};  // none: the working image itself
    int wachsen = 0;                                 // presses of "1 Pixel"
    // The reference as the window holds it (read from vorlage, or an earlier
    // working image no file has); used instead of reading vorlage.
    std::shared_ptr<const Bitmap> inMemory{};
    // The recipe line that named vorlage ("serie.rezept, Zeile 4"), for the
    // message when it cannot be read; empty elsewhere.
    std::string namedAt{};

    // Two jobs are the same step when their words are the same.
    friend bool operator==(const MaskParams& a, const MaskParams& b) {
        return a.vergleich == b.vergleich && a.vorlage == b.vorlage && a.wachsen == b.wachsen;
    }
};

struct StretchParams {
    friend bool operator==(const StretchParams&, const StretchParams&) = default;
};

// The blues come from std::mt19937(seed), one draw of
// std::uniform_int_distribution<int>(0, 255) per coloured gray level.
struct PaletteParams {
    int grenzwert = 32;
    std::optional<std::uint32_t> seed;  // none: drawn when the run starts

    friend bool operator==(const PaletteParams&, const PaletteParams&) = default;
};

struct RotationParams {
    friend bool operator==(const RotationParams&, const RotationParams&) = default;
};

struct DefectListFile;

// Defect removal with the list in a file.
struct DefectRemovalParams {
    std::filesystem::path liste;
    // The list as read, so that a batch reads it once; none: read when run.
    std::shared_ptr<const DefectListFile> loaded;
    // The recipe line that named the list, as for MaskParams.
    std::string namedAt{};

    // Two jobs are the same step when they name the same file.
    friend bool operator==(const DefectRemovalParams& a, const DefectRemovalParams& b) {
        return a.liste == b.liste;
    }
};

using Operation = std::variant<PixelErrorParams, MissingPixelParams, MaskParams, LineErrorParams,
                               RowFillingParams, StretchParams, PaletteParams, RotationParams,
                               DefectRemovalParams>;

}  // namespace orlenta::commands

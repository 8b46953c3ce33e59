#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "image/MaskMarks.h"

namespace orlenta::commands {

inline constexpr const char* kSizeMismatchText =
    "Maskenbild und Originalbild haben unterschiedliche Abmessungen";

// Mask removal: the mask is built from the reference, grown, then removed.
struct MaskParams {
    int vergleich = 32;
    std::optional<std::filesystem::path> vorlage{};  // none: the working image itself
    int wachsen = 0;                                 // presses of "1 Pixel"
    // The reference as the window holds it (read from vorlage, or an earlier
    // working image no file has); used instead of reading vorlage.
    std::shared_ptr<const Bitmap> inMemory{};
    // The marks as the mask dialog built and grew them from that reference;
    // used instead of building them again.
    std::shared_ptr<const MaskMarks> marks{};
    // The recipe line that named vorlage ("serie.rezept, Zeile 4"), for the
    // message when it cannot be read; empty elsewhere.
    std::string namedAt{};

    // Two steps are the same when their words are the same.
    friend bool operator==(const MaskParams& a, const MaskParams& b) {
        return a.vergleich == b.vergleich && a.vorlage == b.vorlage && a.wachsen == b.wachsen;
    }
};

}  // namespace orlenta::commands

#pragma once

#include <cstdint>
#include <optional>

namespace orlenta::commands {

// The blues come from std::mt19937(seed), one draw of
// std::uniform_int_distribution<int>(0, 255) per coloured gray level.
struct PaletteParams {
    int grenzwert = 32;
    std::optional<std::uint32_t> seed;  // none: drawn when the run starts (withSeeds)

    friend bool operator==(const PaletteParams&, const PaletteParams&) = default;
};

}  // namespace orlenta::commands

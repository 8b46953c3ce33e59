#pragma once

// A step as the tool, a recipe and the window hold it: an operation and the
// scale its gray levels are in. Before it runs, its gray levels are taken
// to the scale of the frame it runs on (inScaleOf).
//
//   given on the command line   each frame's own scale, as they are
//   given in a recipe           the recipe's white level ("weisswert")
//   recorded by the window      the white level of the frame it ran on
//   left out (tool, recipe)     the 8-bit defaults, at 255

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "commands/Operation.h"
#include "image/Bitmap.h"

namespace orlenta::commands {

struct GrayScale {
    // The white level the gray levels are in; none: that of each frame.
    std::optional<int> whiteLevel = kEightBitWhite;
    // The gray-level options left out, which hold their 8-bit defaults.
    std::vector<std::string_view> defaulted{};

    friend bool operator==(const GrayScale&, const GrayScale&) = default;
};

struct Step {
    Operation operation;
    GrayScale scale{};

    friend bool operator==(const Step&, const Step&) = default;
};

// The step's operation with its gray levels in the scale of whiteLevel;
// on its own white level the values as they are.
Operation inScaleOf(const Step& step, int whiteLevel);

// The operations of the steps, each in the scale of whiteLevel.
std::vector<Operation> operationsAt(std::span<const Step> steps, int whiteLevel);

}  // namespace orlenta::commands

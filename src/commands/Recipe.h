#pragma once

// Recipe files: the steps of a repair in the command-line tool's own words.
// A UTF-8 text (see TextFile.h); the first line is "orlenta-rezept 1" (the
// format and its version), then "weisswert N", the white level its gray
// levels are in (1 .. 65535; 255 when the line is missing, as in older
// recipes), then one step a line in the words of OperationWords.h, split as
// LineWords.h says: "#" starts a comment, words with spaces go in double
// quotes, empty lines are allowed. For example:
//
//   orlenta-rezept 1
//   weisswert 4095
//   # Kamera 3, Serie vom Mai
//   pixelfehler --mittelwert 2 --radius 3 --abweichung 642
//   maske --vergleich 514 --vorlage "staub auf dem sensor.png" --wachsen 1
//
// A gray level left out of a step is its 8-bit default, at 255, as on the
// command line.

#include <cstddef>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "commands/Operation.h"
#include "commands/Step.h"

namespace orlenta::commands {

inline constexpr std::string_view kRecipeFormat = "orlenta-rezept";
inline constexpr std::string_view kRecipeVersion = "1";
inline constexpr std::size_t kMaxRecipeBytes = std::size_t{1} << 20;
inline constexpr std::size_t kMaxRecipeLineBytes = 4096;
inline constexpr std::string_view kWhiteLevelWord = "weisswert";

struct Recipe {
    int whiteLevel = kEightBitWhite;
    // Each with its gray levels at whiteLevel, those left out at 255.
    std::vector<Step> steps;
};

// The steps of a recipe's text; name is the file as shown in messages.
// File names stay as written. Throws FileFormatError naming the line.
Recipe parseRecipe(std::string_view text, const std::string& name);

// The text parseRecipe reads back as the same steps, their gray levels at
// whiteLevel. Throws WordError for a file name that cannot stand in a line.
std::string recipeText(std::span<const Operation> steps, int whiteLevel);

// Reads and parses the file; a relative --vorlage or --liste is taken as
// relative to the recipe's folder. Throws FileFormatError.
Recipe readRecipe(const std::filesystem::path& file);

// Through a temporary file beside it; throws WordError or SaveError.
void writeRecipe(const std::filesystem::path& file, std::span<const Operation> steps,
                 int whiteLevel);

}  // namespace orlenta::commands

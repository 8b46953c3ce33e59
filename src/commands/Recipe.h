#pragma once

// Recipe files: the steps of a repair in the command-line tool's own words.
// A UTF-8 text (see TextFile.h); the first line is "orlenta-rezept 1" (the
// format and its version), then one step a line in the words of
// OperationWords.h, split as LineWords.h says: "#" starts a comment, words
// with spaces go in double quotes, empty lines are allowed. For example:
//
//   orlenta-rezept 1
//   # Kamera 3, Serie vom Mai
//   pixelfehler --mittelwert 2 --radius 3 --abweichung 40
//   maske --vergleich 32 --vorlage "staub auf dem sensor.png" --wachsen 1

#include <cstddef>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "commands/Operation.h"

namespace orlenta::commands {

inline constexpr std::string_view kRecipeFormat = "orlenta-rezept";
inline constexpr std::string_view kRecipeVersion = "1";
inline constexpr std::size_t kMaxRecipeBytes = std::size_t{1} << 20;
inline constexpr std::size_t kMaxRecipeLineBytes = 4096;

// The steps of a recipe's text; name is the file as shown in messages.
// File names stay as written. Throws FileFormatError naming the line.
std::vector<Operation> parseRecipe(std::string_view text, const std::string& name);

// The text parseRecipe reads back as the same steps. Throws WordError for a
// file name that cannot stand in a line.
std::string recipeText(std::span<const Operation> steps);

// Reads and parses the file; a relative --vorlage or --liste is taken as
// relative to the recipe's folder. Throws FileFormatError.
std::vector<Operation> readRecipe(const std::filesystem::path& file);

// Through a temporary file beside it; throws WordError or SaveError.
void writeRecipe(const std::filesystem::path& file, std::span<const Operation> steps);

}  // namespace orlenta::commands

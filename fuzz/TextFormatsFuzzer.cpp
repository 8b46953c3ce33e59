// The recipe and defect list parsers on any bytes: each must return values
// or throw FileFormatError, never crash; a recipe that parses must be written
// back as text that parses to the same steps.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "commands/DefectListFile.h"
#include "commands/Errors.h"
#include "commands/Recipe.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace orlenta::commands;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        // Gray levels left out are written at the recipe's white level.
        const Recipe recipe = parseRecipe(text, "r");
        const auto steps = operationsAt(recipe.steps, recipe.whiteLevel);
        const Recipe again = parseRecipe(recipeText(steps, recipe.whiteLevel), "r");
        if (again.whiteLevel != recipe.whiteLevel ||
            operationsAt(again.steps, again.whiteLevel) != steps) {
            __builtin_trap();
        }
    } catch (const FileFormatError&) {
    }
    try {
        const DefectListFile list = parseDefectList(text, "l");
        if (parseDefectList(defectListText(list.defects), "l").defects != list.defects) {
            __builtin_trap();
        }
    } catch (const FileFormatError&) {
    }
    return 0;
}

#include "commands/Recipe.h"

#include <cstdint>

#include "codecs/Writers.h"
#include "commands/Errors.h"
#include "commands/LineWords.h"
#include "commands/OperationWords.h"
#include "commands/TextFile.h"

namespace orlenta::commands {

namespace {

namespace fs = std::filesystem;

std::string headerLine() {
    return std::string(kRecipeFormat) + " " + std::string(kRecipeVersion);
}

void checkHeader(const std::vector<std::string>& words, const std::string& name) {
    if (words.size() == 2 && words[0] == kRecipeFormat) {
        if (words[1] == kRecipeVersion) return;
        throw FileFormatError(lineMessage(name, 1,
                                          "Rezeptversion " + inQuotes(words[1]) +
                                              " wird nicht unterstützt (nur " +
                                              std::string(kRecipeVersion) + ")"));
    }
    throw FileFormatError(lineMessage(
        name, 1, "kein Rezept: die erste Zeile muss " + inQuotes(headerLine()) + " lauten"));
}

void resolveAgainst(const fs::path& folder, fs::path& file) {
    if (file.is_relative()) file = folder / file;
}

}  // namespace

std::vector<Operation> parseRecipe(std::string_view text, const std::string& name) {
    const std::vector<TextLine> lines = checkedLines(text, name, kMaxRecipeLineBytes);
    std::vector<Operation> steps;
    for (const TextLine& line : lines) {
        try {
            const std::vector<std::string> words = splitWords(line.text);
            if (line.number == 1) {
                checkHeader(words, name);
            } else if (!words.empty()) {
                steps.push_back(parseOperation(words));
                const std::string place = linePlace(name, line.number);
                if (auto* mask = std::get_if<MaskParams>(&steps.back()); mask && mask->vorlage) {
                    mask->namedAt = place;
                } else if (auto* defects = std::get_if<DefectRemovalParams>(&steps.back())) {
                    defects->namedAt = place;
                }
            }
        } catch (const WordError& error) {
            throw FileFormatError(lineMessage(name, line.number, error.what()));
        }
    }
    if (lines.empty()) checkHeader({}, name);
    return steps;
}

std::string recipeText(std::span<const Operation> steps) {
    std::string text = headerLine() + "\n";
    for (const Operation& step : steps)
        text += joinWords(operationWords(step)) + "\n";
    return text;
}

std::vector<Operation> readRecipe(const fs::path& file) {
    std::vector<Operation> steps = parseRecipe(readSmallFile(file, kMaxRecipeBytes), file.string());
    const fs::path folder = file.parent_path();
    for (Operation& step : steps) {
        if (auto* mask = std::get_if<MaskParams>(&step); mask != nullptr && mask->vorlage) {
            resolveAgainst(folder, *mask->vorlage);
        } else if (auto* defects = std::get_if<DefectRemovalParams>(&step)) {
            resolveAgainst(folder, defects->liste);
        }
    }
    return steps;
}

void writeRecipe(const fs::path& file, std::span<const Operation> steps) {
    const std::string text = recipeText(steps);
    writeFileAtomically(file, std::vector<std::uint8_t>(text.begin(), text.end()));
}

}  // namespace orlenta::commands

#include "commands/Recipe.h"

#include <cstdint>
#include <optional>
#include <stdexcept>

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

// The right format word with another version gets its own message, so "orlenta-rezept 2" is
// reported as an unsupported version. Any other count of words or first word is reported as no
// recipe.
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

std::string whiteLevelExpected() {
    return std::string(kWhiteLevelWord) + " erwartet eine ganze Zahl von 1 bis " +
           std::to_string(kMaxWhiteLevel);
}

// The value of a "weisswert N" line.
int whiteLevelOf(const std::vector<std::string>& words) {
    // Collects everything after the keyword for the message only: "weisswert 40 95" has three
    // words, so it is refused and "40 95" is quoted.
    std::string given;
    for (std::size_t i = 1; i < words.size(); ++i)
        given += (i == 1 ? "" : " ") + words[i];
    const std::optional<std::int64_t> value =
        words.size() == 2 ? parseWholeNumber(words[1]) : std::nullopt;
    // The range is tested on the 64-bit number, which keeps the cast below lossless.
    if (!value || *value < 1 || *value > kMaxWhiteLevel) {
        throw WordError(whiteLevelExpected() + (given.empty() ? "" : ", nicht " + inQuotes(given)));
    }
    return static_cast<int>(*value);
}

// An absolute path stays as it is. A recipe named without a directory has an empty folder, and
// joining to that leaves the file name unchanged.
void resolveAgainst(const fs::path& folder, fs::path& file) {
    if (file.is_relative()) file = folder / file;
}

}  // namespace

Recipe parseRecipe(std::string_view text, const std::string& name) {
    const std::vector<TextLine> lines = checkedLines(text, name, kMaxRecipeLineBytes);
    Recipe recipe;
    bool whiteLevelGiven = false;
    for (const TextLine& line : lines) {
        try {
            const std::vector<std::string> words = splitWords(line.text);
            if (line.number == 1) {
                checkHeader(words, name);
            } else if (!words.empty() && words.front() == kWhiteLevelWord) {
                // The steps are read in its scale, so it comes before them.
                if (whiteLevelGiven) {
                    throw WordError(std::string(kWhiteLevelWord) + " steht mehrfach im Rezept");
                }
                if (!recipe.steps.empty()) {
                    throw WordError(std::string(kWhiteLevelWord) +
                                    " muss vor dem ersten Schritt stehen");
                }
                recipe.whiteLevel = whiteLevelOf(words);
                whiteLevelGiven = true;
            } else if (!words.empty()) {
                recipe.steps.push_back(parseStep(words, recipe.whiteLevel));
                Operation& step = recipe.steps.back().operation;
                // The place is kept in the parameters because the named file is read later, when
                // the line number is no longer at hand; loadDefectLists passes it on to
                // readDefectList.
                const std::string place = linePlace(name, line.number);
                if (auto* mask = std::get_if<MaskParams>(&step); mask && mask->vorlage) {
                    mask->namedAt = place;
                } else if (auto* defects = std::get_if<DefectRemovalParams>(&step)) {
                    defects->namedAt = place;
                }
            }
        } catch (const WordError& error) {
            throw FileFormatError(lineMessage(name, line.number, error.what()));
        }
    }
    if (lines.empty()) checkHeader({}, name);
    return recipe;
}

std::string recipeText(std::span<const Operation> steps, int whiteLevel) {
    if (whiteLevel < 1 || whiteLevel > kMaxWhiteLevel) {
        throw std::invalid_argument("white level out of range");
    }
    // Nothing is rescaled here: the gray levels must already be in the scale of whiteLevel, as
    // operationsAt returns them.
    std::string text = headerLine() + "\n" + std::string(kWhiteLevelWord) + " " +
                       std::to_string(whiteLevel) + "\n";
    for (const Operation& step : steps)
        text += joinWords(operationWords(step)) + "\n";
    return text;
}

Recipe readRecipe(const fs::path& file) {
    Recipe recipe = parseRecipe(readSmallFile(file, kMaxRecipeBytes), file.string());
    const fs::path folder = file.parent_path();
    // With the recipe /a/b/x.txt, the reference "staub.png" becomes /a/b/staub.png.
    for (Step& step : recipe.steps) {
        if (auto* mask = std::get_if<MaskParams>(&step.operation);
            mask != nullptr && mask->vorlage) {
            resolveAgainst(folder, *mask->vorlage);
        } else if (auto* defects = std::get_if<DefectRemovalParams>(&step.operation)) {
            resolveAgainst(folder, defects->liste);
        }
    }
    return recipe;
}

void writeRecipe(const fs::path& file, std::span<const Operation> steps, int whiteLevel) {
    // The text is complete before the file is touched, so a WordError or a white level out of
    // range leaves an existing recipe as it was.
    const std::string text = recipeText(steps, whiteLevel);
    writeFileAtomically(file, std::vector<std::uint8_t>(text.begin(), text.end()));
}

}  // namespace orlenta::commands

#pragma once

// An operation's words, as orlenta-cli takes them and a recipe step holds
// them: its name, then its options, each option at most once, a value as the
// word after its option.
//
// Numbers are an optional sign and decimal digits within 32 bits, as the
// dialogs' numeric edits hold them.

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "commands/Errors.h"
#include "commands/Operation.h"
#include "commands/Step.h"

namespace orlenta::commands {

struct OperationSyntax;

// Builds an operation from its options in the order they come; for callers
// that find the options among other words (the command line).
class OperationBuilder {
  public:
    // Throws WordError for an unknown name (see knowsOperation).
    explicit OperationBuilder(std::string_view name);

    std::string_view name() const;
    // Whether the option takes a value; none when the operation has no such option.
    std::optional<bool> takesValue(std::string_view option) const;
    // option must be one of the operation's; value is "" for a flag. Throws
    // WordError for a value the option does not take.
    void apply(std::string_view option, const std::string& value);
    // Throws WordError when a required option was not given.
    Operation finish() const;
    // The same with the scale of its gray levels: those given at whiteLevel
    // (none: each frame's own), those left out at 255.
    Step finishStep(std::optional<int> whiteLevel) const;

  private:
    const OperationSyntax* syntax_;
    Operation operation_;
    std::set<std::string, std::less<>> given_;
};

bool knowsOperation(std::string_view name);

// words: the name, then the options. Throws WordError.
Operation parseOperation(std::span<const std::string> words);
// The same with the scale of its gray levels, as finishStep gives it.
Step parseStep(std::span<const std::string> words, std::optional<int> whiteLevel);

// Words that parseOperation turns into the same value: the name, every option
// with a value, the flags that are set.
std::vector<std::string> operationWords(const Operation& operation);

// The texts of the usual mistakes, for callers that parse words themselves.
std::string unknownOperationText(std::string_view name);
std::string unknownOptionText(std::string_view option, std::string_view operation);
std::string repeatedOptionText(std::string_view option);
std::string missingValueText(std::string_view option);

// "„text“"
std::string inQuotes(std::string_view text);

// The value of [+|-]digits, or none for any other text. Magnitudes beyond
// kNumberCeiling come back as +-kNumberCeiling, which lies outside every range
// the options accept.
inline constexpr std::int64_t kNumberCeiling = std::int64_t{1} << 40;
std::optional<std::int64_t> parseWholeNumber(const std::string& text);

// The number an option's value gives, within [min, max]. Throws WordError.
std::int64_t numberInRange(std::string_view option, const std::string& text, std::int64_t min,
                           std::int64_t max);

}  // namespace orlenta::commands

/*
 * Converts between word lists and Operation values through one table made from the definitions. A
 * builder starts from an operation's defaults, applies options one at a time and checks the
 * required ones when it finishes; parseOperation and parseStep drive it over a whole word list,
 * and operationWords goes the opposite way. The table is built on first use and not changed
 * afterwards, so builders can keep pointers into it.
 */
#include "commands/OperationWords.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <utility>

namespace orlenta::commands {

// An Option<P> with its parameter type hidden, so that one table can hold the options of all
// operations. The functions unpack P from the variant and throw std::bad_variant_access when it
// holds another alternative.
struct OptionSyntax {
    std::string_view name;
    bool takesValue;
    // Set where the definition has a rescale function; finishStep uses it to find gray levels left
    // at their default.
    bool grayLevel;
    std::function<void(Operation&, const std::string&)> apply;
    // The value the words give: "" for a flag that is set; none when left out.
    std::function<std::optional<std::string>(const Operation&)> value;
};

struct OperationSyntax {
    std::string_view name;
    Operation defaults;
    std::vector<OptionSyntax> options;
    // Required options and what to say when one is missing.
    std::vector<std::pair<std::string_view, std::string_view>> required;
};

namespace {

// The words of every operation, made from their definitions.
const std::vector<OperationSyntax>& operationSyntaxes() {
    static const std::vector<OperationSyntax> syntaxes = [] {
        std::vector<OperationSyntax> all;
        forEachDefinition([&all]<typename P>(const Definition<P>& definition) {
            OperationSyntax syntax{definition.name, P{}, {}, {}};
            for (const Option<P>& option : definition.options) {
                // An empty metavar is what makes an option a flag, so an option that takes a value
                // has to name one.
                syntax.options.push_back(
                    {option.name, !option.metavar.empty(), static_cast<bool>(option.rescale),
                     [apply = option.apply](Operation& operation, const std::string& text) {
                         apply(std::get<P>(operation), text);
                     },
                     [value = option.value](const Operation& operation) {
                         return value(std::get<P>(operation));
                     }});
                if (option.required)
                    syntax.required.emplace_back(option.name, option.requiredValues);
            }
            all.push_back(std::move(syntax));
        });
        return all;
    }();
    return syntaxes;
}

const OperationSyntax* findSyntax(std::string_view name) {
    const std::vector<OperationSyntax>& syntaxes = operationSyntaxes();
    const auto found = std::find_if(syntaxes.begin(), syntaxes.end(),
                                    [&](const OperationSyntax& s) { return s.name == name; });
    return found == syntaxes.end() ? nullptr : &*found;
}

// A single "-" does not count. This only selects the error message in builderOf, so values such as
// "-5" are not affected.
bool looksLikeOption(const std::string& word) {
    return word.size() > 1 && word.front() == '-';
}

}  // namespace

OperationBuilder::OperationBuilder(std::string_view name) : syntax_(findSyntax(name)) {
    // Has to come before the defaults are read: findSyntax gives null for an unknown name. The
    // other methods use syntax_ without checking it again.
    if (syntax_ == nullptr) throw WordError(unknownOperationText(name));
    operation_ = syntax_->defaults;
}

std::string_view OperationBuilder::name() const {
    return syntax_->name;
}

// Three answers: true for an option with a value, false for a flag, none for an option this
// operation does not have.
std::optional<bool> OperationBuilder::takesValue(std::string_view option) const {
    for (const OptionSyntax& candidate : syntax_->options) {
        if (candidate.name == option) return candidate.takesValue;
    }
    return std::nullopt;
}

// An unknown option changes nothing and raises no error, so callers ask takesValue first. Repeats
// are not refused here either; builderOf does that.
void OperationBuilder::apply(std::string_view option, const std::string& value) {
    for (const OptionSyntax& candidate : syntax_->options) {
        if (candidate.name != option) continue;
        candidate.apply(operation_, value);
        // Recorded only after the value was accepted: if apply throws, the option does not count
        // as given.
        given_.emplace(option);
        return;
    }
}

// Looks at which options were given, not at their values, because a value equal to the default
// cannot be told from one left out. Returns a copy, so the builder stays usable.
Operation OperationBuilder::finish() const {
    for (const auto& [option, values] : syntax_->required) {
        if (!given_.contains(option)) {
            throw WordError(std::string(syntax_->name) + " braucht die Option " +
                            std::string(option) + ": " + std::string(values));
        }
    }
    return operation_;
}

// Throws like finish when a required option is missing. With two gray level options and one of
// them given, only the other is listed as defaulted; an option given with its default value is not
// listed.
Step OperationBuilder::finishStep(std::optional<int> whiteLevel) const {
    Step step{finish(), {whiteLevel, {}}};
    for (const OptionSyntax& option : syntax_->options) {
        if (option.grayLevel && !given_.contains(option.name))
            step.scale.defaulted.push_back(option.name);
    }
    return step;
}

bool knowsOperation(std::string_view name) {
    return findSyntax(name) != nullptr;
}

namespace {

OperationBuilder builderOf(std::span<const std::string> words) {
    if (words.empty()) throw WordError("Keine Operation angegeben");
    OperationBuilder builder(words.front());
    std::set<std::string, std::less<>> seen;
    for (std::size_t i = 1; i < words.size(); ++i) {
        const std::string& word = words[i];
        const std::optional<bool> takesValue = builder.takesValue(word);
        // Names are matched before anything is consumed. A word without a leading "-" is taken for
        // a misplaced file name and gets its own message.
        if (!takesValue) {
            if (looksLikeOption(word)) throw WordError(unknownOptionText(word, builder.name()));
            throw WordError(inQuotes(word) + " ist keine Option von " +
                            std::string(builder.name()) + "; ein Schritt nennt keine Bilddateien");
        }
        if (!seen.insert(word).second) throw WordError(repeatedOptionText(word));
        // Keeps the ++i below inside words.
        if (*takesValue && i + 1 == words.size()) throw WordError(missingValueText(word));
        // The next word is taken as the value whatever it looks like, so a negative number or an
        // option's name can be one. Skipping it also keeps it out of the check for repeats.
        builder.apply(word, *takesValue ? words[++i] : std::string());
    }
    return builder;
}

}  // namespace

Operation parseOperation(std::span<const std::string> words) {
    return builderOf(words).finish();
}

Step parseStep(std::span<const std::string> words, std::optional<int> whiteLevel) {
    return builderOf(words).finishStep(whiteLevel);
}

std::vector<std::string> operationWords(const Operation& operation) {
    // The dereference holds because the table has an entry for each alternative of Operation,
    // under the same name operationName returns.
    const OperationSyntax& syntax = *findSyntax(operationName(operation));
    std::vector<std::string> words{std::string(syntax.name)};
    for (const OptionSyntax& option : syntax.options) {
        // Options come out in the definition's order, not the order they were typed in. None
        // leaves the option out; a set flag gives its name alone.
        const std::optional<std::string> value = option.value(operation);
        if (!value) continue;
        words.emplace_back(option.name);
        if (option.takesValue) words.push_back(*value);
    }
    return words;
}

std::string unknownOperationText(std::string_view name) {
    return "Unbekannte Operation " + inQuotes(name);
}

std::string unknownOptionText(std::string_view option, std::string_view operation) {
    return "Unbekannte Option " + std::string(option) + " für " + std::string(operation);
}

std::string repeatedOptionText(std::string_view option) {
    return "Die Option " + std::string(option) + " ist mehrfach angegeben";
}

std::string missingValueText(std::string_view option) {
    return "Der Option " + std::string(option) + " fehlt ihr Wert";
}

std::string inQuotes(std::string_view text) {
    return "„" + std::string(text) + "“";
}

// Accepts one optional sign and then digits only: "-12" gives -12, while "", "+" and "1 2" give
// none.
std::optional<std::int64_t> parseWholeNumber(const std::string& text) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i == text.size()) return std::nullopt;
    std::int64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        // Capping after each digit stops the magnitude from growing until it overflows. The loop
        // still runs to the end, so a letter after a very long number is noticed.
        magnitude = std::min(magnitude * 10 + (text[i] - '0'), kNumberCeiling);
    }
    return negative ? -magnitude : magnitude;
}

// Both bounds are inclusive. The messages quote the text as typed, since the parsed value may have
// been capped.
std::int64_t numberInRange(std::string_view option, const std::string& text, std::int64_t min,
                           std::int64_t max) {
    const std::optional<std::int64_t> value = parseWholeNumber(text);
    if (!value) {
        throw WordError(inQuotes(text) + " ist keine ganze Zahl (Option " + std::string(option) +
                        ")");
    }
    if (*value < min || *value > max) {
        throw WordError(inQuotes(text) + " liegt nicht im Bereich von " + std::to_string(min) +
                        " bis " + std::to_string(max) + " (Option " + std::string(option) + ")");
    }
    return *value;
}

}  // namespace orlenta::commands

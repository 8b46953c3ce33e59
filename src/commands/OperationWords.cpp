#include "commands/OperationWords.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <utility>

namespace orlenta::commands {

namespace {

constexpr std::int64_t kIntMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kIntMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t kSeedMax = std::numeric_limits<std::uint32_t>::max();

int intValue(std::string_view option, const std::string& text) {
    return static_cast<int>(numberInRange(option, text, kIntMin, kIntMax));
}

}  // namespace

struct OptionSyntax {
    std::string_view name;
    bool takesValue;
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

template <typename Job>
OptionSyntax numberOption(std::string_view name, void (*set)(Job&, int), int (*get)(const Job&)) {
    return {name, true,
            [name, set](Operation& operation, const std::string& text) {
                set(std::get<Job>(operation), intValue(name, text));
            },
            [get](const Operation& operation) -> std::optional<std::string> {
                return std::to_string(get(std::get<Job>(operation)));
            }};
}

template <typename Job>
OptionSyntax fileOption(std::string_view name, void (*set)(Job&, const std::string&),
                        std::optional<std::filesystem::path> (*get)(const Job&)) {
    return {name, true,
            [set](Operation& operation, const std::string& text) {
                set(std::get<Job>(operation), text);
            },
            [get](const Operation& operation) -> std::optional<std::string> {
                const std::optional<std::filesystem::path> file = get(std::get<Job>(operation));
                if (!file) return std::nullopt;
                return file->string();
            }};
}

template <typename Job>
OptionSyntax flagOption(std::string_view name, void (*set)(Job&), bool (*get)(const Job&)) {
    return {name, false,
            [set](Operation& operation, const std::string&) { set(std::get<Job>(operation)); },
            [get](const Operation& operation) -> std::optional<std::string> {
                if (!get(std::get<Job>(operation))) return std::nullopt;
                return std::string();
            }};
}

void setAveraging(PixelErrorParams& params, int value) {
    if (value < 0 || value > 2) {
        throw WordError("--mittelwert erwartet 0, 1 oder 2, nicht " + std::to_string(value));
    }
    params.averaging = static_cast<Averaging>(value);
}

void setGrowth(MaskParams& job, int presses) {
    if (presses < 0) {
        throw WordError("--wachsen erwartet eine Anzahl ab 0, nicht " + std::to_string(presses));
    }
    job.wachsen = presses;
}

const std::string kSimple = "einfach";
const std::string kExtended = "erweitert";

const std::vector<OperationSyntax>& operationSyntaxes() {
    using PE = PixelErrorParams;
    using MP = MissingPixelParams;
    using LE = LineErrorParams;
    using RF = RowFillingParams;
    using DR = DefectRemovalParams;
    static const std::vector<OperationSyntax> syntaxes = {
        {"pixelfehler",
         PE{},
         {
             numberOption<PE>("--mittelwert", setAveraging,
                              [](const PE& p) { return static_cast<int>(p.averaging); }),
             numberOption<PE>(
                 "--radius", [](PE& p, int v) { p.radius = v; },
                 [](const PE& p) { return p.radius; }),
             numberOption<PE>(
                 "--abweichung", [](PE& p, int v) { p.abweichung = v; },
                 [](const PE& p) { return p.abweichung; }),
             flagOption<PE>(
                 "--vorschau", [](PE& p) { p.preview = true; },
                 [](const PE& p) { return p.preview; }),
         },
         {{"--mittelwert",
           "0 (links und rechts), 1 (links, rechts, oben, unten) oder 2 (Radius)"}}},
        {"fehlende-pixel",
         MP{},
         {
             {"--methode", true,
              [](Operation& operation, const std::string& text) {
                  MP& params = std::get<MP>(operation);
                  if (text == kSimple) {
                      params.method = CompletionMethod::Simple;
                  } else if (text == kExtended) {
                      params.method = CompletionMethod::Extended;
                  } else {
                      throw WordError("--methode erwartet einfach oder erweitert, nicht " +
                                      inQuotes(text));
                  }
              },
              [](const Operation& operation) -> std::optional<std::string> {
                  return std::get<MP>(operation).method == CompletionMethod::Simple ? kSimple
                                                                                    : kExtended;
              }},
             flagOption<MP>(
                 "--vorschau", [](MP& p) { p.preview = true; },
                 [](const MP& p) { return p.preview; }),
         },
         {{"--methode", "einfach oder erweitert"}}},
        {"maske",
         MaskParams{},
         {
             numberOption<MaskParams>(
                 "--vergleich", [](MaskParams& j, int v) { j.vergleich = v; },
                 [](const MaskParams& j) { return j.vergleich; }),
             fileOption<MaskParams>(
                 "--vorlage", [](MaskParams& j, const std::string& file) { j.vorlage = file; },
                 [](const MaskParams& j) { return j.vorlage; }),
             numberOption<MaskParams>("--wachsen", setGrowth,
                                      [](const MaskParams& j) { return j.wachsen; }),
         },
         {}},
        {"zeilenfehler",
         LE{},
         {
             numberOption<LE>(
                 "--maxpixels", [](LE& j, int v) { j.maxpixels = v; },
                 [](const LE& j) { return j.maxpixels; }),
             numberOption<LE>(
                 "--abweichung", [](LE& j, int v) { j.abweichung = v; },
                 [](const LE& j) { return j.abweichung; }),
             flagOption<LE>(
                 "--vorschau", [](LE& j) { j.preview = true; },
                 [](const LE& j) { return j.preview; }),
         },
         {}},
        {"zeilen-auffuellen",
         RF{},
         {
             numberOption<RF>(
                 "--grenzwert", [](RF& j, int v) { j.grenzwert = v; },
                 [](const RF& j) { return j.grenzwert; }),
             numberOption<RF>(
                 "--anstieg", [](RF& j, int v) { j.anstieg = v; },
                 [](const RF& j) { return j.anstieg; }),
             numberOption<RF>(
                 "--differenz", [](RF& j, int v) { j.differenz = v; },
                 [](const RF& j) { return j.differenz; }),
             flagOption<RF>(
                 "--nur-grenzwert", [](RF& j) { j.anstiegskriterium = true; },
                 [](const RF& j) { return j.anstiegskriterium; }),
             flagOption<RF>(
                 "--gesamte-zeile", [](RF& j) { j.gesamteZeile = true; },
                 [](const RF& j) { return j.gesamteZeile; }),
             flagOption<RF>(
                 "--links-rechts", [](RF& j) { j.linksrechts = true; },
                 [](const RF& j) { return j.linksrechts; }),
             flagOption<RF>(
                 "--vorschau", [](RF& j) { j.preview = true; },
                 [](const RF& j) { return j.preview; }),
         },
         {}},
        {"helligkeit-strecken", StretchParams{}, {}, {}},
        {"farbpalette",
         PaletteParams{},
         {
             numberOption<PaletteParams>(
                 "--grenzwert", [](PaletteParams& j, int v) { j.grenzwert = v; },
                 [](const PaletteParams& j) { return j.grenzwert; }),
             {"--seed", true,
              [](Operation& operation, const std::string& text) {
                  std::get<PaletteParams>(operation).seed =
                      static_cast<std::uint32_t>(numberInRange("--seed", text, 0, kSeedMax));
              },
              [](const Operation& operation) -> std::optional<std::string> {
                  const std::optional<std::uint32_t> seed = std::get<PaletteParams>(operation).seed;
                  if (!seed) return std::nullopt;
                  return std::to_string(*seed);
              }},
         },
         {}},
        {"rotieren", RotationParams{}, {}, {}},
        {"defekte-entfernen",
         DR{},
         {
             fileOption<DR>(
                 "--liste", [](DR& j, const std::string& file) { j.liste = file; },
                 [](const DR& j) { return std::optional<std::filesystem::path>(j.liste); }),
         },
         {{"--liste", "die Datei der Defektliste"}}},
    };
    return syntaxes;
}

const OperationSyntax* findSyntax(std::string_view name) {
    const std::vector<OperationSyntax>& syntaxes = operationSyntaxes();
    const auto found = std::find_if(syntaxes.begin(), syntaxes.end(),
                                    [&](const OperationSyntax& s) { return s.name == name; });
    return found == syntaxes.end() ? nullptr : &*found;
}

bool looksLikeOption(const std::string& word) {
    return word.size() > 1 && word.front() == '-';
}

}  // namespace

OperationBuilder::OperationBuilder(std::string_view name) : syntax_(findSyntax(name)) {
    if (syntax_ == nullptr) throw WordError(unknownOperationText(name));
    operation_ = syntax_->defaults;
}

std::string_view OperationBuilder::name() const {
    return syntax_->name;
}

std::optional<bool> OperationBuilder::takesValue(std::string_view option) const {
    for (const OptionSyntax& candidate : syntax_->options) {
        if (candidate.name == option) return candidate.takesValue;
    }
    return std::nullopt;
}

void OperationBuilder::apply(std::string_view option, const std::string& value) {
    for (const OptionSyntax& candidate : syntax_->options) {
        if (candidate.name != option) continue;
        candidate.apply(operation_, value);
        given_.emplace(option);
        return;
    }
}

Operation OperationBuilder::finish() const {
    for (const auto& [option, values] : syntax_->required) {
        if (!given_.contains(option)) {
            throw WordError(std::string(syntax_->name) + " braucht die Option " +
                            std::string(option) + ": " + std::string(values));
        }
    }
    return operation_;
}

bool knowsOperation(std::string_view name) {
    return findSyntax(name) != nullptr;
}

Operation parseOperation(std::span<const std::string> words) {
    if (words.empty()) throw WordError("Keine Operation angegeben");
    OperationBuilder builder(words.front());
    std::set<std::string, std::less<>> seen;
    for (std::size_t i = 1; i < words.size(); ++i) {
        const std::string& word = words[i];
        const std::optional<bool> takesValue = builder.takesValue(word);
        if (!takesValue) {
            if (looksLikeOption(word)) throw WordError(unknownOptionText(word, builder.name()));
            throw WordError(inQuotes(word) + " ist keine Option von " +
                            std::string(builder.name()) + "; ein Schritt nennt keine Bilddateien");
        }
        if (!seen.insert(word).second) throw WordError(repeatedOptionText(word));
        if (*takesValue && i + 1 == words.size()) throw WordError(missingValueText(word));
        builder.apply(word, *takesValue ? words[++i] : std::string());
    }
    return builder.finish();
}

std::vector<std::string> operationWords(const Operation& operation) {
    const OperationSyntax& syntax = *findSyntax(operationName(operation));
    std::vector<std::string> words{std::string(syntax.name)};
    for (const OptionSyntax& option : syntax.options) {
        const std::optional<std::string> value = option.value(operation);
        if (!value) continue;
        words.emplace_back(option.name);
        if (option.takesValue) words.push_back(*value);
    }
    return words;
}

std::string_view operationName(const Operation& operation) {
    for (const OperationSyntax& syntax : operationSyntaxes()) {
        if (syntax.defaults.index() == operation.index()) return syntax.name;
    }
    return {};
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

std::optional<std::int64_t> parseWholeNumber(const std::string& text) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i == text.size()) return std::nullopt;
    std::int64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        magnitude = std::min(magnitude * 10 + (text[i] - '0'), kNumberCeiling);
    }
    return negative ? -magnitude : magnitude;
}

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

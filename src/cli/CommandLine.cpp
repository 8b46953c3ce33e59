#include "cli/CommandLine.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <set>
#include <string_view>

namespace orlenta::cli {

namespace {

constexpr std::string_view kFolderOption = "--ausgabe";
constexpr std::string_view kEndOfOptions = "--";
constexpr std::int64_t kIntMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kIntMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t kSeedMax = std::numeric_limits<std::uint32_t>::max();
const std::string kHelpHint = "\nHilfe: orlenta-cli --help";

std::string quoted(const std::string& text) {
    return "„" + text + "“";
}

// The value of a number option within [min, max]; rangeText says the range in words.
std::int64_t numberValue(std::string_view option, const std::string& text, std::int64_t min,
                         std::int64_t max, const std::string& rangeText) {
    const std::optional<std::int64_t> value = parseWholeNumber(text);
    if (!value) {
        throw UsageError(quoted(text) + " ist keine ganze Zahl (Option " + std::string(option) +
                         ")");
    }
    if (*value < min || *value > max) {
        throw UsageError(quoted(text) + " liegt nicht im Bereich " + rangeText + " (Option " +
                         std::string(option) + ")");
    }
    return *value;
}

int intValue(std::string_view option, const std::string& text) {
    return static_cast<int>(
        numberValue(option, text, kIntMin, kIntMax, "von -2147483648 bis 2147483647"));
}

struct OptionSyntax {
    std::string_view name;
    bool takesValue;
    std::function<void(Operation&, const std::string&)> apply;
};

template <typename Job>
OptionSyntax numberOption(std::string_view name, void (*set)(Job&, int)) {
    return {name, true, [name, set](Operation& operation, const std::string& text) {
                set(std::get<Job>(operation), intValue(name, text));
            }};
}

template <typename Job>
OptionSyntax textOption(std::string_view name, void (*set)(Job&, const std::string&)) {
    return {name, true, [set](Operation& operation, const std::string& text) {
                set(std::get<Job>(operation), text);
            }};
}

template <typename Job>
OptionSyntax flagOption(std::string_view name, void (*set)(Job&)) {
    return {name, false,
            [set](Operation& operation, const std::string&) { set(std::get<Job>(operation)); }};
}

struct OperationSyntax {
    std::string_view name;
    Operation defaults;
    std::vector<OptionSyntax> options;
    // Required options and what to say when one is missing.
    std::vector<std::pair<std::string_view, std::string_view>> required;
};

void setAveraging(PixelErrorParams& params, int value) {
    if (value < 0 || value > 2) {
        throw UsageError("--mittelwert erwartet 0, 1 oder 2, nicht " + std::to_string(value));
    }
    params.averaging = static_cast<Averaging>(value);
}

void setMethod(MissingPixelParams& params, const std::string& text) {
    if (text == "einfach") {
        params.method = CompletionMethod::Simple;
    } else if (text == "erweitert") {
        params.method = CompletionMethod::Extended;
    } else {
        throw UsageError("--methode erwartet einfach oder erweitert, nicht " + quoted(text));
    }
}

void setGrowth(MaskJob& job, int presses) {
    if (presses < 0) {
        throw UsageError("--wachsen erwartet eine Anzahl ab 0, nicht " + std::to_string(presses));
    }
    job.wachsen = presses;
}

std::vector<OperationSyntax> operationSyntaxes() {
    using PE = PixelErrorParams;
    using MP = MissingPixelParams;
    using RF = RowFillingJob;
    return {
        {"pixelfehler",
         PE{},
         {
             numberOption<PE>("--mittelwert", setAveraging),
             numberOption<PE>("--abweichung", [](PE& p, int v) { p.maxDeviation = v; }),
             numberOption<PE>("--radius", [](PE& p, int v) { p.radius = v; }),
             flagOption<PE>("--vorschau", [](PE& p) { p.preview = true; }),
         },
         {{"--mittelwert",
           "0 (links und rechts), 1 (links, rechts, oben, unten) oder 2 (Radius)"}}},
        {"fehlende-pixel",
         MP{},
         {
             textOption<MP>("--methode", setMethod),
             flagOption<MP>("--vorschau", [](MP& p) { p.preview = true; }),
         },
         {{"--methode", "einfach oder erweitert"}}},
        {"maske",
         MaskJob{},
         {
             numberOption<MaskJob>("--vergleich", [](MaskJob& j, int v) { j.vergleich = v; }),
             textOption<MaskJob>("--vorlage",
                                 [](MaskJob& j, const std::string& file) { j.vorlage = file; }),
             numberOption<MaskJob>("--wachsen", setGrowth),
         },
         {}},
        {"zeilenfehler",
         LineErrorJob{},
         {
             numberOption<LineErrorJob>("--maxpixels",
                                        [](LineErrorJob& j, int v) { j.settings.maxpixels = v; }),
             numberOption<LineErrorJob>("--abweichung",
                                        [](LineErrorJob& j, int v) { j.settings.abweichung = v; }),
             flagOption<LineErrorJob>("--vorschau", [](LineErrorJob& j) { j.preview = true; }),
         },
         {}},
        {"zeilen-auffuellen",
         RF{},
         {
             numberOption<RF>("--grenzwert", [](RF& j, int v) { j.settings.grenzwert = v; }),
             numberOption<RF>("--anstieg", [](RF& j, int v) { j.settings.anstieg = v; }),
             numberOption<RF>("--differenz", [](RF& j, int v) { j.settings.differenz = v; }),
             flagOption<RF>("--nur-grenzwert", [](RF& j) { j.settings.anstiegskriterium = true; }),
             flagOption<RF>("--gesamte-zeile", [](RF& j) { j.settings.gesamteZeile = true; }),
             flagOption<RF>("--links-rechts", [](RF& j) { j.settings.linksrechts = true; }),
             flagOption<RF>("--vorschau", [](RF& j) { j.preview = true; }),
         },
         {}},
        {"helligkeit-strecken", StretchJob{}, {}, {}},
        {"farbpalette",
         PaletteJob{},
         {
             numberOption<PaletteJob>("--grenzwert", [](PaletteJob& j, int v) { j.grenzwert = v; }),
             {"--seed", true,
              [](Operation& operation, const std::string& text) {
                  std::get<PaletteJob>(operation).seed = static_cast<std::uint32_t>(
                      numberValue("--seed", text, 0, kSeedMax, "von 0 bis 4294967295"));
              }},
         },
         {}},
        {"rotieren", RotationJob{}, {}, {}},
    };
}

bool looksLikeOption(const std::string& argument) {
    return argument.size() > 1 && argument.front() == '-';
}

Request parseRequest(const OperationSyntax& syntax, std::span<const std::string> arguments) {
    Request request{syntax.defaults, {}, {}, {}};
    std::set<std::string> seen;
    std::vector<std::filesystem::path> files;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (optionsEnded || !looksLikeOption(argument)) {
            files.emplace_back(argument);
            continue;
        }
        if (argument == kEndOfOptions) {
            optionsEnded = true;
            continue;
        }
        const auto option =
            std::find_if(syntax.options.begin(), syntax.options.end(),
                         [&](const OptionSyntax& candidate) { return candidate.name == argument; });
        if (option == syntax.options.end() && argument != kFolderOption) {
            throw UsageError("Unbekannte Option " + argument + " für " + std::string(syntax.name) +
                             kHelpHint);
        }
        if (!seen.insert(argument).second) {
            throw UsageError("Die Option " + argument + " ist mehrfach angegeben");
        }
        const bool takesValue = option == syntax.options.end() || option->takesValue;
        if (takesValue && i + 1 == arguments.size()) {
            throw UsageError("Der Option " + argument + " fehlt ihr Wert");
        }
        const std::string value = takesValue ? arguments[++i] : std::string();
        if (option == syntax.options.end()) {
            request.outputFolder = value;
        } else {
            option->apply(request.operation, value);
        }
    }

    for (const auto& [name, values] : syntax.required) {
        if (!seen.contains(std::string(name))) {
            throw UsageError(std::string(syntax.name) + " braucht die Option " + std::string(name) +
                             ": " + std::string(values));
        }
    }

    if (request.outputFolder) {
        if (files.empty()) throw UsageError("Keine Eingabedatei angegeben" + kHelpHint);
        std::set<std::filesystem::path> names;
        for (const auto& file : files) {
            if (!names.insert(file.filename()).second) {
                throw UsageError("Mehrere Eingaben heißen " + quoted(file.filename().string()) +
                                 "; ihre Ausgaben im Ordner würden sich überschreiben");
            }
        }
        request.inputs = std::move(files);
        return request;
    }
    if (files.empty()) throw UsageError("Eingabe- und Ausgabedatei fehlen" + kHelpHint);
    if (files.size() == 1) throw UsageError("Die Ausgabedatei fehlt" + kHelpHint);
    if (files.size() > 2) {
        throw UsageError(
            "Zu viele Dateien: erwartet sind EINGABE und AUSGABE; für mehrere "
            "Eingaben --ausgabe ORDNER angeben");
    }
    request.inputs = {files[0]};
    request.output = files[1];
    return request;
}

}  // namespace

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

CommandLine parseCommandLine(std::span<const std::string> arguments) {
    // --help wins wherever it stands, so that a half-written command still shows it.
    for (const std::string& argument : arguments) {
        if (argument == kEndOfOptions) break;
        if (argument == "--help" || argument == "-h") return HelpRequest{};
    }
    if (arguments.empty()) throw UsageError("Keine Operation angegeben" + kHelpHint);
    const std::vector<OperationSyntax> syntaxes = operationSyntaxes();
    const auto syntax =
        std::find_if(syntaxes.begin(), syntaxes.end(),
                     [&](const OperationSyntax& s) { return s.name == arguments.front(); });
    if (syntax == syntaxes.end()) {
        throw UsageError("Unbekannte Operation " + quoted(arguments.front()) + kHelpHint);
    }
    return parseRequest(*syntax, arguments.subspan(1));
}

}  // namespace orlenta::cli

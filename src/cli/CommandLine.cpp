/*
 * Turns the program's arguments into one request, or throws UsageError with a German text for the
 * user. parseCommandLine deals with help and a leading --tiefe, then picks a parser by the command
 * word. The three parsers share scanArguments, which separates options from file names and calls
 * back for what a command accepts. File names are judged only after the scan, because --ausgabe
 * may stand anywhere and changes how many are expected. Nothing here opens a file.
 */
#include "cli/CommandLine.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <limits>
#include <set>
#include <string_view>

#include "commands/OperationWords.h"

namespace orlenta::cli {

namespace {

namespace fs = std::filesystem;
using commands::inQuotes;

constexpr std::string_view kFolderOption = "--ausgabe";
constexpr std::string_view kJobsOption = "--jobs";
constexpr std::string_view kEndOfOptions = "--";
constexpr std::string_view kRecipeCommand = "rezept";
constexpr std::string_view kFindDefectsCommand = "defekte-finden";
constexpr std::string_view kDarkOption = "--dunkel";
constexpr std::string_view kBrightOption = "--hell";
constexpr std::string_view kThresholdOption = "--schwelle";
constexpr std::string_view kDepthOption = "--tiefe";
constexpr std::string_view kEightBits = "8";
// Starts with a line break so that the hint stands on a line of its own below the message it is
// added to.
const std::string kHelpHint = "\nHilfe: orlenta-cli --help";

bool looksLikeOption(const std::string& argument) {
    // A lone "-" and an empty argument are not options and so end up among the file names.
    return argument.size() > 1 && argument.front() == '-';
}

// --tiefe, which every command takes, before its word or among its options.
void applyDepth(Depth& depth, const std::string& value) {
    // scanArguments sees only repeats after the command word. This test also catches one --tiefe
    // before the word and another after it.
    if (depth.eightBits) throw UsageError(commands::repeatedOptionText(kDepthOption));
    if (value != kEightBits) {
        throw UsageError(std::string(kDepthOption) +
                         " kennt nur den Wert 8 (jedes Bild beim Laden auf 8 Bit reduzieren), "
                         "nicht " +
                         inQuotes(value));
    }
    depth.eightBits = true;
}

// Goes through the arguments after the command word and returns the file
// names among them. takesValue says whether an option takes a value (none:
// the command has no such option); apply takes each option with its value
// ("" for a flag) in the order given. --tiefe goes to depth. Only the
// repeatable options may come more than once.
std::vector<fs::path> scanArguments(
    std::span<const std::string> arguments, std::string_view command, Depth& depth,
    const std::function<std::optional<bool>(const std::string&)>& takesValue,
    const std::function<void(const std::string&, const std::string&)>& apply,
    std::initializer_list<std::string_view> repeatable = {}) {
    std::set<std::string> seen;
    std::vector<fs::path> files;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Options and files may be mixed in any order. After "--" even a name that begins with '-'
        // is a file.
        if (optionsEnded || !looksLikeOption(argument)) {
            files.emplace_back(argument);
            continue;
        }
        if (argument == kEndOfOptions) {
            optionsEnded = true;
            continue;
        }
        const bool isDepth = argument == kDepthOption;
        // --tiefe is answered here, before the command is asked, so the commands' own callbacks
        // need not know it.
        const std::optional<bool> withValue = isDepth ? true : takesValue(argument);
        if (!withValue) {
            throw UsageError(commands::unknownOptionText(argument, command) + kHelpHint);
        }
        const bool repeats =
            std::find(repeatable.begin(), repeatable.end(), argument) != repeatable.end();
        // The insertion comes first in the condition so that every option is noted; the repeatable
        // ones merely escape the error.
        if (!seen.insert(argument).second && !repeats) {
            throw UsageError(commands::repeatedOptionText(argument));
        }
        if (*withValue && i + 1 == arguments.size()) {
            throw UsageError(commands::missingValueText(argument));
        }
        // The value is taken as it stands, without asking whether it looks like an option, so
        // "--schwelle -5" gives -5. Moving i on keeps the value from being read again as a file.
        const std::string value = *withValue ? arguments[++i] : std::string();
        if (isDepth) {
            applyDepth(depth, value);
        } else {
            apply(argument, value);
        }
    }
    return files;
}

// --ausgabe and --jobs, which every batch command takes.
bool isBatchOption(const std::string& option) {
    return option == kFolderOption || option == kJobsOption;
}

// Call only with an option that isBatchOption accepts: whatever is not --ausgabe is taken as
// --jobs. The number must lie between 1 and kMaxJobs.
void applyBatchOption(Request& request, const std::string& option, const std::string& value) {
    if (option == kFolderOption) {
        request.outputFolder = value;
    } else {
        request.jobs = static_cast<int>(commands::numberInRange(kJobsOption, value, 1, kMaxJobs));
    }
}

// The files of the INPUT OUTPUT form, or the inputs of --ausgabe.
void takeFiles(Request& request, std::vector<fs::path> files) {
    if (request.outputFolder) {
        if (files.empty()) throw UsageError("Keine Eingabedatei angegeben" + kHelpHint);
        std::set<fs::path> names;
        for (const auto& file : files) {
            // Only the last part of the path counts, since the outputs share one folder: "a/x.png"
            // and "b/x.png" collide although the inputs are different files.
            if (!names.insert(file.filename()).second) {
                throw UsageError("Mehrere Eingaben heißen " + inQuotes(file.filename().string()) +
                                 "; ihre Ausgaben im Ordner würden sich überschreiben");
            }
        }
        request.inputs = std::move(files);
        return;
    }
    // Without a folder exactly two files are needed. None, one and more than two are told apart so
    // that the message says what is missing or too much.
    if (files.empty()) throw UsageError("Eingabe- und Ausgabedatei fehlen" + kHelpHint);
    if (files.size() == 1) throw UsageError("Die Ausgabedatei fehlt" + kHelpHint);
    if (files.size() > 2) {
        throw UsageError(
            "Zu viele Dateien: erwartet sind EINGABE und AUSGABE; für mehrere "
            "Eingaben --ausgabe ORDNER angeben");
    }
    request.inputs = {files[0]};
    request.output = files[1];
}

Request parseOperationRequest(std::string_view name, std::span<const std::string> arguments,
                              Depth depth) {
    // The name must be a known operation; parseCommandLine has checked that before it calls.
    commands::OperationBuilder builder(name);
    Request request;
    request.depth = depth;
    std::vector<fs::path> files = scanArguments(
        arguments, name, request.depth,
        [&](const std::string& option) -> std::optional<bool> {
            // The batch options are asked for first, here and when applying, so they never reach
            // the builder; everything else is for the operation to accept or refuse.
            if (isBatchOption(option)) return true;
            return builder.takesValue(option);
        },
        [&](const std::string& option, const std::string& value) {
            if (isBatchOption(option)) {
                applyBatchOption(request, option, value);
            } else {
                builder.apply(option, value);
            }
        });
    // Given on the command line, a gray level is one of the frame's own scale.
    request.work = builder.finishStep(std::nullopt);
    // Comes after the scan, when outputFolder is settled, and after finishStep, so a fault in the
    // operation's options is reported before one in the files.
    takeFiles(request, std::move(files));
    return request;
}

// Accepts only the batch options and --tiefe.
Request parseRecipeRequest(std::span<const std::string> arguments, Depth depth) {
    Request request;
    request.depth = depth;
    std::vector<fs::path> files = scanArguments(
        arguments, kRecipeCommand, request.depth,
        [](const std::string& option) -> std::optional<bool> {
            if (isBatchOption(option)) return true;
            return std::nullopt;
        },
        [&](const std::string& option, const std::string& value) {
            applyBatchOption(request, option, value);
        });
    if (files.empty()) throw UsageError("Die Rezeptdatei fehlt" + kHelpHint);
    // The first file name is the recipe, wherever options stand. From "rezept r.txt a.png b.png"
    // the recipe is r.txt; once it is erased, a.png and b.png remain as input and output. Left in,
    // it would count as an input.
    request.work = RecipeFile{files.front()};
    files.erase(files.begin());
    takeFiles(request, std::move(files));
    return request;
}

// Takes no batch options: --ausgabe and --jobs are reported as unknown here. The pictures come
// through --dunkel and --hell, so the one plain file name is the list to write.
FindDefectsRequest parseFindDefectsRequest(std::span<const std::string> arguments, Depth depth) {
    FindDefectsRequest request;
    request.depth = depth;
    const std::vector<fs::path> files = scanArguments(
        arguments, kFindDefectsCommand, request.depth,
        [](const std::string& option) -> std::optional<bool> {
            if (option == kDarkOption || option == kBrightOption || option == kThresholdOption) {
                return true;
            }
            return std::nullopt;
        },
        [&](const std::string& option, const std::string& value) {
            if (option == kDarkOption) {
                // Each --dunkel or --hell adds one picture, in the order given; this is why both
                // are passed to scanArguments as repeatable.
                request.darks.emplace_back(value);
            } else if (option == kBrightOption) {
                request.brights.emplace_back(value);
            } else {
                // Only --schwelle is left here. Any 32-bit value is accepted, negative ones
                // included, so the cast to int loses nothing.
                request.schwelle = static_cast<int>(commands::numberInRange(
                    kThresholdOption, value, std::numeric_limits<std::int32_t>::min(),
                    std::numeric_limits<std::int32_t>::max()));
            }
        },
        {kDarkOption, kBrightOption});
    // At least one dark picture is required, while bright ones may be left out.
    if (request.darks.empty()) {
        throw UsageError(std::string(kFindDefectsCommand) + " braucht die Option " +
                         std::string(kDarkOption) + ": das Dunkelbild");
    }
    if (files.empty()) throw UsageError("Die Datei für die Defektliste fehlt" + kHelpHint);
    if (files.size() > 1) {
        throw UsageError("Zu viele Dateien: erwartet ist nur die LISTE, in die geschrieben wird");
    }
    request.list = files.front();
    return request;
}

}  // namespace

CommandLine parseCommandLine(std::span<const std::string> arguments) {
    // --help wins wherever it stands, so that a half-written command still shows it.
    for (const std::string& argument : arguments) {
        // After "--" the arguments are file names, so a file called "--help" can still be given.
        if (argument == kEndOfOptions) break;
        if (argument == "--help" || argument == "-h") return HelpRequest{};
    }
    Depth depth;
    // A loop rather than a single test: a second leading --tiefe then reaches applyDepth and is
    // refused as repeated instead of being taken for the command word.
    while (!arguments.empty() && arguments.front() == kDepthOption) {
        if (arguments.size() == 1) throw UsageError(commands::missingValueText(kDepthOption));
        applyDepth(depth, arguments[1]);
        // Drops the option and its value; the size test above makes sure both are there.
        arguments = arguments.subspan(2);
    }
    if (arguments.empty()) throw UsageError("Keine Operation angegeben" + kHelpHint);
    const std::string& command = arguments.front();
    // These two words are not looked up as operations, so they must be dealt with before the
    // knowsOperation test. The depth read so far goes along to each parser, which may still set it
    // from its own options.
    if (command == kRecipeCommand) return parseRecipeRequest(arguments.subspan(1), depth);
    if (command == kFindDefectsCommand) {
        return parseFindDefectsRequest(arguments.subspan(1), depth);
    }
    if (!commands::knowsOperation(command)) {
        throw UsageError(commands::unknownOperationText(command) + kHelpHint);
    }
    return parseOperationRequest(command, arguments.subspan(1), depth);
}

}  // namespace orlenta::cli

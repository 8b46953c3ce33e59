#pragma once

// The command line of orlenta-cli, parsed into values; every mistake is a
// UsageError (or a WordError of the operation's words) with a German text for
// standard error.
//
//   orlenta-cli OPERATION [OPTIONEN] EINGABE AUSGABE
//   orlenta-cli OPERATION [OPTIONEN] EINGABE... --ausgabe ORDNER [--jobs N]
//   orlenta-cli rezept REZEPT EINGABE AUSGABE
//   orlenta-cli rezept REZEPT EINGABE... --ausgabe ORDNER [--jobs N]
//   orlenta-cli defekte-finden --dunkel BILD [--hell BILD] [--schwelle N] LISTE
//   orlenta-cli --help
//
// Options may stand anywhere after the operation; "--" ends them, so file
// names beginning with "-" can follow. Option values are the next argument.
// Each option may be given once.

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "commands/Operation.h"
#include "image/Errors.h"

namespace orlenta::cli {

class UsageError : public UserError {
  public:
    using UserError::UserError;
};

inline constexpr int kMaxJobs = 256;

// The recipe of "rezept", read once the command line is accepted.
struct RecipeFile {
    std::filesystem::path file;
};

struct Request {
    std::variant<commands::Operation, RecipeFile> work;
    std::vector<std::filesystem::path> inputs;
    // Exactly one of the two: the INPUT OUTPUT form, or --ausgabe.
    std::optional<std::filesystem::path> output;
    std::optional<std::filesystem::path> outputFolder;
    std::optional<int> jobs;  // none: one per processor core
};

struct FindDefectsRequest {
    std::filesystem::path dark;
    std::optional<std::filesystem::path> bright;
    std::optional<int> schwelle;
    std::filesystem::path list;
};

struct HelpRequest {};

using CommandLine = std::variant<HelpRequest, Request, FindDefectsRequest>;

// arguments: without the program name. Throws UsageError or WordError.
CommandLine parseCommandLine(std::span<const std::string> arguments);

}  // namespace orlenta::cli

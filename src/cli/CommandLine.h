#pragma once

// The command line of orlenta-cli, parsed into values; every mistake is a
// UsageError (or a WordError of the operation's words) with a German text for
// standard error.
//
//   orlenta-cli [--tiefe 8] OPERATION [OPTIONEN] EINGABE AUSGABE
//   orlenta-cli [--tiefe 8] OPERATION [OPTIONEN] EINGABE... --ausgabe ORDNER [--jobs N]
//   orlenta-cli [--tiefe 8] rezept REZEPT EINGABE AUSGABE
//   orlenta-cli [--tiefe 8] rezept REZEPT EINGABE... --ausgabe ORDNER [--jobs N]
//   orlenta-cli [--tiefe 8] defekte-finden --dunkel BILD... [--hell BILD...] [--schwelle N] LISTE
//   orlenta-cli --help
//
// Options may stand anywhere after the operation (--tiefe also before it);
// "--" ends them, so file names beginning with "-" can follow. Option values
// are the next argument. Each option may be given once, --dunkel and --hell
// as often as there are frames.

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "commands/Step.h"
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

// "--tiefe 8": each frame is reduced to 8 bits as it is loaded.
struct Depth {
    bool eightBits = false;
};

struct Request {
    // An operation's gray levels given are in each frame's scale, those left
    // out are the 8-bit defaults (commands/Step.h).
    std::variant<commands::Step, RecipeFile> work;
    std::vector<std::filesystem::path> inputs;
    // Exactly one of the two: the INPUT OUTPUT form, or --ausgabe.
    std::optional<std::filesystem::path> output;
    std::optional<std::filesystem::path> outputFolder;
    std::optional<int> jobs;  // none: one per processor core
    Depth depth{};
};

struct FindDefectsRequest {
    std::vector<std::filesystem::path> darks;    // at least one
    std::vector<std::filesystem::path> brights;  // none or more
    // Any whole number; whether it lies within 1 .. the frames' white level
    // is known once they are loaded.
    std::optional<int> schwelle;
    std::filesystem::path list;
    Depth depth{};
};

struct HelpRequest {};

using CommandLine = std::variant<HelpRequest, Request, FindDefectsRequest>;

// arguments: without the program name. Throws UsageError or WordError.
CommandLine parseCommandLine(std::span<const std::string> arguments);

}  // namespace orlenta::cli

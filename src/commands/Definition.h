#pragma once

// What defines an operation, in one place each (src/commands/ops/): its words
// and their defaults for orlenta-cli and recipes, its help lines, its menu
// caption, how it runs, the status text of its count, how the window brings
// its result on screen and whether its dialog shows a live preview. The
// window's handlers, orlenta-cli, recipes, the step back and the live
// preview all run an operation through its definition.
//
// Every operation has the same shape: a frame and a parameter struct in, the
// changed frame and its count out (Repaired), plus the warnings the window
// shows in a box and the tool prints.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "image/Operation.h"

namespace orlenta::commands {

using Warnings = std::vector<std::string>;

// What an operation starts from.
enum class Start : std::uint8_t {
    WorkingImage,
    DisplayedPicture,  // the picture as shown, in its own format (palette colouring)
};

// How the window brings the result on screen.
enum class Commit : std::uint8_t {
    // Commit and reload: the result becomes the working image and the
    // displayed picture, as if written to the commit file and loaded back.
    Reload,
    // The working image takes the result, the displayed picture a copy of it.
    ShowDirectly,
};

// One option of an operation's words. A value is the word after the option;
// a flag has none.
template <typename Params>
struct Option {
    std::string_view name{};     // "--abweichung"
    std::string_view metavar{};  // "N"; empty for a flag
    // The help text, lines separated by '\n'.
    std::string_view help{};
    // Sets the option from its value ("" for a flag); throws WordError.
    std::function<void(Params&, const std::string&)> apply{};
    // The value the words give: "" for a flag that is set; none when left out.
    std::function<std::optional<std::string>(const Params&)> value{};
    // Gray levels only (OptionKinds.h grayLevel): takes the value from the
    // scale of one white level to that of another (GrayLevel.h).
    std::function<void(Params&, int from, int to)> rescale{};
    // The help shows the default value, as " (VALUE)" after the text.
    bool showsDefault = false;
    // Required options and what to say when one is missing.
    bool required = false;
    std::string_view requiredValues{};
};

template <typename Params>
struct Definition {
    std::string_view name{};     // the tool's word, the first word of a recipe step
    std::string_view caption{};  // the menu item's caption, "&" before its mnemonic
    std::string_view summary{};  // the line after the name in orlenta-cli's help
    std::vector<Option<Params>> options{};
    Start start = Start::WorkingImage;
    Commit commit = Commit::Reload;
    bool livePreview = false;
    std::function<Repaired(Bitmap frame, const Params& params, Warnings& warnings)> run{};
    // The status line after a run; empty where the command reports nothing.
    std::function<std::string(int count)> status{};
};

// Defined in the operation's own file, declared in its header.
template <typename Params>
const Definition<Params>& definition();

// The caption as the status line names the command: without the "&".
std::string plainCaption(std::string_view caption);

}  // namespace orlenta::commands

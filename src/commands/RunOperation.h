#pragma once

// Operations applied to a picture as read from a file, the way the window's
// menu commands apply them: the working image is a gray frame of the
// picture's own depth where the picture holds only grays, else its 24-bit
// copy; the operation runs on it, and where the window commits and reloads,
// a palette result becomes a working image again. A recorded step, a recipe
// and orlenta-cli all run through here, so they give the same pixels.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "codecs/Picture.h"
#include "commands/Operation.h"
#include "commands/Step.h"

namespace orlenta::commands {

// What the result is for.
enum class Use : std::uint8_t {
    // Held as the window holds it after the command: committed.
    Held,
    // Only written to a file: a palette result stays the palette it is,
    // which every writer writes as it would its committed 24-bit picture,
    // without a 24-bit copy of it in memory.
    Written,
};

struct Outcome {
    // Working image and displayed picture alike after the operation (with
    // Use::Written, what writing them gives).
    Bitmap image;
    // What the window's status line would show; empty where it shows nothing.
    std::string status;
    // Messages the window would show in a box and go on.
    std::vector<std::string> warnings;
    // The steps runOperation and runSteps ran, each with its gray levels in
    // the scale of the frame it ran on and that white level.
    std::vector<Step> ran{};
};

// The picture is taken apart to save memory. The step's gray levels are
// taken to the scale of the frame it runs on first. A palette job must carry
// its seed. Throws UserError with the window's text (a uniform image for the
// stretch, a mask reference that cannot be loaded), FileFormatError for a
// defect list that cannot be read.
Outcome runOperation(Picture picture, const Step& step, Use use = Use::Held);
// An operation whose gray levels are in the scale of the frame it runs on.
Outcome runOperation(Picture picture, const Operation& operation);

// The outcome of an operation whose result was worked out already (by the
// live preview, on the working image): committed as the operation commits,
// with its status text.
Outcome outcomeOf(const Operation& operation, Repaired repaired);

// How the window brings the operation's result on screen.
Commit commitOf(const Operation& operation);

// The operation run on a frame as its definition runs it, without commit or
// status: what the live preview shows while the dialog is open.
template <typename Params>
Repaired repairedBy(const Bitmap& frame, const Params& params) {
    Warnings warnings;
    return definition<Params>().run(frame, params, warnings);
}

// The steps in order, as the window runs them one after another: the first
// on the picture as loaded, each next one on the result of the one before.
// The status names the recipe's steps and their status texts; warnings and
// errors are prefixed with the step ("Schritt 2 (maske): "). done, when
// given, sees each step as it ran (Outcome::ran) and its result before the
// next step runs.
using StepDone = std::function<void(std::size_t index, const Step& ran, const Bitmap& result)>;
Outcome runSteps(Picture picture, std::span<const Step> steps, const StepDone& done = {},
                 Use use = Use::Held);

// "Schritt N (NAME): ", N from 1.
std::string stepPrefix(std::size_t index, const Operation& step);

// Palette steps without a seed get one from the clock, a different one each
// but the same for every picture of a run, so all of them get the same colours.
std::vector<Step> withSeeds(std::vector<Step> steps);

// Reads the list of every defect removal step that has none loaded, so that a
// batch reads it once and a faulty list stops it before any picture.
// Throws FileFormatError.
void loadDefectLists(std::vector<Step>& steps);

// The working image a picture loads as: a gray frame of its own depth where
// the picture holds only grays (a gray palette, 24-bit pixels all gray, a
// deep frame), every other picture with 24 bits per pixel.
Bitmap workingImageOf(Picture picture);

// What writing a bitmap to the commit file and loading it back gives,
// without the file: the same pixels, a gray frame's samples and white level
// as they are, a palette as a working image, colour with 24 bits.
Bitmap commitInMemory(Bitmap bitmap);

// The text shown when a file cannot be loaded.
std::string cannotLoadText(const std::string& name);

}  // namespace orlenta::commands

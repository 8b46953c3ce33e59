/*
 * Runs operations on pictures and collects image, status, warnings and the steps as they ran in an
 * Outcome. runSteps passes the image of each step to runOperation for the next; runOperation
 * chooses the frame the definition starts from, takes the gray levels to its white level, runs the
 * definition and has finished() commit the result. Images are moved along this chain, so a
 * variable that was handed on must be refilled before it is used again. withSeeds and
 * loadDefectLists prepare the steps before a run.
 */
#include "commands/RunOperation.h"

#include <chrono>
#include <utility>

#include "commands/DefectListFile.h"
#include "image/Errors.h"
#include "image/GrayFrames.h"

namespace orlenta::commands {

namespace {

// count may exceed the number of statuses, since runSteps drops empty ones: three steps with two
// texts give "Rezept mit 3 Schritten angewandt: A; B".
std::string stepsStatus(std::size_t count, const std::vector<std::string>& statuses) {
    std::string text = "Rezept mit " + std::to_string(count) +
                       (count == 1 ? " Schritt" : " Schritten") + " angewandt";
    for (std::size_t i = 0; i < statuses.size(); ++i)
        text += (i == 0 ? ": " : "; ") + statuses[i];
    return text;
}

template <typename P>
Outcome finished(const Definition<P>& definition, Repaired repaired, Warnings warnings,
                 Use use = Use::Held) {
    // Only a result that is held, from an operation that reloads, goes through the commit. With
    // Use::Written a palette image passes unchanged.
    Bitmap image = definition.commit == Commit::Reload && use == Use::Held
                       ? commitInMemory(std::move(repaired.image))
                       : std::move(repaired.image);
    return {std::move(image), definition.status(repaired.count), std::move(warnings)};
}

}  // namespace

std::string cannotLoadText(const std::string& name) {
    return name + " kann nicht geladen werden !";
}

Bitmap workingImageOf(Picture picture) {
    // The source is let go before the conversion, which needs the bitmap alone, so the two do not
    // occupy memory together.
    picture.source.reset();
    return asWorkingFrame(std::move(picture.bitmap));
}

Bitmap commitInMemory(Bitmap bitmap) {
    // A colour result stays colour: only a palette is looked at again.
    if (bitmap.format() != PixelFormat::Indexed8) return bitmap;
    return asWorkingFrame(std::move(bitmap));
}

Outcome runOperation(Picture picture, const Step& step, Use use) {
    // The start is looked up first because it decides which image becomes the frame, and the gray
    // levels can be scaled only once the frame's white level is known.
    const Start start = withDefinition(
        step.operation, [](const auto& definition, const auto&) { return definition.start; });
    picture.source.reset();
    Bitmap frame = start == Start::DisplayedPicture ? std::move(picture.bitmap)
                                                    : workingImageOf(std::move(picture));
    const int whiteLevel = frame.whiteLevel();
    // Records the operation in the frame's scale, with that white level and no defaulted options,
    // so its gray levels are no longer tied to the 8-bit defaults.
    Step ran{inScaleOf(step, whiteLevel), {whiteLevel, {}}};
    Outcome outcome =
        withDefinition(ran.operation, [&frame, use](const auto& definition, const auto& params) {
            Warnings warnings;
            Repaired repaired = definition.run(std::move(frame), params, warnings);
            return finished(definition, std::move(repaired), std::move(warnings), use);
        });
    // Moved only now, because the run above worked on references into ran.operation.
    outcome.ran.push_back(std::move(ran));
    return outcome;
}

Outcome runOperation(Picture picture, const Operation& operation) {
    // Without a white level inScaleOf takes the frame's own as the source scale, so source and
    // target are the same.
    return runOperation(std::move(picture), Step{operation, {std::nullopt, {}}});
}

Outcome outcomeOf(const Operation& operation, Repaired repaired) {
    // The operation does not run again; its definition only supplies the commit and the status.
    // The outcome has no warnings and its ran stays empty.
    return withDefinition(operation, [&repaired](const auto& definition, const auto&) {
        return finished(definition, std::move(repaired), {});
    });
}

Commit commitOf(const Operation& operation) {
    return withDefinition(operation,
                          [](const auto& definition, const auto&) { return definition.commit; });
}

std::string stepPrefix(std::size_t index, const Operation& step) {
    return "Schritt " + std::to_string(index + 1) + " (" + std::string(operationName(step)) + "): ";
}

Outcome runSteps(Picture picture, std::span<const Step> steps, const StepDone& done, Use use) {
    // Even without steps the result is the working image and not the picture as loaded.
    if (steps.empty()) return {workingImageOf(std::move(picture)), stepsStatus(0, {}), {}};
    Bitmap image;
    std::vector<std::string> statuses;
    std::vector<std::string> warnings;
    std::vector<Step> ran;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        // picture is used up by the first step. Later steps take image, which is empty until the
        // outcome refills it below.
        Picture input = i == 0 ? std::move(picture) : Picture::fromBitmap(std::move(image));
        Outcome outcome;
        try {
            // Every step but the last hands its result on as the window holds it.
            outcome =
                runOperation(std::move(input), steps[i], i + 1 == steps.size() ? use : Use::Held);
        } catch (const UserError& error) {
            throw UserError(stepPrefix(i, steps[i].operation) + error.what());
        }
        image = std::move(outcome.image);
        // runOperation puts exactly one step into ran, which front() relies on.
        ran.push_back(std::move(outcome.ran.front()));
        // Called before the next pass moves image away and may reallocate ran, so both references
        // hold only during the call.
        if (done) done(i, ran.back(), image);
        if (!outcome.status.empty()) statuses.push_back(std::move(outcome.status));
        for (const std::string& warning : outcome.warnings)
            warnings.push_back(stepPrefix(i, steps[i].operation) + warning);
    }
    return {std::move(image), stepsStatus(steps.size(), statuses), std::move(warnings),
            std::move(ran)};
}

std::vector<Step> withSeeds(std::vector<Step> steps) {
    const auto now =
        static_cast<std::uint32_t>(std::chrono::system_clock::now().time_since_epoch().count());
    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (auto* job = std::get_if<PaletteParams>(&steps[i].operation);
            job != nullptr && !job->seed) {
            // The index keeps the clock seeds apart: with now = 1000, steps 0 and 2 get 1000 and
            // 1002. The unsigned sum may wrap, and seeds already given stay.
            job->seed = now + static_cast<std::uint32_t>(i);
        }
    }
    return steps;
}

void loadDefectLists(std::vector<Step>& steps) {
    for (Step& step : steps) {
        // Lists already loaded are kept, so a second call does not read them again.
        if (auto* job = std::get_if<DefectRemovalParams>(&step.operation);
            job != nullptr && !job->loaded) {
            job->loaded =
                std::make_shared<const DefectListFile>(readDefectList(job->liste, job->namedAt));
        }
    }
}

}  // namespace orlenta::commands

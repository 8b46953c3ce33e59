#include "commands/RunOperation.h"

#include <chrono>
#include <utility>

#include "commands/DefectListFile.h"
#include "image/Errors.h"

namespace orlenta::commands {

namespace {

std::string stepsStatus(std::size_t count, const std::vector<std::string>& statuses) {
    std::string text = "Rezept mit " + std::to_string(count) +
                       (count == 1 ? " Schritt" : " Schritten") + " angewandt";
    for (std::size_t i = 0; i < statuses.size(); ++i)
        text += (i == 0 ? ": " : "; ") + statuses[i];
    return text;
}

template <typename P>
Outcome finished(const Definition<P>& definition, Repaired repaired, Warnings warnings) {
    Bitmap image = definition.commit == Commit::Reload ? commitInMemory(std::move(repaired.image))
                                                       : std::move(repaired.image);
    return {std::move(image), definition.status(repaired.count), std::move(warnings)};
}

}  // namespace

std::string cannotLoadText(const std::string& name) {
    return name + " kann nicht geladen werden !";
}

Bitmap workingImageOf(Picture picture) {
    picture.source.reset();
    if (picture.bitmap.format() == PixelFormat::Bgr24) return std::move(picture.bitmap);
    return picture.bitmap.toBgr24();
}

Bitmap commitInMemory(Bitmap bitmap) {
    if (bitmap.format() == PixelFormat::Bgr24) return bitmap;
    return bitmap.toBgr24();
}

Outcome runOperation(Picture picture, const Operation& operation) {
    return withDefinition(operation, [&picture](const auto& definition, const auto& params) {
        picture.source.reset();
        Bitmap frame = definition.start == Start::DisplayedPicture
                           ? std::move(picture.bitmap)
                           : workingImageOf(std::move(picture));
        Warnings warnings;
        Repaired repaired = definition.run(std::move(frame), params, warnings);
        return finished(definition, std::move(repaired), std::move(warnings));
    });
}

Outcome outcomeOf(const Operation& operation, Repaired repaired) {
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

Outcome runSteps(Picture picture, std::span<const Operation> steps, const StepDone& done) {
    if (steps.empty()) return {workingImageOf(std::move(picture)), stepsStatus(0, {}), {}};
    Bitmap image;
    std::vector<std::string> statuses;
    std::vector<std::string> warnings;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        Picture input = i == 0 ? std::move(picture) : Picture::fromBitmap(std::move(image));
        Outcome outcome;
        try {
            outcome = runOperation(std::move(input), steps[i]);
        } catch (const UserError& error) {
            throw UserError(stepPrefix(i, steps[i]) + error.what());
        }
        image = std::move(outcome.image);
        if (done) done(i, image);
        if (!outcome.status.empty()) statuses.push_back(std::move(outcome.status));
        for (const std::string& warning : outcome.warnings)
            warnings.push_back(stepPrefix(i, steps[i]) + warning);
    }
    return {std::move(image), stepsStatus(steps.size(), statuses), std::move(warnings)};
}

std::vector<Operation> withSeeds(std::vector<Operation> steps) {
    const auto now =
        static_cast<std::uint32_t>(std::chrono::system_clock::now().time_since_epoch().count());
    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (auto* job = std::get_if<PaletteParams>(&steps[i]); job != nullptr && !job->seed) {
            job->seed = now + static_cast<std::uint32_t>(i);
        }
    }
    return steps;
}

void loadDefectLists(std::vector<Operation>& steps) {
    for (Operation& step : steps) {
        if (auto* job = std::get_if<DefectRemovalParams>(&step); job != nullptr && !job->loaded) {
            job->loaded =
                std::make_shared<const DefectListFile>(readDefectList(job->liste, job->namedAt));
        }
    }
}

}  // namespace orlenta::commands

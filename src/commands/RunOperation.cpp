#include "commands/RunOperation.h"

#include <algorithm>
#include <chrono>
#include <random>
#include <type_traits>
#include <utility>

#include "codecs/Readers.h"
#include "commands/DefectListFile.h"
#include "commands/OperationWords.h"
#include "image/BrightnessStretch.h"
#include "image/DefectRemoval.h"
#include "image/Mask.h"
#include "image/PaletteColouring.h"
#include "image/Rotation.h"

namespace orlenta::commands {

namespace {

const std::string kPixelsCorrected = " Pixels korrigiert";
const std::string kPixelCorrected = " Pixel korrigiert";
const std::string kRowsCorrected = " Zeilen korrigiert";
const std::string kPaletteReplaced = "Farbpalette ersetzt";

Outcome committed(Repaired repaired, const std::string& unit) {
    return {commitInMemory(std::move(repaired.image)), std::to_string(repaired.count) + unit, {}};
}

// The reference as the mask dialog loads it: the input's own working image
// (written as the commit file and read back), or another picture file.
Outcome removeMask(Bitmap working, const MaskJob& job) {
    std::vector<std::string> warnings;
    // Nothing shows the mask here, so only its marks are made.
    MaskMarks marks;
    if (job.inMemory || job.vorlage) {
        Bitmap reference;
        if (job.inMemory) {
            reference = *job.inMemory;
        } else {
            try {
                reference = readPicture(*job.vorlage).bitmap;
            } catch (const std::exception&) {
                // The dialog would quietly keep an empty mask; a tool that then
                // reports success would hide the mistake.
                throw UserError(cannotLoadText(job.vorlage->string()));
            }
        }
        if (reference.width() != working.width() || reference.height() != working.height()) {
            warnings.emplace_back(kSizeMismatchText);
        }
        marks = findMarks(reference, job.vergleich);
    } else {
        marks = findMarks(working, job.vergleich);
    }
    // After max(width, height) presses every mark has spread over the whole
    // mask, so more presses change nothing.
    const int presses = std::min(job.wachsen, std::max(marks.width(), marks.height()));
    for (int i = 0; i < presses; ++i)
        marks = grown(marks);
    Outcome outcome = committed(orlenta::removeMask(std::move(working), marks), kPixelCorrected);
    outcome.warnings = std::move(warnings);
    return outcome;
}

Outcome colourPalette(Bitmap displayed, const PaletteJob& job) {
    std::mt19937 generator(job.seed.value());
    std::uniform_int_distribution<int> blue(0, 255);
    Bitmap coloured = colourBelowThreshold(
        displayed, job.grenzwert, [&] { return static_cast<std::uint8_t>(blue(generator)); });
    displayed = Bitmap();
    return {commitInMemory(std::move(coloured)), kPaletteReplaced, {}};
}

Outcome removeDefects(Bitmap working, const DefectRemovalJob& job) {
    const std::shared_ptr<const DefectListFile> list =
        job.loaded ? job.loaded : std::make_shared<const DefectListFile>(readDefectList(job.liste));
    std::vector<std::string> warnings = entriesOutside(*list, working.width(), working.height());
    Outcome outcome =
        committed(orlenta::removeDefects(std::move(working), list->defects), kPixelCorrected);
    outcome.warnings = std::move(warnings);
    return outcome;
}

std::string stepsStatus(std::size_t count, const std::vector<std::string>& statuses) {
    std::string text = "Rezept mit " + std::to_string(count) +
                       (count == 1 ? " Schritt" : " Schritten") + " angewandt";
    for (std::size_t i = 0; i < statuses.size(); ++i)
        text += (i == 0 ? ": " : "; ") + statuses[i];
    return text;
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
    // Palette colouring alone starts from the displayed picture.
    if (const auto* job = std::get_if<PaletteJob>(&operation)) {
        picture.source.reset();
        return colourPalette(std::move(picture.bitmap), *job);
    }
    Bitmap working = workingImageOf(std::move(picture));
    return std::visit(
        [&working](const auto& job) -> Outcome {
            using Job = std::decay_t<decltype(job)>;
            if constexpr (std::is_same_v<Job, PixelErrorParams>) {
                Repaired repaired = eliminatePixelErrors(working, job);
                working = Bitmap();
                return committed(std::move(repaired), kPixelsCorrected);
            } else if constexpr (std::is_same_v<Job, MissingPixelParams>) {
                return committed(completeMissingPixels(std::move(working), job), kPixelCorrected);
            } else if constexpr (std::is_same_v<Job, MaskJob>) {
                return removeMask(std::move(working), job);
            } else if constexpr (std::is_same_v<Job, LineErrorJob>) {
                return committed(eliminateLineErrors(std::move(working), job.settings, job.preview),
                                 kRowsCorrected);
            } else if constexpr (std::is_same_v<Job, RowFillingJob>) {
                // Shown directly, without a commit.
                Repaired repaired = fillRows(std::move(working), job.settings, job.preview);
                return {
                    std::move(repaired.image), std::to_string(repaired.count) + kRowsCorrected, {}};
            } else if constexpr (std::is_same_v<Job, StretchJob>) {
                return {stretchBrightness(std::move(working)), {}, {}};
            } else if constexpr (std::is_same_v<Job, RotationJob>) {
                Bitmap rotated = rotateClockwise(working);
                working = Bitmap();
                return {std::move(rotated), {}, {}};
            } else if constexpr (std::is_same_v<Job, DefectRemovalJob>) {
                return removeDefects(std::move(working), job);
            } else {
                static_assert(std::is_same_v<Job, PaletteJob>);
                return {};  // handled above
            }
        },
        operation);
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
        if (auto* job = std::get_if<PaletteJob>(&steps[i]); job != nullptr && !job->seed) {
            job->seed = now + static_cast<std::uint32_t>(i);
        }
    }
    return steps;
}

void loadDefectLists(std::vector<Operation>& steps) {
    for (Operation& step : steps) {
        if (auto* job = std::get_if<DefectRemovalJob>(&step); job != nullptr && !job->loaded) {
            job->loaded = std::make_shared<const DefectListFile>(readDefectList(job->liste));
        }
    }
}

}  // namespace orlenta::commands

/*
 * Takes the gray levels of steps from the scale they were given in to the white level of a frame,
 * working on copies so that the steps stay as they are.
 */
#include "commands/Step.h"

#include <algorithm>

namespace orlenta::commands {

Operation inScaleOf(const Step& step, int whiteLevel) {
    return withDefinition(step.operation, [&](const auto& definition, const auto& params) {
        auto scaled = params;
        for (const auto& option : definition.options) {
            if (!option.rescale) continue;
            const bool defaulted =
                std::find(step.scale.defaulted.begin(), step.scale.defaulted.end(), option.name) !=
                step.scale.defaulted.end();
            // For a recipe at 4095 and a frame at 65535, a given level goes from 4095 to 65535, a
            // defaulted one from 255 to 65535.
            const int from =
                defaulted ? kEightBitWhite : step.scale.whiteLevel.value_or(whiteLevel);
            option.rescale(scaled, from, whiteLevel);
        }
        return Operation(std::move(scaled));
    });
}

std::vector<Operation> operationsAt(std::span<const Step> steps, int whiteLevel) {
    std::vector<Operation> operations;
    operations.reserve(steps.size());
    for (const Step& step : steps)
        operations.push_back(inScaleOf(step, whiteLevel));
    return operations;
}

}  // namespace orlenta::commands

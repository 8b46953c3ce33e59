/*
 * Defines the "rotieren" command, a quarter turn clockwise that has no options and shows its
 * result directly.
 */
#include "commands/Operation.h"

#include "image/Rotation.h"

namespace orlenta::commands {

template <>
const Definition<RotationParams>& definition<RotationParams>() {
    static const Definition<RotationParams> rotation{
        .name = "rotieren",
        .caption = "Rotieren um 90 Grad",
        .summary = "Um 90 Grad im Uhrzeigersinn drehen",
        .commit = Commit::ShowDirectly,
        .run =
            [](Bitmap frame, const RotationParams&, Warnings&) {
                // A rotation corrects nothing, so the count is 0 and the status text stays empty.
                return Repaired{rotateClockwise(frame), 0};
            },
        .status = [](int) { return std::string(); },
    };
    return rotation;
}

}  // namespace orlenta::commands

/*
 * Defines the "helligkeit-strecken" command, which has no options and shows the stretched picture
 * directly.
 */
#include "commands/Operation.h"

#include "image/BrightnessStretch.h"

namespace orlenta::commands {

template <>
const Definition<StretchParams>& definition<StretchParams>() {
    static const Definition<StretchParams> stretch{
        .name = "helligkeit-strecken",
        .caption = "Helligkeit strecken",
        .summary = "Grauwerte auf 0 bis zum Weißwert strecken",
        .commit = Commit::ShowDirectly,
        .run =
            [](Bitmap frame, const StretchParams&, Warnings&) {
                // stretchBrightness yields a picture without a count, so 0 is filled in and the
                // status text is empty.
                return Repaired{stretchBrightness(std::move(frame)), 0};
            },
        .status = [](int) { return std::string(); },
    };
    return stretch;
}

}  // namespace orlenta::commands

#include "commands/Operation.h"

#include <algorithm>

#include "codecs/Readers.h"
#include "commands/Errors.h"
#include "commands/GrayLevel.h"
#include "commands/OptionKinds.h"
#include "commands/RunOperation.h"
#include "image/Mask.h"

namespace orlenta::commands {

namespace {

// The reference as the mask dialog loads it: the one the window holds, the
// file named, or else the working image itself.
MaskMarks marksFor(const Bitmap& working, const MaskParams& params, Warnings& warnings) {
    if (params.marks) return *params.marks;
    // Nothing shows the mask here, so only its marks are made.
    MaskMarks marks;
    if (params.inMemory || params.vorlage) {
        Bitmap reference;
        if (params.inMemory) {
            reference = *params.inMemory;
        } else {
            try {
                reference = readPicture(*params.vorlage).bitmap;
            } catch (const std::exception&) {
                // The dialog would quietly keep an empty mask; a tool that then
                // reports success would hide the mistake.
                throw UserError(
                    placedMessage(params.namedAt, cannotLoadText(params.vorlage->string())));
            }
        }
        if (reference.width() != working.width() || reference.height() != working.height()) {
            warnings.emplace_back(kSizeMismatchText);
        }
        // The comparison is a gray level of the working image.
        marks = findMarks(
            reference, scaledGray(params.vergleich, working.whiteLevel(), reference.whiteLevel()));
    } else {
        marks = findMarks(working, params.vergleich);
    }
    // After max(width, height) presses every mark has spread over the whole
    // mask, so more presses change nothing.
    const int presses = std::min(params.wachsen, std::max(marks.width(), marks.height()));
    for (int i = 0; i < presses; ++i)
        marks = grown(marks);
    return marks;
}

}  // namespace

template <>
const Definition<MaskParams>& definition<MaskParams>() {
    using P = MaskParams;
    static const Definition<P> mask{
        .name = "maske",
        .caption = "Maske entfernen",
        .summary = "Maske dunkler Stellen bilden und entfernen",
        .options =
            {
                options::grayLevel("--vergleich", "N", &P::vergleich,
                                   "Grauwerte unter N gehören zur Maske"),
                options::file("--vorlage", "DATEI", &P::vorlage,
                              "Vergleichsbild (Vorgabe: die Eingabe selbst); hat es\n"
                              "andere Abmessungen, folgt eine Warnung, und es wird\n"
                              "trotzdem benutzt"),
                options::count("--wachsen", "K", &P::wachsen,
                               "die Maske K-mal um 1 Pixel wachsen lassen"),
            },
        .run =
            [](Bitmap frame, const P& params, Warnings& warnings) {
                const MaskMarks marks = marksFor(frame, params, warnings);
                return removeMask(std::move(frame), marks);
            },
        .status = [](int count) { return std::to_string(count) + " Pixel korrigiert"; },
    };
    return mask;
}

}  // namespace orlenta::commands

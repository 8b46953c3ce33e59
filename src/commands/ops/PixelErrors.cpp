/*
 * Defines the "pixelfehler" command, which reads the kind of averaging, the radius and the
 * permitted deviation, and passes them with the frame to eliminatePixelErrors.
 */
#include "commands/Operation.h"

#include "commands/OptionKinds.h"

namespace orlenta::commands {

template <>
const Definition<PixelErrorParams>& definition<PixelErrorParams>() {
    using P = PixelErrorParams;
    // The 3 is the number of choices, counted from 0, so the accepted values are 0, 1 and 2. The
    // radius is an option of its own and not required, since it matters for choice 2;
    // "--mittelwert 2 --radius 4" sets both. A new kind of averaging means changing the 3 and the
    // texts beside it together.
    static const Definition<P> pixelErrors{
        .name = "pixelfehler",
        .caption = "Pixelfehler eliminieren",
        .summary = "Einzelne Pixelfehler in den Zeilen eliminieren",
        .options =
            {
                options::required(
                    options::numberedChoice("--mittelwert", "M", &P::averaging, 3, "0, 1 oder 2",
                                            "0 = Pixel links und rechts,\n"
                                            "1 = Pixel links, rechts, oben, unten,\n"
                                            "2 = alle Pixel im Radius n"),
                    "0 (links und rechts), 1 (links, rechts, oben, unten) oder 2 (Radius)"),
                options::number("--radius", "N", &P::radius, "Radius n für --mittelwert 2"),
                options::grayLevel("--abweichung", "N", &P::abweichung, "maximale Abweichung"),
                options::flag("--vorschau", &P::preview, "korrigierte Pixel grün markieren"),
            },
        .livePreview = true,
        .run = [](Bitmap frame, const P& params,
                  Warnings&) { return eliminatePixelErrors(frame, params); },
        .status = [](int count) { return std::to_string(count) + " Pixels korrigiert"; },
    };
    return pixelErrors;
}

}  // namespace orlenta::commands

/*
 * Defines the "zeilenfehler" command, which passes the moved frame and the parsed options to
 * eliminateLineErrors and words the count as corrected lines.
 */
#include "commands/Operation.h"

#include "commands/OptionKinds.h"

namespace orlenta::commands {

template <>
const Definition<LineErrorParams>& definition<LineErrorParams>() {
    using P = LineErrorParams;
    // Built at the first call and kept for the life of the program, so the returned reference
    // stays valid. The run leaves its Warnings unnamed because it adds none.
    static const Definition<P> lineErrors{
        .name = "zeilenfehler",
        .caption = "Zeilenfehler eliminieren",
        .summary = "Leerzeilen durch Interpolation ersetzen",
        .options =
            {
                options::number("--maxpixels", "N", &P::maxpixels,
                                "eine Leerzeile hat mehr als N Pixel einer Farbe"),
                options::grayLevel("--abweichung", "N", &P::abweichung,
                                   "bis N von Weiß oder Schwarz entfernt"),
                options::flag("--vorschau", &P::preview, "ersetzte Zeilen rot markieren"),
            },
        .livePreview = true,
        .run = [](Bitmap frame, const P& params,
                  Warnings&) { return eliminateLineErrors(std::move(frame), params); },
        .status = [](int count) { return std::to_string(count) + " Zeilen korrigiert"; },
    };
    return lineErrors;
}

}  // namespace orlenta::commands

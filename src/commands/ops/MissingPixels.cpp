/*
 * Defines the "fehlende-pixel" command, which turns the word given for the method into a
 * CompletionMethod and hands the moved frame to completeMissingPixels.
 */
#include "commands/Operation.h"

#include "commands/OptionKinds.h"

namespace orlenta::commands {

template <>
const Definition<MissingPixelParams>& definition<MissingPixelParams>() {
    using P = MissingPixelParams;
    // The method is wrapped in required, so the user has to choose one: "--methode erweitert"
    // stores CompletionMethod::Extended in params.method. A further method needs its word in this
    // list and in both help texts.
    static const Definition<P> missingPixels{
        .name = "fehlende-pixel",
        .caption = "Fehlende Pixels ergänzen",
        .summary = "Fehlende (schwarze) Pixel ergänzen",
        .options =
            {
                options::required(options::wordChoice<P, CompletionMethod>(
                                      "--methode", "M", &P::method,
                                      {{"einfach", CompletionMethod::Simple},
                                       {"erweitert", CompletionMethod::Extended}},
                                      "einfach oder erweitert"),
                                  "einfach oder erweitert"),
                options::flag("--vorschau", &P::preview, "ergänzte Pixel rot markieren"),
            },
        .run = [](Bitmap frame, const P& params,
                  Warnings&) { return completeMissingPixels(std::move(frame), params); },
        .status = [](int count) { return std::to_string(count) + " Pixel korrigiert"; },
    };
    return missingPixels;
}

}  // namespace orlenta::commands

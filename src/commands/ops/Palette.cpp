/*
 * Defines the "farbpalette" command, which colours gray levels below a threshold with random blues
 * drawn from a seeded generator, starting from the displayed picture.
 */
#include "commands/Operation.h"

#include <random>
#include <stdexcept>

#include "commands/OptionKinds.h"
#include "image/PaletteColouring.h"

namespace orlenta::commands {

template <>
const Definition<PaletteParams>& definition<PaletteParams>() {
    using P = PaletteParams;
    static const Definition<P> palette{
        .name = "farbpalette",
        .caption = "Bis zum Grenzwert einfärben",
        .summary = "Grauwerte unter dem Grenzwert einfärben",
        .options =
            {
                options::grayLevel("--grenzwert", "N", &P::grenzwert, "Grenzwert"),
                options::seed("--seed", "S", &P::seed,
                              "Startwert 0 bis 4294967295 des Zufallsgenerators für\n"
                              "die Blauwerte (Vorgabe: aus der Uhrzeit); jede Eingabe\n"
                              "beginnt mit demselben Startwert"),
            },
        .start = Start::DisplayedPicture,
        .run =
            [](Bitmap picture, const P& params, Warnings&) {
                // The seed must be settled before the run; falling back to a random one here would
                // give a result nobody could repeat.
                if (!params.seed) throw std::logic_error("palette colouring without a seed");
                // A new generator for each run, so the same seed starts the same sequence for
                // every picture.
                std::mt19937 generator(*params.seed);
                // Both bounds are inclusive, so a draw is 0 to 255 and the cast to std::uint8_t
                // loses nothing.
                std::uniform_int_distribution<int> blue(0, 255);
                Bitmap coloured = colourBelowThreshold(picture, params.grenzwert, [&] {
                    return static_cast<std::uint8_t>(blue(generator));
                });
                // No pixels are counted here: the 0 is a filler, and the status text ignores it.
                return Repaired{std::move(coloured), 0};
            },
        .status = [](int) { return std::string("Farbpalette ersetzt"); },
    };
    return palette;
}

}  // namespace orlenta::commands

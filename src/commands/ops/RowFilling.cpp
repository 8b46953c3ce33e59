/*
 * Defines the "zeilen-auffuellen" command, which fills dark pixels from the rows above and below.
 * Three gray levels and four switches go into the params, and fillRows does the work on the moved
 * frame. The count it yields is worded as rows, not pixels.
 */
#include "commands/Operation.h"

#include "commands/OptionKinds.h"

namespace orlenta::commands {

template <>
const Definition<RowFillingParams>& definition<RowFillingParams>() {
    using P = RowFillingParams;
    // This definition sets both ShowDirectly and livePreview. The ampersand in the caption is Qt's
    // mark for the access key, here Z, and is not part of the visible text. The switches are
    // independent of each other, so --gesamte-zeile and --links-rechts can be given together.
    static const Definition<P> rowFilling{
        .name = "zeilen-auffuellen",
        .caption = "&Zeilen auffüllen",
        .summary = "Dunkle Pixel aus den Zeilen darüber und darunter füllen",
        .options =
            {
                options::grayLevel("--grenzwert", "N", &P::grenzwert,
                                   "Grauwerte unter N sind dunkel"),
                options::grayLevel("--anstieg", "N", &P::anstieg,
                                   "Helligkeitsanstieg, der die Zeile beendet"),
                options::grayLevel("--differenz", "N", &P::differenz,
                                   "Mindesthelligkeit der Nachbarzeilen"),
                options::flag("--nur-grenzwert", &P::anstiegskriterium,
                              "nur den Grenzwert prüfen, nicht die Nachbarzeilen"),
                options::flag("--gesamte-zeile", &P::gesamteZeile,
                              "die ganze Zeile absuchen, nicht nur ihre Enden"),
                options::flag("--links-rechts", &P::linksrechts,
                              "auch das linke Zeilenende füllen"),
                options::flag("--vorschau", &P::preview, "gefüllte Pixel weiß markieren"),
            },
        .commit = Commit::ShowDirectly,
        // The settings dialog shows the count the command would report.
        .livePreview = true,
        .run = [](Bitmap frame, const P& params,
                  Warnings&) { return fillRows(std::move(frame), params); },
        .status = [](int count) { return std::to_string(count) + " Zeilen korrigiert"; },
    };
    return rowFilling;
}

}  // namespace orlenta::commands

/*
 * Defines the "defekte-entfernen" command, whose run takes a defect list, collects warnings for
 * entries outside the picture and lets removeDefects replace the rest of the work's pixels in the
 * moved frame.
 */
#include "commands/Operation.h"

#include "commands/DefectListFile.h"
#include "commands/OptionKinds.h"
#include "image/DefectRemoval.h"

namespace orlenta::commands {

template <>
const Definition<DefectRemovalParams>& definition<DefectRemovalParams>() {
    using P = DefectRemovalParams;
    static const Definition<P> defectRemoval{
        .name = "defekte-entfernen",
        .caption = "Defektliste anwenden…",
        .summary = "Pixel, Zeilen und Spalten einer Defektliste ersetzen",
        .options =
            {
                options::required(options::file("--liste", "DATEI", &P::liste,
                                                "die Defektliste (siehe \"Defektlisten\")"),
                                  "die Datei der Defektliste"),
            },
        .run =
            [](Bitmap frame, const P& params, Warnings& warnings) {
                // A list already held in params is shared and not read again; otherwise the file
                // is read here, with namedAt passed along to the reader.
                const std::shared_ptr<const DefectListFile> list =
                    params.loaded ? params.loaded
                                  : std::make_shared<const DefectListFile>(
                                        readDefectList(params.liste, params.namedAt));
                // The frame's size has to be taken before the next line moves the frame away. The
                // assignment replaces whatever warnings held before.
                warnings = entriesOutside(*list, frame.width(), frame.height());
                return removeDefects(std::move(frame), list->defects);
            },
        .status = [](int count) { return std::to_string(count) + " Pixel korrigiert"; },
    };
    return defectRemoval;
}

}  // namespace orlenta::commands

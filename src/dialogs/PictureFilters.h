#pragma once

// The file types the picture open and save dialogs offer: those the readers
// know, then everything.

#include <QStringList>

namespace orlenta {

inline QStringList pictureFileFilters() {
    return {
        QStringLiteral("Alle Bilder (*.bmp *.jpg *.jpeg *.gif *.png *.ico *.tif *.tiff *.pgm *.fits "
                       "*.fit *.fts *.emf *.wmf)"),
        QStringLiteral("Bitmaps (*.bmp)"),
        QStringLiteral("JPEG-Bilder (*.jpg *.jpeg)"),
        QStringLiteral("GIF-Bilder (*.gif)"),
        QStringLiteral("PNG-Bilder (*.png)"),
        QStringLiteral("Symbole (*.ico)"),
        QStringLiteral("TIFF-Bilder (*.tif *.tiff)"),
        QStringLiteral("PGM-Bilder (*.pgm)"),
        QStringLiteral("FITS-Bilder (*.fits *.fit *.fts)"),
        QStringLiteral("Metadateien (*.emf *.wmf)"),
        QStringLiteral("Alle Dateien (*)"),
    };
}

}  // namespace orlenta

#include "dialogs/QtBitmap.h"

#include <cstring>

namespace orlenta {

QImage toQImage(const Bitmap& bitmap) {
    if (bitmap.isEmpty()) return {};
    const bool indexed = bitmap.format() == PixelFormat::Indexed8;
    QImage image(bitmap.width(), bitmap.height(),
                 indexed ? QImage::Format_Indexed8 : QImage::Format_BGR888);
    if (image.isNull()) return {};
    if (indexed) {
        QList<QRgb> table(256, qRgb(0, 0, 0));
        const auto& ours = bitmap.colourTable();
        for (qsizetype i = 0; i < static_cast<qsizetype>(ours.size()); ++i) {
            table[i] = qRgb(redOf(ours[i]), greenOf(ours[i]), blueOf(ours[i]));
        }
        image.setColorTable(table);
    }
    // Both keep blue, green, red in memory; only Qt pads its rows.
    for (int y = 0; y < bitmap.height(); ++y) {
        std::memcpy(image.scanLine(y), bitmap.row(y), bitmap.stride());
    }
    return image;
}

}  // namespace orlenta

/*
 * Converts between the program's bitmaps and QImage in both directions. toQImage wraps a heap-held
 * Bitmap whose ownership passes to the image, while fromQImage builds a new Bitmap, through
 * indexedFrom for palette formats and bgr24From for the rest. Both of these lay transparency on
 * white with the same formula.
 */
#include "dialogs/QtBitmap.h"

#include <cstring>
#include <memory>

#include "image/Errors.h"
#include "image/GrayFrames.h"

namespace orlenta {

namespace {

void releaseBitmap(void* bitmap) {
    delete static_cast<Bitmap*>(bitmap);
}

// Premultiplied by its alpha, a colour laid on white only gains the white
// that shows through.
std::uint8_t onWhite(int premultiplied, int alpha) {
    // Needs premultiplied <= alpha, which keeps the sum within 255: 100 at alpha 128 gives 227,
    // and alpha 0 gives white.
    return static_cast<std::uint8_t>(premultiplied + 255 - alpha);
}

Colour colourOnWhite(QRgb rgba) {
    const QRgb p = qPremultiply(rgba);
    const int a = qAlpha(rgba);
    return rgbColour(onWhite(qRed(p), a), onWhite(qGreen(p), a), onWhite(qBlue(p), a));
}

// The indices are copied unchanged; only the colour table is laid on white. One-bit images are
// first widened to a byte per pixel.
Bitmap indexedFrom(const QImage& image) {
    const QImage indexed = image.format() == QImage::Format_Indexed8
                               ? image
                               : image.convertToFormat(QImage::Format_Indexed8);
    Bitmap bitmap = Bitmap::forOverwrite(indexed.width(), indexed.height(), PixelFormat::Indexed8);
    for (int y = 0; y < bitmap.height(); ++y)
        std::memcpy(bitmap.row(y), indexed.constScanLine(y), bitmap.stride());
    std::vector<Colour> table;
    for (const QRgb entry : indexed.colorTable())
        table.push_back(colourOnWhite(entry));
    bitmap.setColourTable(std::move(table));
    return bitmap;
}

Bitmap bgr24From(const QImage& image) {
    // One conversion brings the many other formats to a single layout, already premultiplied as
    // onWhite expects.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    Bitmap bitmap = Bitmap::forOverwrite(argb.width(), argb.height());
    for (int y = 0; y < bitmap.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        std::uint8_t* out = bitmap.row(y);
        for (int x = 0; x < bitmap.width(); ++x, out += 3) {
            const int a = qAlpha(in[x]);
            out[0] = onWhite(qBlue(in[x]), a);
            out[1] = onWhite(qGreen(in[x]), a);
            out[2] = onWhite(qRed(in[x]), a);
        }
    }
    return bitmap;
}

}  // namespace

QImage toQImage(const Bitmap& bitmap) {
    if (bitmap.isEmpty()) return {};
    const bool indexed = bitmap.format() == PixelFormat::Indexed8;
    // The copy shares the pixels; the image hands it back when its last copy goes.
    auto keeper = std::make_unique<Bitmap>(reducedToEightBits(bitmap));
    const Bitmap& pixels = *keeper;
    const QImage::Format format = indexed           ? QImage::Format_Indexed8
                                  : pixels.isGray() ? QImage::Format_Grayscale8
                                                    : QImage::Format_BGR888;
    QImage image(pixels.row(0), pixels.width(), pixels.height(),
                 static_cast<qsizetype>(pixels.stride()), format, releaseBitmap, keeper.get());
    // Until release() the keeper still owns the bitmap, so a failed image leaks nothing;
    // afterwards releaseBitmap deletes it.
    if (image.isNull()) return {};
    keeper.release();
    if (indexed) {
        // All 256 entries exist, so an index past the end of a shorter table shows as black.
        QList<QRgb> table(256, qRgb(0, 0, 0));
        const auto& ours = pixels.colourTable();
        for (qsizetype i = 0; i < static_cast<qsizetype>(ours.size()); ++i) {
            table[i] = qRgb(redOf(ours[i]), greenOf(ours[i]), blueOf(ours[i]));
        }
        image.setColorTable(table);
    }
    return image;
}

Bitmap fromQImage(const QImage& image) {
    if (image.isNull()) return {};
    // Multiplied in 64 bits, since 65536 x 65536 would overflow an int.
    if (std::int64_t{image.width()} * image.height() > kMaxPixelCount) throw ImageTooLarge();
    switch (image.format()) {
        case QImage::Format_Mono:
        case QImage::Format_MonoLSB:
        case QImage::Format_Indexed8:
            return indexedFrom(image);
        default:
            return bgr24From(image);
    }
}

}  // namespace orlenta

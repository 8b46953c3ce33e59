/*
 * Rebuilds the bytes of the file a picture came from. If pixel rows were cut out of the stored
 * bytes, they are put back at offset rows.at from the picture's bitmap, in file order.
 */
#include <algorithm>

#include "codecs/Writers.h"

namespace orlenta {

FileBytes sourceFileBytes(const Picture& picture) {
    const SourceFile& source = picture.source.value();
    FileBytes file;
    if (!source.cutRows) {
        file.append(source.bytes);
        return file;
    }
    const CutRows& rows = *source.cutRows;
    const Bitmap& bitmap = file.keep(picture.bitmap);
    const std::span<const std::uint8_t> bytes = source.bytes;
    file.append(bytes.first(rows.at));
    std::size_t left = rows.length;
    for (int fileRow = 0; fileRow < bitmap.height() && left > 0; ++fileRow) {
        const int y = rows.topDown ? fileRow : bitmap.height() - 1 - fileRow;
        const std::size_t pixels = std::min(bitmap.stride(), left);
        file.append({bitmap.row(y), pixels});
        // The last padding may be cut short: strides of 15 and 16 with a length of 31 give 15 + 1
        // and then 15 + 0.
        const std::size_t padding = std::min(rows.stride - bitmap.stride(), left - pixels);
        file.appendZeros(padding);
        left -= pixels + padding;
    }
    file.append(bytes.subspan(rows.at));
    return file;
}

}  // namespace orlenta

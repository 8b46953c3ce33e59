#pragma once

// The displayed picture: what a reader produced from a file, or a bitmap put
// there by a commit or a change shown in the window.

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "image/Bitmap.h"

namespace orlenta {

enum class FileFormat : std::uint8_t { Bmp, Jpeg, Gif, Png, Tiff, Ico };

// The file a picture was read from, kept so that saving it unchanged under
// any other extension writes the file's own bytes.
struct SourceFile {
    FileFormat format = FileFormat::Bmp;
    std::vector<std::uint8_t> bytes;

    friend bool operator==(const SourceFile&, const SourceFile&) = default;
};

struct Picture {
    // Palette and 8-bit gray pictures are Indexed8 with their colour table;
    // every other picture is Bgr24.
    Bitmap bitmap;
    // Bits per pixel of the picture in its own format, as the file stores it
    // (1, 4, 8, 16, 24, 32; a PNG of 16-bit samples up to 64); 24 for a
    // bitmap of Bgr24 that did not come from a file.
    int bitsPerPixel = 24;
    // Present while the picture is still the one read from a file.
    std::optional<SourceFile> source;

    static Picture fromBitmap(Bitmap bitmap) {
        Picture p;
        p.bitsPerPixel = bitmap.format() == PixelFormat::Indexed8 ? 8 : 24;
        p.bitmap = std::move(bitmap);
        return p;
    }
};

}  // namespace orlenta

#pragma once

// The displayed picture: what a reader produced from a file, or a bitmap put
// there by a commit or a change shown in the window.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "image/Bitmap.h"

namespace orlenta {

enum class FileFormat : std::uint8_t { Bmp, Jpeg, Gif, Png, Tiff, Ico, Pgm, Fits };

// Where the rows of an uncompressed bitmap file stood in it. They are cut
// out of its kept bytes where the picture's bitmap holds them byte for byte
// and their padding is zero, so a large bitmap file is not held twice.
struct CutRows {
    std::size_t at = 0;      // offset of the first row in the file
    std::size_t length = 0;  // bytes the rows took there (the last may lack its padding)
    std::size_t stride = 0;  // bytes of a row in the file, padding included
    bool topDown = false;

    friend bool operator==(const CutRows&, const CutRows&) = default;
};

// The bitmap file a picture was read from, kept so that saving it unchanged
// as a bitmap writes the file's own bytes.
struct SourceFile {
    FileFormat format = FileFormat::Bmp;
    // The file's bytes, without the rows where cutRows is set.
    std::vector<std::uint8_t> bytes;
    std::optional<CutRows> cutRows;

    friend bool operator==(const SourceFile&, const SourceFile&) = default;
};

struct Picture {
    // Palette pictures, and gray ones of up to 8 bits in the formats that
    // had them before frames kept their depth (BMP, JPEG, GIF, PNG, TIFF,
    // ICO; fewer bits spread over 0 .. 255 by the table), are Indexed8 with
    // their colour table. Deeper gray samples, a white level of their own
    // (PNG sBIT, TIFF MaxSampleValue) and every gray picture of PGM and FITS
    // files are Gray8 (white level up to 255) or Gray16. Every other picture
    // is Bgr24.
    Bitmap bitmap;
    // Bits per pixel of the picture in its own format, as the file stores it
    // (1, 4, 8, 16, 24, 32; a PNG of 16-bit samples up to 64); 24 for a
    // bitmap of Bgr24 that did not come from a file.
    int bitsPerPixel = 24;
    // Present while the picture is still the one read from a bitmap file.
    std::optional<SourceFile> source;
    // How the samples were made from values the file holds in another
    // scale (floating point, 32-bit integers), in the user's words for the
    // status line; empty when the samples are the file's own.
    std::string note;

    static Picture fromBitmap(Bitmap bitmap) {
        Picture p;
        p.bitsPerPixel = bitmap.format() == PixelFormat::Indexed8 ? 8 : 24;
        p.bitmap = std::move(bitmap);
        return p;
    }
};

}  // namespace orlenta

#pragma once

// Writing pictures to files. Every writer writes to a temporary file beside
// the target and renames it over the target, so a failed write keeps the old
// file; failures are SaveError.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "codecs/FileBytes.h"
#include "codecs/Picture.h"
#include "image/Errors.h"

namespace orlenta {

class SaveError : public UserError {
  public:
    using UserError::UserError;
    // reason: why the file could not be written, in the user's words, for
    // callers that say it in a text of their own.
    SaveError(const std::string& text, std::string reason)
        : UserError(text), reason_(std::move(reason)) {}

    const std::string& reason() const noexcept { return reason_; }

  private:
    std::string reason_;
};

// A Windows bitmap of 24 bits per pixel (bottom-up, rows padded to 4 bytes).
std::vector<std::uint8_t> encodeBmp24(const Bitmap& bitmap);
FileBytes bmp24FileBytes(const Bitmap& bitmap);

// A Windows bitmap in the bitmap's own pixel format (Indexed8 with its colour
// table); a gray frame, as what a commit gives, in 24 bits (its 8-bit reduction).
std::vector<std::uint8_t> encodeBmp(const Bitmap& bitmap);
FileBytes bmpFileBytes(const Bitmap& bitmap);
// The same, but 8 bits with the 256 grays when every pixel is gray (a gray
// frame, its 8-bit reduction; a Bgr24 bitmap of gray pixels): a third of the
// bytes of 24 bits.
FileBytes compactBmpFileBytes(const Bitmap& bitmap);

// The bytes of the file a picture was read from; its source must be set.
FileBytes sourceFileBytes(const Picture& picture);

// A baseline JPEG with one gray component, quality 90; the gray comes from
// libjpeg's own RGB to gray conversion.
std::vector<std::uint8_t> encodeJpegGray(const Bitmap& bitmap);

// A GIF in the 216-colour web palette (levels 0, 51, 102, 153, 204, 255 per
// channel, nearest colour, no dithering) whose colour map holds only the
// entries some pixel uses, padded to a power of two (at least 2).
std::vector<std::uint8_t> encodeGif216(const Bitmap& bitmap);

// A PNG: RGB of 8 bits each, no alpha, not interlaced, row filter Sub on
// every row; one zlib stream (libdeflate at level 4) over IDAT chunks of
// 64 KiB, and no other chunks.
std::vector<std::uint8_t> encodePng(const Bitmap& bitmap);

// Gray formats at the frame's own depth. A gray frame is written as it is;
// a palette or 24-bit picture of grays only as its Gray8 frame; a colour
// picture as the gray a gray JPEG of it holds (the TIFF writer keeps colour
// as 8-bit RGB instead). Reading the file back gives the same samples and,
// where the format can say it, the same white level W:
//
//   PNG   gray of 8 bits (W < 256) or 16, the samples' bits repeated
//         downwards to the file's depth (left-bit replication) and an sBIT
//         chunk of n bits, n the fewest that hold W, when n is below the
//         depth; the reader shifts them back and takes W = 2^n - 1, so a W
//         not of that form reads back as 2^n - 1 with the same samples.
//         A Gray8 frame of W 255 is not for this writer (encodePng).
//   TIFF  gray of 8 bits (W < 256) or 16, Deflate with the horizontal
//         predictor; a W other than 255 or 65535 goes into MaxSampleValue.
//   PGM   P5 with maxval W (two bytes a sample, most significant first,
//         above 255).
//   FITS  BITPIX 8, or BITPIX 16 with BZERO 32768 (unsigned); the bottom
//         row first, as FITS readers show the first row at the bottom; a W
//         other than 255 or 65535 as the DATAMAX keyword.
std::vector<std::uint8_t> encodePngGray(const Bitmap& frame);
std::vector<std::uint8_t> encodeTiff(const Bitmap& bitmap);
FileBytes pgmFileBytes(const Bitmap& bitmap);
std::vector<std::uint8_t> encodeFits(const Bitmap& bitmap);

// A PNG for a picture wanted at once (the clipboard's): 8-bit gray when every
// pixel is gray, else RGB as above; row filter Sub, libdeflate at level 1, or
// no compression for noise that would shrink by less than a third.
std::vector<std::uint8_t> encodeQuickPng(const Bitmap& bitmap);
// The same into memory of the caller's, asked for once with the file's size;
// a span of at least that size comes back.
using OutputMemory = std::function<std::span<std::uint8_t>(std::size_t size)>;
void encodeQuickPngInto(const Bitmap& bitmap, const OutputMemory& output);

enum class WriteMode {
    // Before an existing file is replaced, the new one is waited for on the
    // disk, so that a crash leaves one of the two whole; a new file, which
    // has nothing to lose, is not waited for.
    KeepOldSafe,
    // Files of our own that nobody needs after a crash: never waited for.
    Scratch,
};

// Writes bytes to file through a temporary file beside it, renamed over it
// at the end: a failed write leaves the old file as it was.
void writeFileAtomically(const std::filesystem::path& file, const FileBytes& bytes,
                         WriteMode mode = WriteMode::KeepOldSafe);
void writeFileAtomically(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes,
                         WriteMode mode = WriteMode::KeepOldSafe);

// Past the file size limit (ulimit -f) the kernel ends the process with
// SIGXFSZ, leaving the temporary file and no message. Ignored, the write
// fails instead (EFBIG), and the save says so as for a full disk. Each
// program calls this once at its start; it holds for the whole process.
void failWritesPastTheSizeLimit();

// A format the program writes. The save dialog offers these types, and the
// saved name's extension chooses the writer; adding a format is one row in
// pictureWriters() and its encoder.
struct PictureWriter {
    // The type as the save dialog names it ("PNG-Bilder").
    std::string_view typeName;
    // In lower case, without the dot; the first is added to a name without one.
    std::vector<std::string_view> extensions;
    // The file's bytes, from the working image and the displayed picture.
    FileBytes (*encode)(const Bitmap& workingImage, const Picture& displayed);
    // The format holds 8 bits a sample: a deeper frame is reduced,
    // round(v * 255 / W).
    bool eightBits = false;
};

// Every writer, in the order the save dialog lists them:
//   .bmp         the displayed picture's own bytes while it is still a bitmap
//                file as read, else the working image with 24 bits per pixel;
//   .jpg .jpeg   the working image as gray JPEG;
//   .gif .png    the working image in that format (PNG: a gray frame of
//                another depth than 8 bits by encodePngGray);
//   .tif .tiff   encodeTiff, .pgm pgmFileBytes, .fits .fit .fts encodeFits.
std::span<const PictureWriter> pictureWriters();

// The writer of the name's extension (from its last dot, in any case); none
// when the program writes no such format.
const PictureWriter* writerFor(const std::filesystem::path& file);

// "In diesem Format kann nicht gespeichert werden: NAME"
std::string cannotSaveFormatText(const std::string& name);

// What a name without a writer gets.
enum class OtherNames : std::uint8_t {
    Refused,   // SaveError with cannotSaveFormatText, nothing written
    AsBitmap,  // the working image as a 24-bit bitmap (the command-line tool's output)
};

struct SaveOutcome {
    // A frame of white level above 255 went into 8 bits a sample (.bmp,
    // .jpg, .gif, or a name without a writer written as a bitmap).
    bool reducedToEightBits = false;
};

// Saves with the writer of the name's extension. Throws SaveError.
SaveOutcome savePicture(const std::filesystem::path& file, const Bitmap& workingImage,
                        const Picture& displayed, OtherNames other = OtherNames::Refused);

// What a status line says of a save that reduced the frame: text followed
// by " (auf 8 Bit reduziert)", or without a text "auf 8 Bit reduziert".
std::string withReductionNote(const std::string& text);

}  // namespace orlenta

/*
 * Encodes a picture in the format its file name asks for and writes it to disk. The table kWriters
 * drives everything: pictureWriters hands it out whole, writerFor searches it by extension, and
 * savePicture calls the encode function of the entry found. Encoders receive both the working
 * image and the displayed picture, but only the bitmap entry looks at the latter. A name without a
 * writer is either refused or saved as a 24-bit bitmap, as the caller chooses.
 */
#include <algorithm>
#include <cctype>
#include <new>
#include <string>

#include "codecs/Writers.h"

namespace orlenta {

namespace {

// From the last dot of the file name on, without the dot; empty without one.
std::string lowerCaseExtension(const std::filesystem::path& file) {
    const std::string name = file.filename().string();
    const auto dot = name.rfind('.');
    std::string extension = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

// A bitmap file still as read keeps its own bytes (its depth, its colour
// table); any other picture is written as a commit writes it.
FileBytes bitmapFile(const Bitmap& workingImage, const Picture& displayed) {
    // On this path workingImage is ignored, so the source may stay with a picture only while its
    // pixels are still those of the file.
    if (displayed.source && displayed.source->format == FileFormat::Bmp) {
        return sourceFileBytes(displayed);
    }
    return bmp24FileBytes(workingImage);
}

// Gray frames of another depth than 8 bits keep it.
FileBytes pngFile(const Bitmap& workingImage, const Picture&) {
    // A Gray16 frame counts as deep whatever its white level; any other gray frame does so only
    // when its white level is not kEightBitWhite.
    const bool deep = workingImage.isGray() && (workingImage.format() == PixelFormat::Gray16 ||
                                                workingImage.whiteLevel() != kEightBitWhite);
    return FileBytes(deep ? encodePngGray(workingImage) : encodePng(workingImage));
}

// The last field marks formats that store 8 bits a sample, from which savePicture works out
// whether depth was lost. Extensions must be in lower case here, since writerFor compares them
// with a lowered name.
const std::vector<PictureWriter> kWriters = {
    {"Bitmaps", {"bmp"}, bitmapFile, true},
    {"JPEG-Bilder",
     {"jpg", "jpeg"},
     [](const Bitmap& workingImage, const Picture&) {
         return FileBytes(encodeJpegGray(workingImage));
     },
     true},
    {"GIF-Bilder",
     {"gif"},
     [](const Bitmap& workingImage, const Picture&) {
         return FileBytes(encodeGif216(workingImage));
     },
     true},
    {"PNG-Bilder", {"png"}, pngFile},
    {"TIFF-Bilder",
     {"tif", "tiff"},
     [](const Bitmap& workingImage, const Picture&) {
         return FileBytes(encodeTiff(workingImage));
     }},
    {"PGM-Bilder",
     {"pgm"},
     [](const Bitmap& workingImage, const Picture&) { return pgmFileBytes(workingImage); }},
    {"FITS-Bilder",
     {"fits", "fit", "fts"},
     [](const Bitmap& workingImage, const Picture&) {
         return FileBytes(encodeFits(workingImage));
     }},
};

}  // namespace

std::span<const PictureWriter> pictureWriters() {
    return kWriters;
}

// The pointer leads into kWriters, which is constant and lives as long as the program, so callers
// neither free nor copy it. A name without an extension gives null.
const PictureWriter* writerFor(const std::filesystem::path& file) {
    const std::string extension = lowerCaseExtension(file);
    for (const PictureWriter& writer : kWriters) {
        if (std::find(writer.extensions.begin(), writer.extensions.end(), extension) !=
            writer.extensions.end()) {
            return &writer;
        }
    }
    return nullptr;
}

std::string cannotSaveFormatText(const std::string& name) {
    return "In diesem Format kann nicht gespeichert werden: " + name;
}

// An empty text becomes "auf 8 Bit reduziert"; "Fertig" becomes "Fertig (auf 8 Bit reduziert)".
std::string withReductionNote(const std::string& text) {
    static const std::string reduced = "auf 8 Bit reduziert";
    return text.empty() ? reduced : text + " (" + reduced + ")";
}

SaveOutcome savePicture(const std::filesystem::path& file, const Bitmap& workingImage,
                        const Picture& displayed, OtherNames other) {
    const PictureWriter* writer = writerFor(file);
    if (writer == nullptr && other == OtherNames::Refused) {
        throw SaveError(cannotSaveFormatText(file.string()));
    }
    try {
        // The encoding is an argument, so it is complete before writeFileAtomically starts; a
        // failing encoder leaves an existing file as it was.
        writeFileAtomically(file, writer != nullptr ? writer->encode(workingImage, displayed)
                                                    : bmp24FileBytes(workingImage));
    } catch (const std::bad_alloc&) {
        throw SaveError("Zu wenig Speicher, um " + file.string() + " zu speichern");
    }
    const bool eightBits = writer == nullptr || writer->eightBits;
    // Only gray frames above the 8-bit white level are reported. The fallback bitmap, written
    // without a writer, counts as an 8-bit format too.
    return {.reducedToEightBits =
                eightBits && workingImage.isGray() && workingImage.whiteLevel() > kEightBitWhite};
}

}  // namespace orlenta

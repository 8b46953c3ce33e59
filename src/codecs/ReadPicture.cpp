/*
 * Turns a file name into a decoded Picture. readPicture asks readerFor for a format by extension
 * and opens the file. A bitmap or PGM file is first offered to a reader that works straight from
 * the open file. When that reader returns nothing, or for any other format, the whole file is read
 * into memory and handed to decodePicture. Running out of memory and oversized images leave
 * readPicture as a LoadError that names the file.
 */
#include <algorithm>
#include <array>
#include <cctype>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "codecs/BmpFileReader.h"
#include "codecs/InputFile.h"
#include "codecs/PgmFileReader.h"
#include "codecs/Readers.h"

namespace orlenta {

namespace {

struct Extension {
    std::string_view name;
    FileFormat format;
};

constexpr std::array<Extension, 12> kReaders = {{
    {"bmp", FileFormat::Bmp},
    {"jpg", FileFormat::Jpeg},
    {"jpeg", FileFormat::Jpeg},
    {"gif", FileFormat::Gif},
    {"png", FileFormat::Png},
    {"tif", FileFormat::Tiff},
    {"tiff", FileFormat::Tiff},
    {"ico", FileFormat::Ico},
    {"pgm", FileFormat::Pgm},
    {"fits", FileFormat::Fits},
    {"fit", FileFormat::Fits},
    {"fts", FileFormat::Fits},
}};

std::string lowerCase(std::string text) {
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char above 127 can be.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

std::optional<FileFormat> readerFor(const std::filesystem::path& file) {
    const std::string name = file.filename().string();
    // Only the last dot counts: "scan.old.PNG" gives "png", and a file named just ".bmp" is taken
    // as a bitmap. A name ending in a dot gives an empty extension, which matches no entry.
    const auto dot = name.rfind('.');
    if (dot == std::string::npos) return std::nullopt;
    const std::string extension = lowerCase(name.substr(dot + 1));
    for (const Extension& reader : kReaders) {
        if (reader.name == extension) return reader.format;
    }
    return std::nullopt;
}

Picture decodePicture(FileFormat format, std::span<const std::uint8_t> data) {
    // There is no default label; a value that matches no case leaves the switch and reaches the
    // throw below it.
    switch (format) {
        case FileFormat::Bmp:
            return decodeBmp(data);
        case FileFormat::Jpeg:
            return decodeJpeg(data);
        case FileFormat::Gif:
            return decodeGif(data);
        case FileFormat::Png:
            return decodePng(data);
        case FileFormat::Tiff:
            return decodeTiff(data);
        case FileFormat::Ico:
            return decodeIco(data);
        case FileFormat::Pgm:
            return decodePgm(data);
        case FileFormat::Fits:
            return decodeFits(data);
    }
    throw LoadError("Unbekanntes Bildformat");
}

Picture readPicture(const std::filesystem::path& file) {
    const std::optional<FileFormat> format = readerFor(file);
    if (!format) throw LoadError("Für diese Dateiendung gibt es keinen Leser: " + file.string());
    try {
        const codec::InputFile in(file);
        if (*format == FileFormat::Bmp) {
            // An empty result is not an error: control goes on to the general path below, which
            // decodes the same file from memory.
            if (std::optional<Picture> picture = codec::readPlainBmpFile(in)) {
                return std::move(*picture);
            }
        }
        // A camera's frame, read into its rows; the file's bytes are not
        // needed again, only a bitmap's are written back.
        if (*format == FileFormat::Pgm) {
            if (std::optional<Picture> picture = codec::readBinaryPgmFile(in)) {
                return std::move(*picture);
            }
        }
        std::vector<std::uint8_t> bytes = in.readAll();
        Picture picture = decodePicture(*format, bytes);
        // Only a bitmap file's own bytes are ever written back (saved
        // unchanged as .bmp); any other file's would be held beside its
        // frame for nothing, a 16-bit one as large as the frame.
        if (*format == FileFormat::Bmp) {
            // The bytes may be moved away only now, because decodePicture read them through a span
            // that does not own them.
            picture.source = SourceFile{*format, std::move(bytes), std::nullopt};
        }
        return picture;
    } catch (const std::bad_alloc&) {
        throw LoadError("Zu wenig Speicher für " + file.string());
    } catch (const ImageTooLarge&) {
        throw LoadError("Das Bild ist zu groß: " + file.string());
    }
}

}  // namespace orlenta

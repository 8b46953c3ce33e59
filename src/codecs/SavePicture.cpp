#include <algorithm>
#include <cctype>
#include <new>
#include <string>

#include "codecs/Writers.h"

namespace orlenta {

namespace {

// From the last dot of the file name on, the dot included.
std::string lowerCaseExtension(const std::filesystem::path& file) {
    const std::string name = file.filename().string();
    const auto dot = name.rfind('.');
    std::string extension = dot == std::string::npos ? std::string() : name.substr(dot);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

FileBytes encodeForExtension(const std::string& extension, const Bitmap& workingImage,
                             const Picture& displayed) {
    if (extension == ".jpg" || extension == ".jpeg") return FileBytes(encodeJpegGray(workingImage));
    if (extension == ".gif") return FileBytes(encodeGif216(workingImage));
    if (extension == ".png") {
        // Gray frames of another depth than 8 bits keep it.
        const bool deep = workingImage.isGray() && (workingImage.format() == PixelFormat::Gray16 ||
                                                    workingImage.whiteLevel() != kEightBitWhite);
        return FileBytes(deep ? encodePngGray(workingImage) : encodePng(workingImage));
    }
    if (extension == ".tif" || extension == ".tiff") return FileBytes(encodeTiff(workingImage));
    if (extension == ".pgm") return pgmFileBytes(workingImage);
    if (extension == ".fits" || extension == ".fit" || extension == ".fts") {
        return FileBytes(encodeFits(workingImage));
    }
    // A picture still as read from its file writes that file's bytes,
    // whatever the extension says.
    if (displayed.source) return sourceFileBytes(displayed);
    return bmpFileBytes(displayed.bitmap);
}

}  // namespace

void savePicture(const std::filesystem::path& file, const Bitmap& workingImage,
                 const Picture& displayed) {
    try {
        writeFileAtomically(file,
                            encodeForExtension(lowerCaseExtension(file), workingImage, displayed));
    } catch (const std::bad_alloc&) {
        throw SaveError("Zu wenig Speicher, um " + file.string() + " zu speichern");
    }
}

}  // namespace orlenta

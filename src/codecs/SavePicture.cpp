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

std::vector<std::uint8_t> encodeForExtension(const std::string& extension,
                                             const Bitmap& workingImage, const Picture& displayed) {
    if (extension == ".jpg" || extension == ".jpeg") return encodeJpegGray(workingImage);
    if (extension == ".gif") return encodeGif216(workingImage);
    if (extension == ".png") return encodePng(workingImage);
    return encodeBmp(displayed.bitmap);
}

}  // namespace

void savePicture(const std::filesystem::path& file, const Bitmap& workingImage,
                 const Picture& displayed) {
    const std::string extension = lowerCaseExtension(file);
    const bool ownFormat =
        extension != ".jpg" && extension != ".jpeg" && extension != ".gif" && extension != ".png";
    try {
        // A picture still as read from its file writes that file's bytes,
        // whatever the extension says.
        if (ownFormat && displayed.source) {
            writeFileAtomically(file, displayed.source->bytes);
        } else {
            writeFileAtomically(file, encodeForExtension(extension, workingImage, displayed));
        }
    } catch (const std::bad_alloc&) {
        throw SaveError("Zu wenig Speicher, um " + file.string() + " zu speichern");
    }
}

}  // namespace orlenta

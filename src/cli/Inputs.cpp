#include "cli/Inputs.h"

#include "codecs/Readers.h"
#include "commands/RunOperation.h"
#include "image/GrayFrames.h"

namespace orlenta::cli {

Picture loadInput(const std::filesystem::path& file, Depth depth) {
    Picture picture;
    try {
        picture = readPicture(file);
    } catch (const std::exception&) {
        throw UserError(commands::cannotLoadText(file.string()));
    }
    const Bitmap& frame = picture.bitmap;
    if (depth.eightBits && frame.isGray() &&
        (frame.format() == PixelFormat::Gray16 || frame.whiteLevel() != kEightBitWhite)) {
        // No longer the file's picture: saved, it is written anew.
        picture = Picture::fromBitmap(reducedToEightBits(std::move(picture.bitmap)));
        picture.bitsPerPixel = 8;
    }
    return picture;
}

}  // namespace orlenta::cli

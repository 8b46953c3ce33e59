/*
 * Loads pictures for the tool and applies --tiefe 8 on the way, so callers receive gray frames
 * already reduced; colour pictures pass through unchanged.
 */
#include "cli/Inputs.h"

#include <utility>

#include "codecs/Readers.h"
#include "commands/RunOperation.h"
#include "image/GrayFrames.h"

namespace orlenta::cli {

Picture atDepth(Picture picture, Depth depth) {
    const Bitmap& frame = picture.bitmap;
    // Gray8 alone is not enough to skip the reduction: a Gray8 frame with another white level
    // still has to be rescaled.
    if (!depth.eightBits || !frame.isGray() ||
        (frame.format() == PixelFormat::Gray8 && frame.whiteLevel() == kEightBitWhite)) {
        return picture;
    }
    // No longer the file's picture: saved, it is written anew.
    Picture reduced = Picture::fromBitmap(reducedToEightBits(std::move(picture.bitmap)));
    reduced.bitsPerPixel = 8;
    return reduced;
}

Picture loadInput(const std::filesystem::path& file, Depth depth) {
    Picture picture;
    try {
        picture = readPicture(file);
    } catch (const std::exception&) {
        // Any std::exception from reading ends up here, std::bad_alloc included; errors from
        // atDepth keep their type.
        throw UserError(commands::cannotLoadText(file.string()));
    }
    return atDepth(std::move(picture), depth);
}

}  // namespace orlenta::cli

/*
 * Smart pointer types that tie giflib decoders, encoders and colour maps to the functions that
 * close or free them. The closers drop the error code; code that needs it releases the handle and
 * closes it itself, as the GIF writer does.
 */
#pragma once

// giflib handles owned by our code, closed on every path.

#include <memory>

#include <gif_lib.h>

namespace orlenta::codec {

struct GifDecoderCloser {
    void operator()(GifFileType* gif) const noexcept {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};
using GifDecoder = std::unique_ptr<GifFileType, GifDecoderCloser>;

struct GifEncoderCloser {
    void operator()(GifFileType* gif) const noexcept {
        int error = 0;
        EGifCloseFile(gif, &error);
    }
};
using GifEncoder = std::unique_ptr<GifFileType, GifEncoderCloser>;

struct ColourMapFree {
    void operator()(ColorMapObject* map) const noexcept { GifFreeMapObject(map); }
};
using GifColourMap = std::unique_ptr<ColorMapObject, ColourMapFree>;

}  // namespace orlenta::codec

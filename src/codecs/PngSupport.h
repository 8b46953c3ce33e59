#pragma once

// libpng reports errors by longjmp. As with JPEG: the function that calls the
// library sets the jump, owns nothing with a destructor and returns false.

#include <png.h>

namespace orlenta::codec {

struct PngErrors {
    char message[256];
};

// Handlers for png_create_*_struct with a PngErrors as error pointer: errors
// are recorded and jump back, warnings are dropped.
void recordPngError(png_structp png, png_const_charp message);
void ignorePngWarning(png_structp png, png_const_charp message);

}  // namespace orlenta::codec

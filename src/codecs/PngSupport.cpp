/*
 * Error callbacks for libpng: the message is cut to fit PngErrors, then control jumps back to the
 * active setjmp.
 */
#include "codecs/PngSupport.h"

#include <cstdio>

namespace orlenta::codec {

void recordPngError(png_structp png, png_const_charp message) {
    auto* errors = static_cast<PngErrors*>(png_get_error_ptr(png));
    std::snprintf(errors->message, sizeof errors->message, "%s", message ? message : "");
    png_longjmp(png, 1);
}

void ignorePngWarning(png_structp, png_const_charp) {}

}  // namespace orlenta::codec

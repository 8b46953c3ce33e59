/*
 * Encodes a bitmap in memory as an 8-bit RGB PNG through libpng. encodePngWithLibpng brings the
 * pixels to 8-bit BGR, creates the libpng structures and passes them to compressRgb, whose output
 * reaches the vector piece by piece through writeToVector. An error inside libpng jumps back to
 * the setjmp in compressRgb, which returns false, and the caller turns that into a SaveError.
 */
#include "OldPngWriter.h"

#include <string>

#include "codecs/CodecSupport.h"
#include "codecs/PngSupport.h"
#include "codecs/Writers.h"

namespace orlenta::bench {

namespace {

using codec::PngErrors;

constexpr int kCompressionLevel = 7;

void writeToVector(png_structp png, png_bytep bytes, png_size_t count) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    if (!codec::appendBytes(*out, bytes, count)) png_error(png, "kein Speicher");
}

void flushNothing(png_structp) {}

// Frees both structures on return and on throw. It copies the pointers, so it must be made after
// both create calls; a copy of the guard would free them twice.
class WriteGuard {
  public:
    WriteGuard(png_structp png, png_infop info) : png_(png), info_(info) {}
    ~WriteGuard() { png_destroy_write_struct(&png_, &info_); }
    WriteGuard(const WriteGuard&) = delete;
    WriteGuard& operator=(const WriteGuard&) = delete;

  private:
    png_structp png_;
    png_infop info_;
};

bool compressRgb(png_structp png, png_infop info, std::vector<std::uint8_t>& out,
                 const Bitmap& bgr) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_write_fn(png, &out, writeToVector, flushNothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(bgr.width()),
                 static_cast<png_uint_32>(bgr.height()), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_set_compression_level(png, kCompressionLevel);
    png_write_info(png, info);
    // The rows hold blue first while PNG wants red first; without this the two would be exchanged.
    png_set_bgr(png);
    for (int y = 0; y < bgr.height(); ++y) {
        png_write_row(png, bgr.row(y));
    }
    png_write_end(png, nullptr);
    return true;
}

}  // namespace

std::vector<std::uint8_t> encodePngWithLibpng(const Bitmap& bitmap) {
    // Has to outlive bgr, which refers to the bitmap it provides.
    const codec::EightBitPixels pixels(bitmap);
    const Bitmap& bgr = pixels.bitmap();

    PngErrors errors{};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &errors, codec::recordPngError,
                                              codec::ignorePngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Stands before the null check so that png is also freed when only info could not be created.
    const WriteGuard guard(png, info);
    if (info == nullptr) throw SaveError("Das PNG-Bild kann nicht erzeugt werden: kein Speicher");

    std::vector<std::uint8_t> out;
    if (!compressRgb(png, info, out, bgr)) {
        throw SaveError(std::string("Das PNG-Bild kann nicht erzeugt werden: ") + errors.message);
    }
    return out;
}

}  // namespace orlenta::bench

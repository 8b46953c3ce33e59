/*
 * Decodes a PNG held in memory into a Picture. decodePng creates the libpng structs, reads the
 * header, checks the size and then takes one of two paths: gray of 16 bits, or with fewer
 * significant bits than its depth, keeps its own depth, while the rest becomes Indexed8 or Bgr24.
 * Transforms are set between header and pixels, because they decide the row size, which must match
 * the bitmap's before any row is read. The helpers that return bool each set libpng's jump; on
 * false the caller throws a LoadError with the message held in PngErrors.
 */
#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "codecs/CodecSupport.h"
#include "codecs/PngSupport.h"
#include "codecs/Readers.h"

namespace orlenta {

namespace {

using codec::PngErrors;

struct MemorySource {
    std::span<const std::uint8_t> data;
    std::size_t position = 0;
};

void readFromMemory(png_structp png, png_bytep out, png_size_t wanted) {
    auto* source = static_cast<MemorySource*>(png_get_io_ptr(png));
    // position never exceeds the size, so this subtraction can't wrap, whereas position + wanted
    // could. png_error doesn't return: it jumps back into the bool helper that is running, and the
    // copy below is not reached.
    if (wanted > source->data.size() - source->position) png_error(png, "Daten enden zu früh");
    std::memcpy(out, source->data.data() + source->position, wanted);
    source->position += wanted;
}

// Frees both libpng structs on every way out of decodePng, thrown errors included. It may hold
// null pointers, which png_destroy_read_struct accepts.
class ReadGuard {
  public:
    ReadGuard(png_structp png, png_infop info) : png_(png), info_(info) {}
    ~ReadGuard() { png_destroy_read_struct(&png_, &info_, nullptr); }
    ReadGuard(const ReadGuard&) = delete;
    ReadGuard& operator=(const ReadGuard&) = delete;

  private:
    png_structp png_;
    png_infop info_;
};

struct Header {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bitDepth = 0;
    int colourType = 0;
    int channels = 0;
};

bool readHeader(png_structp png, png_infop info, MemorySource& source, Header& header) {
    // A jump target is valid only until the function that set it returns, so each helper sets its
    // own. source and header belong to the caller, as a jump must not skip destructors here.
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_read_fn(png, &source, readFromMemory);
    png_read_info(png, info);
    png_get_IHDR(png, info, &header.width, &header.height, &header.bitDepth, &header.colourType,
                 nullptr, nullptr, nullptr);
    header.channels = png_get_channels(png, info);
    return true;
}

// Palette pictures keep their indices; everything else (but the deep gray
// pictures below) becomes 8-bit gray or BGR without alpha. Returns the bytes of one row as they
// will arrive.
bool setTransforms(png_structp png, png_infop info, const Header& header, png_size_t& rowBytes) {
    if (setjmp(png_jmpbuf(png))) return false;
    if (header.colourType == PNG_COLOR_TYPE_PALETTE) {
        // Spreads indices of 1, 2 or 4 bits to one per byte without scaling their values.
        png_set_packing(png);
    } else {
        if (header.bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
        png_set_scale_16(png);
        png_set_strip_alpha(png);
        png_set_bgr(png);
    }
    // Makes png_read_image run all passes of an interlaced file. It has to precede
    // png_read_update_info, after which png_get_rowbytes counts the transforms in.
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    rowBytes = png_get_rowbytes(png, info);
    return true;
}

// Gray at its own depth: 16-bit samples in the machine's order, alpha dropped.
bool setDeepGrayTransforms(png_structp png, png_infop info, const Header& header,
                           png_size_t& rowBytes) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_strip_alpha(png);
    // PNG stores 16-bit samples with the high byte first.
    if (header.bitDepth == 16 && std::endian::native == std::endian::little) png_set_swap(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    rowBytes = png_get_rowbytes(png, info);
    return true;
}

// Needs a pointer for every row of the picture, as interlaced passes return to the same rows. An
// error in the chunks after the pixels fails the read too.
bool readImage(png_structp png, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    return true;
}

std::vector<Colour> readPalette(png_structp png, png_infop info) {
    png_colorp palette = nullptr;
    int count = 0;
    if (png_get_PLTE(png, info, &palette, &count) == 0) throw LoadError("PNG: Palette fehlt");
    std::vector<Colour> table;
    for (int i = 0; i < count && i < 256; ++i) {
        table.push_back(rgbColour(palette[i].red, palette[i].green, palette[i].blue));
    }
    return table;
}

[[noreturn]] void fail(const PngErrors& errors) {
    throw LoadError(std::string("PNG: ") + errors.message);
}

// The significant bits of a gray picture of 8 or 16 bits: the sBIT chunk's
// count where it is smaller than the depth, else the depth.
int significantGrayBits(png_structp png, png_infop info, const Header& header) {
    const bool gray =
        header.colourType == PNG_COLOR_TYPE_GRAY || header.colourType == PNG_COLOR_TYPE_GRAY_ALPHA;
    if (!gray || header.bitDepth < 8) return header.bitDepth;
    png_color_8p bits = nullptr;
    if (png_get_sBIT(png, info, &bits) == 0 || bits == nullptr) return header.bitDepth;
    const int n = bits->gray;
    // At depth 16 a count of 12 gives 12, while 0, 16 or 20 gives 16, so the shift derived from it
    // is never negative.
    return n >= 1 && n < header.bitDepth ? n : header.bitDepth;
}

std::vector<png_bytep> rowsOf(Bitmap& bitmap) {
    std::vector<png_bytep> rows(static_cast<std::size_t>(bitmap.height()));
    for (int y = 0; y < bitmap.height(); ++y)
        rows[static_cast<std::size_t>(y)] = bitmap.row(y);
    return rows;
}

// A gray PNG of 16 bits, or of 8 bits with fewer significant ones, as a
// frame of its own depth: the samples shifted down to the significant bits
// (undoing the left-bit replication a writer did), white level 2^bits - 1.
Picture readDeepGray(png_structp png, png_infop info, const PngErrors& errors, const Header& header,
                     int bits) {
    png_size_t rowBytes = 0;
    if (!setDeepGrayTransforms(png, info, header, rowBytes)) fail(errors);
    const bool sixteen = header.bitDepth == 16;
    // libpng writes rowBytes into each row, so a mismatch must stop here, before it gets the
    // bitmap's row pointers. A width of 100 at 16 bits needs 200.
    if (rowBytes != std::size_t{header.width} * (sixteen ? 2 : 1)) {
        throw LoadError("PNG: unerwartetes Zeilenformat");
    }
    Picture picture;
    // Describes the file, not the bitmap: 16-bit gray with alpha gives 32, though its alpha is
    // dropped.
    picture.bitsPerPixel = header.bitDepth * header.channels;
    picture.bitmap = Bitmap(static_cast<int>(header.width), static_cast<int>(header.height),
                            sixteen ? PixelFormat::Gray16 : PixelFormat::Gray8);
    std::vector<png_bytep> rows = rowsOf(picture.bitmap);
    if (!readImage(png, rows.data())) fail(errors);
    // With depth 16 and 12 significant bits the shift is 4: 0xABCA becomes 0xABC, and the white
    // level is 4095.
    const int shift = header.bitDepth - bits;
    if (shift > 0) {
        for (int y = 0; y < picture.bitmap.height(); ++y) {
            if (sixteen) {
                std::uint16_t* row = picture.bitmap.samples<std::uint16_t>(y);
                for (int x = 0; x < picture.bitmap.width(); ++x)
                    row[x] = static_cast<std::uint16_t>(row[x] >> shift);
            } else {
                std::uint8_t* row = picture.bitmap.samples<std::uint8_t>(y);
                for (int x = 0; x < picture.bitmap.width(); ++x)
                    row[x] = static_cast<std::uint8_t>(row[x] >> shift);
            }
        }
    }
    picture.bitmap.setWhiteLevel((1 << bits) - 1);
    return picture;
}

}  // namespace

Picture decodePng(std::span<const std::uint8_t> data) {
    PngErrors errors{};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &errors, codec::recordPngError,
                                             codec::ignorePngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Built before the null check, so that png is freed when only info could not be allocated.
    const ReadGuard guard(png, info);
    if (info == nullptr) throw LoadError("PNG: kein Speicher");
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
    png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
    png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
#endif

    MemorySource source{data};
    Header header;
    if (!readHeader(png, info, source, header)) fail(errors);
    // Has to come before the sizes are narrowed to int and the bitmap is made.
    codec::checkPictureSize(header.width, header.height);
    const int grayBits = significantGrayBits(png, info, header);
    const bool gray = (header.colourType & PNG_COLOR_MASK_COLOR) == 0;
    if (gray && (header.bitDepth == 16 || grayBits < header.bitDepth)) {
        return readDeepGray(png, info, errors, header, grayBits);
    }
    const bool palette = header.colourType == PNG_COLOR_TYPE_PALETTE;
    // The palette type has the colour bit set as well, so it must be excluded here; the same bit
    // keeps it off the gray path above.
    const bool colour = (header.colourType & PNG_COLOR_MASK_COLOR) != 0 && !palette;
    png_size_t rowBytes = 0;
    if (!setTransforms(png, info, header, rowBytes)) fail(errors);
    const std::size_t expected = std::size_t{header.width} * (colour ? 3 : 1);
    if (rowBytes != expected) throw LoadError("PNG: unerwartetes Zeilenformat");

    // Gray pixels are stored as indices too, with this table giving their colours.
    std::vector<Colour> table = palette ? readPalette(png, info) : codec::grayColourTable();

    Picture picture;
    picture.bitsPerPixel = header.bitDepth * header.channels;
    picture.bitmap = Bitmap(static_cast<int>(header.width), static_cast<int>(header.height),
                            colour ? PixelFormat::Bgr24 : PixelFormat::Indexed8);
    std::vector<png_bytep> rows = rowsOf(picture.bitmap);
    if (!readImage(png, rows.data())) fail(errors);
    if (!colour) picture.bitmap.setColourTable(std::move(table));
    return picture;
}

}  // namespace orlenta

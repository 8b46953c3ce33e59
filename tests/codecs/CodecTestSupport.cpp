/*
 * Turns layout structs and raw samples into complete image files held in memory, so that a test
 * can hand them to a decoder. Bitmap and icon files and the bare TIFF header are put together byte
 * by byte through two little-endian helpers, while PNG, JPEG, GIF and TIFF data goes through
 * libpng, libjpeg, giflib and libtiff. PNG, JPEG and GIF output lands in a byte vector, but TIFF
 * output takes a detour through a scratch file in a TempDir and is read back after closing. Two
 * further functions patch the size fields of a finished PNG or JPEG and leave its compressed data
 * alone.
 */
#include "codecs/CodecTestSupport.h"

#include <stdlib.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>
#include <zlib.h>

namespace orlenta::test {

namespace fs = std::filesystem;

std::vector<Colour> coloursOf(const Bitmap& bitmap) {
    std::vector<Colour> colours;
    for (int y = 0; y < bitmap.height(); ++y) {
        for (int x = 0; x < bitmap.width(); ++x) {
            colours.push_back(bitmap.pixel(x, y));
        }
    }
    return colours;
}

TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "orlenta-codecs-XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX in place, which is why pattern is a writable string and
    // path_ is taken from it only afterwards. If the constructor throws, no destructor runs, and
    // there is no folder to remove.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    // The overload with an error code reports a failed removal through its argument; the other one
    // would throw filesystem_error out of a destructor and end the program.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

// Opening truncates, so a second write under the same name replaces the first file. The stream
// closes when the function returns, before the caller can open the path. A failed open is noticed
// too, because it leaves the stream in the failed state that is tested after the write.
fs::path TempDir::write(const std::string& name, const Bytes& bytes) const {
    const fs::path file = path_ / name;
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + file.string());
    return file;
}

// Reads byte for byte with no newline translation. A file that cannot be opened gives an empty
// vector and no exception.
Bytes readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

namespace {

// Low byte first and only the low 16 bits: 0x1234 becomes 34 12, and anything above bit 15 is
// dropped.
void put16(Bytes& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

// The low half goes first, so 0x12345678 becomes 78 56 34 12.
void put32(Bytes& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// With a 40-byte header the bit field masks stand behind the header and are not counted in its
// size. Larger headers have room for them inside, so they don't count as following.
bool masksFollowHeader(const DibLayout& layout) {
    return layout.headerSize == 40 && layout.compression == 3;
}

// The 12-byte core header goes with blue, green, red triples; the other headers add a fourth byte,
// written as zero.
std::size_t paletteEntrySize(const DibLayout& layout) {
    return layout.headerSize == 12 ? 3 : 4;
}

}  // namespace

// Appends header, masks, palette and pixels in that order. The fields are not checked against each
// other, so a layout may describe a DIB whose size, colour count and pixel data disagree. The
// pixels must come last, because bmpFile and iconDib rely on it.
Bytes dibBytes(const DibLayout& layout) {
    Bytes out;
    put32(out, static_cast<std::uint32_t>(layout.headerSize));
    if (layout.headerSize == 12) {
        // The core header has 16-bit sizes, so only the low 16 bits of width and height survive.
        put16(out, static_cast<std::uint32_t>(layout.width));
        put16(out, static_cast<std::uint32_t>(layout.height));
        put16(out, 1);
        put16(out, static_cast<std::uint32_t>(layout.bitCount));
    } else {
        put32(out, static_cast<std::uint32_t>(layout.width));
        // The cast keeps a negative height in two's complement: -2 is stored as 0xFFFFFFFE, which
        // a reader takes as two rows from the top down.
        put32(out, static_cast<std::uint32_t>(layout.height));
        put16(out, 1);
        put16(out, static_cast<std::uint32_t>(layout.bitCount));
        put32(out, layout.compression);
        put32(out, static_cast<std::uint32_t>(layout.pixels.size()));
        // Horizontal and vertical resolution in pixels per metre; 2835 times 0.0254 gives about 72
        // per inch.
        put32(out, 2835);
        put32(out, 2835);
        // A count of 0 or more goes out as given, even where it differs from the palette written
        // below; only a negative one is replaced by the palette's size.
        put32(out, static_cast<std::uint32_t>(layout.coloursUsed >= 0
                                                  ? layout.coloursUsed
                                                  : static_cast<int>(layout.palette.size())));
        put32(out, 0);
        // At this point exactly 40 bytes are written. Masks put here lie at offset 40, which is
        // inside a larger header whatever its compression, or directly behind a 40-byte one.
        if (layout.headerSize > 40 || masksFollowHeader(layout)) {
            for (const std::uint32_t mask : layout.masks) {
                put32(out, mask);
            }
        }
        if (layout.headerSize > 40) {
            put32(out, 0);  // alpha mask
            // Masks and alpha mask bring the header to 56 bytes, and the rest is filled with
            // zeros: 52 more for a size of 108, 68 for 124. The resize counts from the start of
            // out, so nothing may be appended before the header.
            out.resize(static_cast<std::size_t>(layout.headerSize), 0);
        }
    }
    for (const Colour c : layout.palette) {
        out.push_back(blueOf(c));
        out.push_back(greenOf(c));
        out.push_back(redOf(c));
        if (paletteEntrySize(layout) == 4) out.push_back(0);
    }
    out.insert(out.end(), layout.pixels.begin(), layout.pixels.end());
    return out;
}

Bytes bmpFile(const DibLayout& layout) {
    const Bytes dib = dibBytes(layout);
    // Everything in front of the pixels is counted, so masks and palette move the offset by
    // themselves. A 40-byte header with two palette entries gives 14 + 40 + 8 = 62.
    const std::size_t pixelOffset = 14 + dib.size() - layout.pixels.size();
    Bytes out = {'B', 'M'};
    put32(out, static_cast<std::uint32_t>(14 + dib.size()));
    put32(out, 0);
    put32(out, static_cast<std::uint32_t>(pixelOffset));
    out.insert(out.end(), dib.begin(), dib.end());
    return out;
}

// Takes the layout by value, so doubling the height does not reach the caller's copy.
Bytes iconDib(DibLayout layout) {
    // The mask has one bit a pixel and rows padded to 4 bytes: a width of 32 needs 4 bytes, a
    // width of 33 needs 8.
    const int maskStride = (layout.width + 31) / 32 * 4;
    layout.height *= 2;
    Bytes out = dibBytes(layout);
    // The height is already doubled here, hence the division by 2. For 16 x 16 pixels that is 4 *
    // 32 / 2 = 64 bytes; zero bits leave the picture's pixels visible.
    out.resize(out.size() + static_cast<std::size_t>(maskStride * layout.height / 2), 0);
    return out;
}

// Writes the whole directory first and the image data after it, both in the order of images, so
// the running offset matches where each image ends up. With two images, the first of 100 bytes,
// the offsets are 6 + 32 = 38 and 138.
Bytes icoFile(const std::vector<IconImage>& images) {
    Bytes out;
    put16(out, 0);
    put16(out, 1);
    put16(out, static_cast<std::uint32_t>(images.size()));
    std::size_t offset = 6 + 16 * images.size();
    for (const IconImage& image : images) {
        // The size fields are single bytes. A width or height of 256 wraps to 0, which is how an
        // icon directory spells 256.
        out.push_back(static_cast<std::uint8_t>(image.width));
        out.push_back(static_cast<std::uint8_t>(image.height));
        out.push_back(0);
        out.push_back(0);
        put16(out, 1);
        put16(out, static_cast<std::uint32_t>(image.bitCount));
        put32(out, static_cast<std::uint32_t>(image.bytes.size()));
        put32(out, static_cast<std::uint32_t>(offset));
        offset += image.bytes.size();
    }
    for (const IconImage& image : images) {
        out.insert(out.end(), image.bytes.begin(), image.bytes.end());
    }
    return out;
}

namespace {

// Samples per pixel. Gray and palette pictures have one each and take the default branch.
int channelsOf(int colourType) {
    switch (colourType) {
        case PNG_COLOR_TYPE_RGB:
            return 3;
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            return 2;
        case PNG_COLOR_TYPE_RGB_ALPHA:
            return 4;
        default:
            return 1;
    }
}

// Packs one row the way PNG stores it: 16-bit samples with the high byte first, smaller ones from
// the most significant bit down. At depth 2 the samples 1, 2, 3 shift by 6, 4 and 2 and give 0x6C.
// Each sample must fit its depth, since surplus bits would be merged into its neighbours, and the
// depth must divide 8 so that no sample crosses a byte.
Bytes packRow(const int* samples, int count, int depth) {
    Bytes row;
    if (depth == 16) {
        for (int i = 0; i < count; ++i) {
            row.push_back(static_cast<std::uint8_t>(samples[i] >> 8));
            row.push_back(static_cast<std::uint8_t>(samples[i]));
        }
        return row;
    }
    row.assign(static_cast<std::size_t>((count * depth + 7) / 8), 0);
    for (int i = 0; i < count; ++i) {
        const int bit = i * depth;
        row[bit / 8] |= static_cast<std::uint8_t>(samples[i] << (8 - depth - bit % 8));
    }
    return row;
}

// libpng hands over the file piece by piece; the pointer fetched here is the vector that writePng
// registered.
void appendPng(png_structp png, png_bytep data, png_size_t size) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + size);
}

// Returns false when libpng reports an error. The output and row vectors belong to pngBytes, so
// they are still valid after the jump back and are destroyed there; freeing png and info is also
// left to pngBytes.
bool writePng(png_structp png, png_infop info, const PngLayout& layout, Bytes& out,
              std::vector<Bytes>& rows, std::vector<png_bytep>& rowPointers) {
    // The first call returns 0. A libpng error later jumps back here with a nonzero result, so
    // this has to come before the other calls that can fail.
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_write_fn(png, &out, appendPng, nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(layout.width),
                 static_cast<png_uint_32>(layout.height), layout.bitDepth, layout.colourType,
                 layout.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!layout.palette.empty()) {
        std::vector<png_color> palette;
        for (const Colour c : layout.palette) {
            palette.push_back({redOf(c), greenOf(c), blueOf(c)});
        }
        png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    }
    if (layout.significantGrayBits > 0) {
        png_color_8 bits{};
        bits.gray = static_cast<png_byte>(layout.significantGrayBits);
        // Gray with alpha needs a valid count for the alpha channel as well, and 0 would not be
        // one. For gray alone libpng leaves the field out.
        bits.alpha = static_cast<png_byte>(layout.bitDepth);
        png_set_sBIT(png, info, &bits);
    }
    if (layout.filters >= 0) png_set_filter(png, PNG_FILTER_TYPE_BASE, layout.filters);
    if (layout.compressionLevel >= 0) png_set_compression_level(png, layout.compressionLevel);
    const int perRow = layout.width * channelsOf(layout.colourType);
    for (int y = 0; y < layout.height; ++y) {
        rows.push_back(packRow(layout.samples.data() + y * perRow, perRow, layout.bitDepth));
    }
    for (Bytes& row : rows) {
        rowPointers.push_back(row.data());
    }
    // Only the pointer array is stored here. The rows are read in png_write_png, so rows and
    // rowPointers must stay unchanged until that returns.
    png_set_rows(png, info, rowPointers.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    return true;
}

}  // namespace

Bytes pngBytes(const PngLayout& layout) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    Bytes out;
    std::vector<Bytes> rows;
    std::vector<png_bytep> rowPointers;
    const bool written = writePng(png, info, layout, out, rows, rowPointers);
    // Comes before the check, so both structures are freed on failure too; partial output is then
    // dropped with the exception.
    png_destroy_write_struct(&png, &info);
    if (!written) throw std::runtime_error("test PNG not written");
    return out;
}

namespace {

// Gray only: the means first, then one coefficient at a time, 11 bits of it
// scan by scan; 694 scans at most.
std::vector<jpeg_scan_info> manyScans(int count) {
    std::vector<jpeg_scan_info> scans;
    // Zeroed, the scan means component 0, coefficient 0, all bits at once, which makes it the scan
    // of the means.
    jpeg_scan_info scan{};
    scan.comps_in_scan = 1;
    scans.push_back(scan);
    for (int k = 1; k <= 63; ++k) {
        for (int bit = 10; bit >= 0; --bit) {
            // Tested before each push, so a count of 1 returns the means alone. With all 1 + 63 *
            // 11 = 694 scans the loop ends first, and the check below lets exactly that count
            // through.
            if (std::ssize(scans) == count) return scans;
            scan.Ss = scan.Se = k;
            // A refinement must continue where the last scan of its coefficient stopped, so Ah is
            // Al + 1. The first pass has Ah 0 and Al 10, the next Ah 10 and Al 9.
            scan.Ah = bit == 10 ? 0 : bit + 1;
            scan.Al = bit;
            scans.push_back(scan);
        }
    }
    if (std::ssize(scans) != count) throw std::runtime_error("too many scans for a test JPEG");
    return scans;
}

Bytes encodeJpeg(int width, int height, int components, const Bytes& samples, int quality,
                 bool progressive, int scans) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr errors{};
    // Must be set before jpeg_create_compress, which may already report errors. The default
    // handler prints its message and exits, so no call below returns a status to check.
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = components;
    cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
    // Chooses the file's colour space from in_color_space, so that must be set first. It also
    // resets quality and scan settings, so those follow.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    if (progressive) jpeg_simple_progression(&cinfo);
    const std::vector<jpeg_scan_info> script =
        scans > 0 ? manyScans(scans) : std::vector<jpeg_scan_info>();
    if (!script.empty()) {
        // Replaces the script set by jpeg_simple_progression. libjpeg keeps only the pointer, so
        // script has to live until the compression is finished.
        cinfo.scan_info = script.data();
        cinfo.num_scans = static_cast<int>(script.size());
    }
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // libjpeg wants a non-const row but only reads it. The size_t operand comes first so that
        // the product is computed in that type.
        JSAMPROW row = const_cast<std::uint8_t*>(samples.data()) +
                       std::size_t{cinfo.next_scanline} * width * components;
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    // jpeg_mem_dest allocated the buffer and leaves it to the caller; destroying cinfo does not
    // free it, so it is copied here and freed below.
    Bytes out(buffer, buffer + size);
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return out;
}

}  // namespace

Bytes jpegBytes(int width, int height, int components, const Bytes& samples, int quality) {
    return encodeJpeg(width, height, components, samples, quality, false, 0);
}

Bytes progressiveJpegBytes(int width, int height, int components, const Bytes& samples, int scans) {
    return encodeJpeg(width, height, components, samples, 90, true, scans);
}

namespace {

// giflib compares the returned count with the size it asked for and treats a smaller one as a
// write error.
int appendGif(GifFileType* gif, const GifByteType* data, int size) {
    auto* out = static_cast<Bytes*>(gif->UserData);
    out->insert(out->end(), data, data + size);
    return size;
}

// Null stands for no colour map. giflib accepts only a power of two as the number of entries and
// also returns null for others, so the lists need 2, 4, 8 and so on. The caller frees the map.
ColorMapObject* makeMap(const std::vector<Colour>& colours) {
    if (colours.empty()) return nullptr;
    std::vector<GifColorType> entries;
    for (const Colour c : colours) {
        entries.push_back({redOf(c), greenOf(c), blueOf(c)});
    }
    return GifMakeMapObject(static_cast<int>(entries.size()), entries.data());
}

}  // namespace

Bytes gifBytes(const GifLayout& layout) {
    Bytes out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, appendGif, &error);
    ColorMapObject* global = makeMap(layout.globalMap);
    ColorMapObject* local = makeMap(layout.localMap);
    const int depth = global ? global->BitsPerPixel : 8;
    bool ok = EGifPutScreenDesc(gif, layout.screenWidth, layout.screenHeight, depth,
                                layout.background, global) == GIF_OK &&
              EGifPutImageDesc(gif, layout.left, layout.top, layout.width, layout.height,
                               layout.interlaced, local) == GIF_OK;
    // Interlaced frames store their rows pass by pass.
    std::vector<int> order;
    // First row and step of each pass. With five rows the order becomes 0, 4, 2, 1, 3.
    const int starts[] = {0, 4, 2, 1};
    const int steps[] = {8, 8, 4, 2};
    for (int pass = 0; pass < (layout.interlaced ? 4 : 1); ++pass) {
        for (int y = layout.interlaced ? starts[pass] : 0; y < layout.height;
             y += layout.interlaced ? steps[pass] : 1) {
            order.push_back(y);
        }
    }
    for (const int y : order) {
        Bytes row(layout.indices.begin() + y * layout.width,
                  layout.indices.begin() + (y + 1) * layout.width);
        // After the first failure no further line is written. The row is a copy because giflib
        // takes a non-const pointer.
        ok = ok && EGifPutLine(gif, row.data(), layout.width) == GIF_OK;
    }
    // The close stands on the left so that it runs even when ok is already false; it also frees
    // gif.
    ok = EGifCloseFile(gif, &error) == GIF_OK && ok;
    // giflib made its own copies of both maps, so these are still ours to free; null is accepted.
    GifFreeMapObject(global);
    GifFreeMapObject(local);
    if (!ok) throw std::runtime_error("test GIF not written");
    return out;
}

// Each call overwrites the same scratch file, so calls sharing a folder must follow one another.
// Fields are set before any pixel data, and bit depth and sample count before the colour map and
// the extra sample, whose lengths libtiff checks or derives from them.
Bytes tiffBytes(const TiffLayout& layout, const TempDir& scratch) {
    const fs::path file = scratch.path() / "scratch.tif";
    TIFF* tif = TIFFOpen(file.c_str(), "w");
    if (tif == nullptr) throw std::runtime_error("test TIFF not opened");
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(layout.width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(layout.height));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, static_cast<std::uint16_t>(layout.bitsPerSample));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, static_cast<std::uint16_t>(layout.samplesPerPixel));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, static_cast<std::uint16_t>(layout.photometric));
    TIFFSetField(tif, TIFFTAG_ORIENTATION, static_cast<std::uint16_t>(layout.orientation));
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG,
                 layout.separatePlanes ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, static_cast<std::uint16_t>(layout.compression));
    TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, static_cast<std::uint16_t>(layout.sampleFormat));
    // Without this the default subsampling of 2 x 2 would apply, and the rows would no longer hold
    // three samples for each pixel.
    if (layout.photometric == PHOTOMETRIC_YCBCR) TIFFSetField(tif, TIFFTAG_YCBCRSUBSAMPLING, 1, 1);
    if (layout.extraSample >= 0) {
        const auto extra = static_cast<std::uint16_t>(layout.extraSample);
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    if (layout.maxSampleValue > 0) {
        TIFFSetField(tif, TIFFTAG_MAXSAMPLEVALUE,
                     static_cast<std::uint16_t>(layout.maxSampleValue));
    }
    if (!layout.colourMap.empty()) {
        const std::size_t entries = layout.colourMap.size() / 3;
        TIFFSetField(tif, TIFFTAG_COLORMAP, layout.colourMap.data(),
                     layout.colourMap.data() + entries, layout.colourMap.data() + 2 * entries);
    }
    const int perPlane = layout.separatePlanes ? 1 : layout.samplesPerPixel;
    const int planes = layout.separatePlanes ? layout.samplesPerPixel : 1;
    // Rounded up to whole bytes: three 10-bit samples are 30 bits and take 4 bytes.
    const std::size_t rowBytes =
        static_cast<std::size_t>((layout.width * perPlane * layout.bitsPerSample + 7) / 8);
    bool ok = true;
    if (layout.tileSize > 0) {
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, static_cast<std::uint32_t>(layout.tileSize));
        TIFFSetField(tif, TIFFTAG_TILELENGTH, static_cast<std::uint32_t>(layout.tileSize));
        // Tiles need interleaved samples and pixels of whole bytes. For a 16-bit picture 20 pixels
        // wide this is 40 / 20 = 2.
        const std::size_t pixelBytes = rowBytes / static_cast<std::size_t>(layout.width);
        Bytes tile(static_cast<std::size_t>(TIFFTileSize(tif)));
        for (int top = 0; top < layout.height; top += layout.tileSize) {
            for (int left = 0; left < layout.width; left += layout.tileSize) {
                // Clears what the previous tile left, so the part of an edge tile beyond the
                // picture is zero. A 20 x 18 picture with tiles of 16 has only 4 x 2 real pixels
                // in its last tile.
                std::fill(tile.begin(), tile.end(), 0);
                for (int y = top; y < std::min(top + layout.tileSize, layout.height); ++y) {
                    for (int x = left; x < std::min(left + layout.tileSize, layout.width); ++x) {
                        std::memcpy(
                            tile.data() + ((y - top) * layout.tileSize + (x - left)) * pixelBytes,
                            layout.samples.data() + y * rowBytes + x * pixelBytes, pixelBytes);
                    }
                }
                ok = ok && TIFFWriteTile(tif, tile.data(), static_cast<std::uint32_t>(left),
                                         static_cast<std::uint32_t>(top), 0, 0) >= 0;
            }
        }
    } else {
        // Two rows a strip, so pictures of three rows and more are spread over several strips.
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 2u);
        for (int plane = 0; plane < planes; ++plane) {
            for (int y = 0; y < layout.height; ++y) {
                // Planes follow one another in samples, each height rows long. With one row of 4
                // bytes, plane 2 starts at byte 8. Interleaved data has the single plane 0.
                const auto from =
                    layout.samples.begin() +
                    static_cast<std::ptrdiff_t>((plane * layout.height + y) * rowBytes);
                Bytes row(from, from + static_cast<std::ptrdiff_t>(rowBytes));
                ok = ok && TIFFWriteScanline(tif, row.data(), static_cast<std::uint32_t>(y),
                                             static_cast<std::uint16_t>(plane)) >= 0;
            }
        }
    }
    // Closing writes the directory, so the file is complete only afterwards and must not be read
    // earlier.
    TIFFClose(tif);
    if (!ok) throw std::runtime_error("test TIFF not written");
    return readFile(file);
}

// Collects bits in store and emits full bytes from the top. The 10-bit values 0, 1, 1023 in a row
// of three give 00 00 1F FC, the last two bits being padding. Values must fit in bits, as they are
// not masked, and perRow must not be 0.
Bytes packedSamples(const std::vector<std::uint32_t>& values, int bits, int perRow) {
    Bytes out;
    std::uint64_t store = 0;
    int stored = 0;
    const auto flush = [&] {
        if (stored > 0) out.push_back(static_cast<std::uint8_t>(store << (8 - stored)));
        store = 0;
        stored = 0;
    };
    for (std::size_t i = 0; i < values.size(); ++i) {
        store = (store << bits) | values[i];
        stored += bits;
        while (stored >= 8) {
            stored -= 8;
            out.push_back(static_cast<std::uint8_t>(store >> stored));
        }
        // Drops the bits already written, leaving at most 7 for the next value.
        store &= (std::uint64_t{1} << stored) - 1;
        if ((i + 1) % static_cast<std::size_t>(perRow) == 0) flush();
    }
    // Pads a last row shorter than perRow; after a complete row nothing is stored and nothing is
    // added.
    flush();
    return out;
}

Bytes nativeSamples16(const std::vector<int>& values) {
    Bytes bytes;
    for (const int v : values) {
        // The conversion wraps modulo 65536, so signed samples work as well: -32768 is stored as
        // 0x8000 and -1 as 0xFFFF.
        const auto sample = static_cast<std::uint16_t>(v);
        const auto* b = reinterpret_cast<const std::uint8_t*>(&sample);
        bytes.insert(bytes.end(), b, b + 2);
    }
    return bytes;
}

Bytes nativeFloats(const std::vector<float>& values) {
    Bytes bytes(4 * values.size());
    std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

Bytes tiffHeaderClaiming(std::uint32_t width, std::uint32_t height, std::uint16_t bitsPerSample,
                         std::uint16_t samplesPerPixel) {
    // Little-endian, directory at offset 8. Its nine entries end at byte 122, and the one strip is
    // said to lie at 200 with 100 bytes, which is just what the 300-byte file holds, however large
    // the claimed picture.
    Bytes out = {'I', 'I', 42, 0};
    put32(out, 8);
    // Tag and type, 3 for SHORT and 4 for LONG, in the ascending order TIFF demands. The values
    // below match them by position.
    const std::uint16_t tags[][2] = {{256, 4}, {257, 4}, {258, 3}, {259, 3}, {262, 3},
                                     {273, 4}, {277, 3}, {278, 4}, {279, 4}};
    const std::uint32_t values[] = {width, height,          bitsPerSample, 1,  1,
                                    200,   samplesPerPixel, height,        100};
    put16(out, 9);
    for (std::size_t i = 0; i < 9; ++i) {
        put16(out, tags[i][0]);
        put16(out, tags[i][1]);
        put32(out, 1);
        put32(out, values[i]);  // SHORT values sit in the low half
    }
    put32(out, 0);
    out.resize(300, 0);
    return out;
}

Bytes withPngSize(Bytes png, std::uint32_t width, std::uint32_t height) {
    const auto putBig = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            png[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
        }
    };
    // IHDR comes first: 8 bytes of signature, 4 of length and 4 of type put the width at 16 and
    // the height at 20. Both must be in place before the checksum at 29 is computed.
    putBig(16, width);
    putBig(20, height);
    // The checksum covers the chunk type and data: 4 + 13 bytes from offset 12.
    putBig(29, static_cast<std::uint32_t>(crc32(0, png.data() + 12, 17)));
    return png;
}

Bytes withJpegSize(Bytes jpeg, std::uint16_t width, std::uint16_t height) {
    // Looks for the first baseline or progressive frame marker after the two bytes that start the
    // file. Marker, length and precision take five bytes, then come height and width, high byte
    // first. Other kinds of frame header do not match.
    for (std::size_t i = 2; i + 8 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) {
            jpeg[i + 5] = static_cast<std::uint8_t>(height >> 8);
            jpeg[i + 6] = static_cast<std::uint8_t>(height);
            jpeg[i + 7] = static_cast<std::uint8_t>(width >> 8);
            jpeg[i + 8] = static_cast<std::uint8_t>(width);
            return jpeg;
        }
    }
    throw std::runtime_error("no frame header in test JPEG");
}

Bitmap patternBitmap(int width, int height) {
    Bitmap bitmap(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The casts wrap at 256. Pixel (2, 3) becomes 77, 165, 17, and at x = 7 in the top row
            // red is 259 - 256 = 3.
            bitmap.setPixel(x, y,
                            rgbColour(static_cast<std::uint8_t>(x * 37 + y),
                                      static_cast<std::uint8_t>(y * 53 + x * 3),
                                      static_cast<std::uint8_t>(x * y + 11)));
        }
    }
    return bitmap;
}

}  // namespace orlenta::test

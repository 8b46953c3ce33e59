// Writes small pictures of every format into the folder given, as a corpus
// for fuzz_decoders.

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fitsio.h>
#include <tiffio.h>

#include "codecs/Writers.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// The casts keep the low 8 bits, so the first channel wraps: x = 7 gives 280, stored as 24.
orlenta::Bitmap pattern(int width, int height) {
    orlenta::Bitmap bitmap(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            bitmap.setPixel(x, y,
                            orlenta::rgbColour(static_cast<std::uint8_t>(x * 40),
                                               static_cast<std::uint8_t>(y * 30),
                                               static_cast<std::uint8_t>(x * y)));
        }
    }
    return bitmap;
}

// The stream is a temporary that closes at the end of the statement, so the file is written out
// when this returns.
void save(const fs::path& file, const Bytes& bytes) {
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// An icon holding the bitmap's DIB: height doubled, a blank mask appended.
Bytes iconOf(const orlenta::Bitmap& bitmap) {
    // The palette and pixel rows are taken over from the BMP encoder; only the headers around them
    // change.
    Bytes dib = orlenta::encodeBmp(bitmap);
    // An icon stores the DIB without the 14-byte BMP file header, so the info header comes first
    // from here on and offsets count from it.
    dib.erase(dib.begin(), dib.begin() + 14);
    const int height = bitmap.height() * 2;
    // The height sits at byte 8 of the info header, lowest byte first. An icon's height counts
    // picture and mask together: 5 rows become 10, stored as 0A 00 00 00.
    for (int i = 0; i < 4; ++i)
        dib[8 + i] = static_cast<std::uint8_t>(height >> (8 * i));
    // The mask has one bit per pixel, with rows padded to 4 bytes. Width 7 gives (7 + 31) / 32 * 4
    // = 4 bytes, so 5 rows add 20 zero bytes, which mark every pixel as opaque.
    dib.resize(dib.size() +
               static_cast<std::size_t>((bitmap.width() + 31) / 32 * 4 * bitmap.height()));
    // The 6-byte icon header (type 1, one image) is followed by the start of its 16-byte directory
    // entry. The size fields are single bytes, so this suits small pictures only, and the 8 bits
    // per pixel match the indexed bitmap that main passes.
    Bytes icon = {0,
                  0,
                  1,
                  0,
                  1,
                  0,
                  static_cast<std::uint8_t>(bitmap.width()),
                  static_cast<std::uint8_t>(bitmap.height()),
                  0,
                  0,
                  1,
                  0,
                  8,
                  0};
    const auto put32 = [&](std::size_t v) {
        for (int i = 0; i < 4; ++i)
            icon.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    // The size must include the mask, so it is taken after the DIB has grown.
    put32(dib.size());
    // The DIB starts right after the 6-byte header and the 16-byte entry.
    put32(22);
    icon.insert(icon.end(), dib.begin(), dib.end());
    return icon;
}

// Writes the bitmap with 8 bits per sample. The gray form stores the red channel alone, and the
// two forms use different compressions so that both get a seed.
void writeTiff(const fs::path& file, const orlenta::Bitmap& bitmap, bool gray) {
    TIFF* tif = TIFFOpen(file.c_str(), "w");
    if (tif == nullptr) return;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(bitmap.width()));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(bitmap.height()));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, gray ? 1 : 3);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, gray ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, gray ? COMPRESSION_LZW : COMPRESSION_PACKBITS);
    // Short strips make even a small picture span several: 9 rows fall into strips of 4, 4 and 1.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 4u);
    for (int y = 0; y < bitmap.height(); ++y) {
        Bytes row;
        for (int x = 0; x < bitmap.width(); ++x) {
            const orlenta::Colour c = bitmap.pixel(x, y);
            row.push_back(orlenta::redOf(c));
            if (!gray) {
                row.push_back(orlenta::greenOf(c));
                row.push_back(orlenta::blueOf(c));
            }
        }
        TIFFWriteScanline(tif, row.data(), static_cast<std::uint32_t>(y), 0);
    }
    // Closing flushes the last strip and writes the directory, without which the file could not be
    // read.
    TIFFClose(tif);
}

// A gray or separated TIFF of any depth: samples given row by row as
// unsigned numbers (packed from the top bit below 8 bits and at 12), as
// floats for floating point.
struct DeepTiff {
    // The defaults describe a 16-bit unsigned gray picture in strips. The designated initialisers
    // in main must follow the order of these fields, so moving one breaks them.
    int bits = 16;
    int sampleFormat = SAMPLEFORMAT_UINT;
    int photometric = PHOTOMETRIC_MINISBLACK;
    int samplesPerPixel = 1;
    // When set, each sample of a pixel goes to a plane of its own instead of lying beside the
    // others in the row.
    bool separatePlanes = false;
    int compression = COMPRESSION_LZW;
    int orientation = ORIENTATION_TOPLEFT;
    // Zero writes strips; otherwise this is the side of a square tile, which TIFF requires to be a
    // multiple of 16.
    int tileSize = 0;
};

// Sets the tags first, because libtiff derives tile and scanline sizes from them, then fills tiles
// or strips with made-up samples. Width and height are those of the stored raster, before the
// orientation is applied.
void writeDeepTiff(const fs::path& file, const DeepTiff& layout, int width, int height) {
    TIFF* tif = TIFFOpen(file.c_str(), "w");
    if (tif == nullptr) return;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(height));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, layout.bits);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, layout.samplesPerPixel);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, layout.photometric);
    TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, layout.sampleFormat);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, layout.orientation);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG,
                 layout.separatePlanes ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, layout.compression);
    const int perPixel = layout.separatePlanes ? 1 : layout.samplesPerPixel;
    // Rounds up to whole bytes: 9 samples of 12 bits are 108 bits, which take 14 bytes.
    const std::size_t rowBytes = static_cast<std::size_t>((width * perPixel * layout.bits + 7) / 8);
    // Any bytes make a picture; a ramp makes one that compresses like a real one.
    const auto fill = [&](Bytes& bytes, int row) {
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<std::uint8_t>(i * 7 + static_cast<std::size_t>(row) * 13);
        // Arbitrary bytes could form NaNs or huge values, so floats replace the ramp. They run
        // from 0 to 1, except in row 1, where they are lowered by 0.5 to bring in negative
        // samples.
        if (layout.sampleFormat == SAMPLEFORMAT_IEEEFP) {
            for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4) {
                const float v = static_cast<float>(i % 17) / 16.0f - (row == 1 ? 0.5f : 0.0f);
                std::memcpy(bytes.data() + i, &v, 4);
            }
        }
    };
    if (layout.tileSize > 0) {
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, static_cast<std::uint32_t>(layout.tileSize));
        TIFFSetField(tif, TIFFTAG_TILELENGTH, static_cast<std::uint32_t>(layout.tileSize));
        Bytes tile(static_cast<std::size_t>(TIFFTileSize(tif)));
        // Tiles at the right and bottom edges are written whole even where they reach past the
        // picture: 20 x 18 with tiles of 16 takes four.
        for (int top = 0; top < height; top += layout.tileSize) {
            for (int left = 0; left < width; left += layout.tileSize) {
                fill(tile, top + left);
                TIFFWriteTile(tif, tile.data(), static_cast<std::uint32_t>(left),
                              static_cast<std::uint32_t>(top), 0, 0);
            }
        }
    } else {
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 3u);
        // Interleaved samples need a single pass as plane 0; separate planes are written one after
        // another, each from top to bottom.
        const int planes = layout.separatePlanes ? layout.samplesPerPixel : 1;
        Bytes row(rowBytes);
        for (int plane = 0; plane < planes; ++plane) {
            for (int y = 0; y < height; ++y) {
                // Adding the plane shifts the ramp, so the planes differ from each other.
                fill(row, y + plane);
                TIFFWriteScanline(tif, row.data(), static_cast<std::uint32_t>(y),
                                  static_cast<std::uint16_t>(plane));
            }
        }
    }
    TIFFClose(tif);
}

// A white level above 255 needs 16-bit samples. The remainder keeps every sample between 0 and
// white: with white 63, x = 1 and y = 0 give 977 % 64 = 17.
orlenta::Bitmap grayRamp(int width, int height, int white) {
    orlenta::Bitmap frame(width, height,
                          white > 255 ? orlenta::PixelFormat::Gray16 : orlenta::PixelFormat::Gray8);
    frame.setWhiteLevel(white);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            frame.setGray(x, y, (x * 977 + y * 131) % (white + 1));
    }
    return frame;
}

// A FITS file of 32-bit floats, by hand: cards of 80 characters, blocks of 2880 bytes.
Bytes floatFits(int width, int height) {
    std::string header;
    const auto card = [&](const std::string& text) {
        std::string c = text;
        // Pads the card with spaces to its fixed length; a longer text would be cut.
        c.resize(80, ' ');
        header += c;
    };
    card("SIMPLE  =                    T");
    card("BITPIX  =                  -32");
    card("NAXIS   =                    2");
    // Right-justifies the number in 20 characters after the 10 of the keyword part, so it ends in
    // column 30 as FITS asks of fixed-format integers.
    card("NAXIS1  = " + std::string(20 - std::to_string(width).size(), ' ') +
         std::to_string(width));
    card("NAXIS2  = " + std::string(20 - std::to_string(height).size(), ' ') +
         std::to_string(height));
    card("END");
    Bytes bytes(header.begin(), header.end());
    // The six cards take 480 bytes; spaces fill the rest of the header block, so the data starts
    // at byte 2880.
    bytes.resize(2880, ' ');
    for (int i = 0; i < width * height; ++i) {
        // The values run from -0.5 to 2.0 in steps of 0.25, so some lie below 0 and some above 1.
        const float v = static_cast<float>(i % 11) * 0.25f - 0.5f;
        std::uint32_t b;
        std::memcpy(&b, &v, 4);
        // FITS stores the highest byte first: -0.5 has the bits BF000000 and is written as BF 00
        // 00 00.
        for (int k = 3; k >= 0; --k)
            bytes.push_back(static_cast<std::uint8_t>(b >> (8 * k)));
    }
    // Data is padded with zeros, not spaces, to a full block: 2880 + 80 bytes grow to 5760.
    bytes.resize((bytes.size() + 2879) / 2880 * 2880, 0);
    return bytes;
}

// A FITS frame of 12-bit values in an image extension after an empty primary
// image, or tile-compressed by cfitsio (a binary table extension), which the
// reader refuses.
void writeFitsExtension(const fs::path& file, int compression, int bitpix) {
    fitsfile* fits = nullptr;
    // cfitsio calls do nothing once the status is set, so an early failure carries through to the
    // one check at the end.
    int status = 0;
    // The leading "!" makes cfitsio replace an existing file, so the seeds can be written again
    // into the same folder.
    fits_create_file(&fits, ("!" + file.string()).c_str(), &status);
    // With no axes the primary image is empty, which pushes the real one into an extension.
    fits_create_img(fits, BYTE_IMG, 0, nullptr, &status);
    if (compression != 0) {
        // The 16 x 8 picture splits into two tiles of 16 x 4. These settings act on images created
        // later, so they must come before the next fits_create_img.
        long tile[2] = {16, 4};
        fits_set_compression_type(fits, compression, &status);
        fits_set_tile_dim(fits, 2, tile, &status);
    }
    long axes[2] = {16, 8};
    fits_create_img(fits, bitpix, 2, axes, &status);
    // Compressed images take their own data type only.
    if (bitpix == FLOAT_IMG) {
        std::vector<float> values(16 * 8);
        for (std::size_t i = 0; i < values.size(); ++i)
            values[i] = static_cast<float>(i % 13) / 13.0f;
        fits_write_img(fits, TFLOAT, 1, 16 * 8, values.data(), &status);
    } else {
        std::vector<short> values(16 * 8);
        // The remainder keeps the values within 12 bits: i = 111 gives 4107, stored as 11.
        for (std::size_t i = 0; i < values.size(); ++i)
            values[i] = static_cast<short>((i * 37) % 4096);
        fits_write_img(fits, TSHORT, 1, 16 * 8, values.data(), &status);
    }
    fits_close_file(fits, &status);
    if (status != 0) fits_report_error(stderr, status);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const fs::path folder = argv[1];
    fs::create_directories(folder);
    const orlenta::Bitmap colour = pattern(13, 9);
    orlenta::Bitmap indexed(7, 5, orlenta::PixelFormat::Indexed8);
    indexed.setColourTable({0x000000, 0x0000FF, 0x00FF00, 0xFFFFFF});
    for (int y = 0; y < 5; ++y) {
        // The mask with 3 keeps each index within the four colours set above.
        for (int x = 0; x < 7; ++x)
            indexed.row(y)[x] = static_cast<std::uint8_t>((x ^ y) & 3);
    }
    save(folder / "seed24.bmp", orlenta::encodeBmp24(colour));
    save(folder / "seed8.bmp", orlenta::encodeBmp(indexed));
    save(folder / "seed.ico", iconOf(indexed));
    save(folder / "seed.jpg", orlenta::encodeJpegGray(colour));
    save(folder / "seed.gif", orlenta::encodeGif216(colour));
    save(folder / "seed.png", orlenta::encodePng(colour));
    writeTiff(folder / "seed-gray.tif", colour, true);
    writeTiff(folder / "seed-rgb.tif", colour, false);

    // With this orientation the stored rows become columns, so the 9 x 5 raster is shown as 5 x 9.
    writeDeepTiff(folder / "seed-12bit-rotated.tif",
                  {.bits = 12, .orientation = ORIENTATION_RIGHTTOP}, 9, 5);
    // Neither side is a multiple of 16, so the reader has to crop the edge tiles.
    writeDeepTiff(folder / "seed-16bit-tiles.tif",
                  {.compression = COMPRESSION_ADOBE_DEFLATE, .tileSize = 16}, 20, 18);
    writeDeepTiff(
        folder / "seed-float.tif",
        {.bits = 32, .sampleFormat = SAMPLEFORMAT_IEEEFP, .compression = COMPRESSION_NONE}, 6, 4);
    writeDeepTiff(folder / "seed-signed-white.tif",
                  {.sampleFormat = SAMPLEFORMAT_INT,
                   .photometric = PHOTOMETRIC_MINISWHITE,
                   .compression = COMPRESSION_PACKBITS},
                  7, 3);
    writeDeepTiff(folder / "seed-cmyk-planes.tif",
                  {.bits = 8,
                   .photometric = PHOTOMETRIC_SEPARATED,
                   .samplesPerPixel = 4,
                   .separatePlanes = true},
                  5, 4);
    // White levels 4095 and 63 cover both sample sizes of grayRamp, 16 and 8 bits.
    save(folder / "seed-12bit.png", orlenta::encodePngGray(grayRamp(11, 7, 4095)));
    save(folder / "seed-6bit.png", orlenta::encodePngGray(grayRamp(9, 5, 63)));
    save(folder / "seed-10bit.pgm", orlenta::pgmFileBytes(grayRamp(8, 6, 1023)).joined());
    // A plain-text PGM with a comment line, a maximum that is not a power of two less one, and
    // samples at both ends of the range.
    const std::string text = "P2\n# Kamera\n3 2\n1000\n0 1000 5\n999 1 2\n";
    save(folder / "seed-text.pgm", Bytes(text.begin(), text.end()));
    save(folder / "seed-12bit.fits", orlenta::encodeFits(grayRamp(10, 6, 4095)));
    save(folder / "seed-8bit.fits", orlenta::encodeFits(grayRamp(6, 5, 255)));
    save(folder / "seed-float.fits", floatFits(5, 4));
    // Compression 0 leaves the extension a plain image; the next call makes the compressed one.
    writeFitsExtension(folder / "seed-extension.fits", 0, SHORT_IMG);
    writeFitsExtension(folder / "seed-rice.fits", RICE_1, SHORT_IMG);
    return 0;
}

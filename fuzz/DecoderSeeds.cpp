// Writes small pictures of every format into the folder given, as a corpus
// for fuzz_decoders.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <tiffio.h>

#include "codecs/Writers.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Red wraps modulo 256 on wider pictures: x = 7 gives 280, stored as 24.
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

// The temporary stream closes at the end of the statement, so the file is complete on return. A
// failed open or write passes silently.
void save(const fs::path& file, const Bytes& bytes) {
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// An icon holding the bitmap's DIB: height doubled, a blank mask appended.
Bytes iconOf(const orlenta::Bitmap& bitmap) {
    Bytes dib = orlenta::encodeBmp(bitmap);
    // Drops the 14-byte BMP file header, so that offsets now count from the DIB header.
    dib.erase(dib.begin(), dib.begin() + 14);
    const int height = bitmap.height() * 2;
    // The height field lies at offset 8, low byte first. An icon's height counts colour rows and
    // mask rows together: 5 rows are stored as 10.
    for (int i = 0; i < 4; ++i)
        dib[8 + i] = static_cast<std::uint8_t>(height >> (8 * i));
    // The mask has one bit per pixel, with rows padded to 4 bytes: 7 x 5 pixels add 5 rows of 4
    // zero bytes, and zero bits mean opaque.
    dib.resize(dib.size() +
               static_cast<std::size_t>((bitmap.width() + 31) / 32 * 4 * bitmap.height()));
    // The 6-byte directory header announces one icon; its entry begins with the size, one byte per
    // side, then one plane and 8 bits per pixel. The bitmap must therefore be an 8-bit one with
    // sides below 256.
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
    put32(dib.size());
    // The DIB starts right after the 6-byte header and the 16-byte entry.
    put32(22);
    icon.insert(icon.end(), dib.begin(), dib.end());
    return icon;
}

// The gray file takes the red channel alone as its brightness. The two variants also differ in
// compression, so the seeds reach both LZW and PackBits. If the file cannot be opened, none is
// written.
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
    // Four rows per strip split the 9-row picture into strips of 4, 4 and 1 rows.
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
        // Compressed strips have to be written row by row from the top.
        TIFFWriteScanline(tif, row.data(), static_cast<std::uint32_t>(y), 0);
    }
    // Closing writes out the last strip and the directory, without which the file is unreadable.
    TIFFClose(tif);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const fs::path folder = argv[1];
    fs::create_directories(folder);
    // The odd widths make BMP rows need padding: 13 x 3 = 39 bytes become 40, and 7 become 8.
    const orlenta::Bitmap colour = pattern(13, 9);
    orlenta::Bitmap indexed(7, 5, orlenta::PixelFormat::Indexed8);
    indexed.setColourTable({0x000000, 0x0000FF, 0x00FF00, 0xFFFFFF});
    for (int y = 0; y < 5; ++y) {
        // The mask with 3 keeps each index inside the four-entry colour table: x = 6, y = 3 gives
        // 5, then 1.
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
    return 0;
}

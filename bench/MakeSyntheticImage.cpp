// Writes the benchmark image of a size as a bitmap file, for measuring the
// command-line tool on it: 24 bits a pixel, or with --grau 8 bits of gray
// (a gray table), as cameras' gray frames come; with --grau16 as a 16-bit
// PGM, each sample 257 times the 8-bit one.
//   make-synthetic-image 8192 big.bmp
//   make-synthetic-image --grau 8192 big-gray.bmp
//   make-synthetic-image --grau16 8192 big-gray16.pgm

#include <cstdlib>
#include <iostream>
#include <string>

#include "SyntheticImages.h"
#include "codecs/Writers.h"
#include "image/GrayFrames.h"

namespace {

orlenta::Bitmap eightBitGray(const orlenta::Bitmap& scene) {
    orlenta::Bitmap indexed =
        orlenta::asGrayFrame(scene).withFormat(orlenta::PixelFormat::Indexed8);
    std::vector<orlenta::Colour> grays;
    for (int v = 0; v < 256; ++v)
        grays.push_back(orlenta::Graufarbe(static_cast<std::uint8_t>(v)));
    indexed.setColourTable(grays);
    return indexed;
}

orlenta::Bitmap sixteenBitGray(const orlenta::Bitmap& scene) {
    const orlenta::Bitmap gray = orlenta::asGrayFrame(scene);
    orlenta::Bitmap frame(gray.width(), gray.height(), orlenta::PixelFormat::Gray16);
    for (int y = 0; y < gray.height(); ++y) {
        const std::uint8_t* in = gray.samples<std::uint8_t>(y);
        std::uint16_t* out = frame.samples<std::uint16_t>(y);
        for (int x = 0; x < gray.width(); ++x)
            out[x] = static_cast<std::uint16_t>(in[x] * 257);
    }
    return frame;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string kind = argc == 4 ? argv[1] : "";
    if (argc != 3 && !(argc == 4 && (kind == "--grau" || kind == "--grau16"))) {
        std::cerr << "Aufruf: make-synthetic-image [--grau | --grau16] GRÖSSE DATEI\n";
        return 2;
    }
    const int size = std::atoi(argv[argc - 2]);
    if (size <= 0 || size > 16384) {
        std::cerr << "Die Größe muss zwischen 1 und 16384 liegen\n";
        return 2;
    }
    const orlenta::Bitmap scene = orlenta::bench::makeSyntheticImage(size);
    if (kind == "--grau16") {
        orlenta::writeFileAtomically(argv[argc - 1], orlenta::pgmFileBytes(sixteenBitGray(scene)));
    } else {
        orlenta::writeFileAtomically(argv[argc - 1], kind == "--grau"
                                                         ? orlenta::encodeBmp(eightBitGray(scene))
                                                         : orlenta::encodeBmp24(scene));
    }
    return 0;
}

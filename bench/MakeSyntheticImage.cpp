// Writes the benchmark image of a size as a bitmap file, for measuring the
// command-line tool on it: 24 bits a pixel, or with --grau 8 bits of gray
// (a gray table), as cameras' gray frames come.
//   make-synthetic-image 8192 big.bmp
//   make-synthetic-image --grau 8192 big-gray.bmp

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

}  // namespace

int main(int argc, char** argv) {
    const bool gray = argc == 4 && std::string(argv[1]) == "--grau";
    if (argc != 3 && !gray) {
        std::cerr << "Aufruf: make-synthetic-image [--grau] GRÖSSE DATEI\n";
        return 2;
    }
    const int size = std::atoi(argv[argc - 2]);
    if (size <= 0 || size > 16384) {
        std::cerr << "Die Größe muss zwischen 1 und 16384 liegen\n";
        return 2;
    }
    const orlenta::Bitmap scene = orlenta::bench::makeSyntheticImage(size);
    orlenta::writeFileAtomically(argv[argc - 1], gray ? orlenta::encodeBmp(eightBitGray(scene))
                                                      : orlenta::encodeBmp24(scene));
    return 0;
}

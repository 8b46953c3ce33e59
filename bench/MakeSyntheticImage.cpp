// Writes the benchmark image of a size as a 24-bit bitmap file, for measuring
// the command-line tool on it:  make-synthetic-image 8192 big.bmp

#include <cstdlib>
#include <iostream>
#include <string>

#include "SyntheticImages.h"
#include "codecs/Writers.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "Aufruf: make-synthetic-image GRÖSSE DATEI\n";
        return 2;
    }
    const int size = std::atoi(argv[1]);
    if (size <= 0 || size > 16384) {
        std::cerr << "Die Größe muss zwischen 1 und 16384 liegen\n";
        return 2;
    }
    orlenta::writeFileAtomically(argv[2],
                                 orlenta::encodeBmp24(orlenta::bench::makeSyntheticImage(size)));
    return 0;
}

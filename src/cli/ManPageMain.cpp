// Writes the manual page of orlenta-cli at build time: make-manpage VERSION FILE

#include <fstream>
#include <iostream>

#include "cli/HelpText.h"
#include "cli/ManPage.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "Aufruf: make-manpage VERSION DATEI\n";
        return 2;
    }
    std::ofstream file(argv[2], std::ios::binary | std::ios::trunc);
    file << orlenta::cli::manPage(orlenta::cli::helpText(), argv[1]);
    file.close();
    if (!file) {
        std::cerr << argv[2] << " kann nicht geschrieben werden\n";
        return 1;
    }
    return 0;
}

// A main of our own for a fuzz target: runs its LLVMFuzzerTestOneInput once
// on every file of the folders (and on the files) named, so that what
// fuzzing found stays a test in builds without libFuzzer, which needs clang.
// A fault of the target ends the run as libFuzzer's would (a trap, a
// sanitizer's report); the input is named before it runs.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> inputsOf(const fs::path& named) {
    if (!fs::is_directory(named)) return {named};
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(named)) {
        if (entry.is_regular_file()) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<fs::path> files;
    for (int i = 1; i < argc; ++i) {
        for (fs::path& file : inputsOf(argv[i]))
            files.push_back(std::move(file));
    }
    if (files.empty()) {
        std::cerr << "usage: " << argv[0] << " FOLDER_OR_FILE... (no inputs found)\n";
        return 2;
    }
    for (const fs::path& file : files) {
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            std::cerr << file.string() << ": cannot be read\n";
            return 2;
        }
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                              std::istreambuf_iterator<char>());
        std::cout << file.string() << std::endl;
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    }
    std::cout << files.size() << " inputs replayed" << std::endl;
    return 0;
}

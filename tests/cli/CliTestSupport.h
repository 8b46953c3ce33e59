#pragma once

// Running the real orlenta-cli executable from tests, and the small input
// pictures the tests feed it.

#include <sys/resource.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "image/Bitmap.h"

namespace orlenta::cli::test {

using Bytes = std::vector<std::uint8_t>;

struct CliResult {
    int exitCode = -1;
    std::string out;
    std::string err;
    long peakKilobytes = 0;  // the most memory the process held at once
};

// Runs the tool with these arguments in the given working folder, with
// SIGXFSZ at its default; fileSizeLimit: the most bytes a file of the tool
// may grow to (ulimit -f). The tool gets the test's environment and the
// NAME=VALUE entries of environment.
CliResult runCli(const std::vector<std::string>& arguments, const std::filesystem::path& folder,
                 std::optional<rlim_t> fileSizeLimit = std::nullopt,
                 const std::vector<std::string>& environment = {});

// A folder of its own, removed with everything in it.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

Bytes readFile(const std::filesystem::path& file);
void writeFile(const std::filesystem::path& file, const Bytes& bytes);
std::string readText(const std::filesystem::path& file);
void writeText(const std::filesystem::path& file, const std::string& text);

// A 24-bit gray image from its gray values, row by row.
Bitmap grayImage(int width, const std::vector<int>& grays);

// The inputs of the golden tests, written as files into folder:
//   defects.bmp        24-bit, 9 x 8: a hot pixel, a run of three black
//                      pixels, a blank row, dark spots, a dark right row end
//   gray8.bmp          8-bit with a gray colour table, 8 x 2
//   reference.bmp      24-bit, 9 x 8, dark where defects.bmp is not
//   reference-4x4.bmp  24-bit, 4 x 4
//   uniform.bmp        24-bit, every pixel gray 77
void writeInputs(const std::filesystem::path& folder);

}  // namespace orlenta::cli::test

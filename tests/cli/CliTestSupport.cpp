/*
 * Starts the command line tool as a child process, collects what it printed, how it ended and how
 * much memory it took, and provides the files and pictures such runs work on. The child's output
 * goes to files in a temporary folder, not to pipes, so it cannot block on a full pipe while the
 * parent waits. These files are read after the child has ended and vanish with the folder when
 * runCli returns. Text and pictures are written and read as plain bytes through readFile and
 * writeFile, so no line end is converted.
 */
#include "cli/CliTestSupport.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

#include "codecs/Writers.h"

// POSIX leaves the declaration of environ to the program.
extern char** environ;

namespace orlenta::cli::test {

namespace fs = std::filesystem;

CliResult runCli(const std::vector<std::string>& arguments, const fs::path& folder,
                 std::optional<rlim_t> fileSizeLimit, const std::vector<std::string>& environment) {
    const TempDir capture;
    const fs::path outFile = capture / "stdout";
    const fs::path errFile = capture / "stderr";

    std::vector<std::string> argv{ORLENTA_CLI};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // The pointers refer into the strings of argv, so argv must be complete before they are taken
    // and must not change until the child has started. The list ends with a null pointer, as
    // posix_spawn requires.
    std::vector<char*> argvPointers;
    for (std::string& argument : argv)
        argvPointers.push_back(argument.data());
    argvPointers.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The actions run in the child in the order they were added, so the capture files are opened
    // before the folder changes. The working folder of the test process stays as it is.
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    // posix_spawn wants pointers to writable characters, hence the copy. The test's entries come
    // before the inherited ones because getenv usually returns the first match, so they win over a
    // variable of the same name.
    std::vector<std::string> variables = environment;
    std::vector<char*> environmentPointers;
    for (std::string& variable : variables)
        environmentPointers.push_back(variable.data());
    for (char** inherited = environ; *inherited; ++inherited)
        environmentPointers.push_back(*inherited);
    environmentPointers.push_back(nullptr);
    // The program must ignore SIGXFSZ itself, whatever this process does.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // An ignored signal stays ignored across the start of a new program. Without this reset, a
    // test process that ignores SIGXFSZ would hide whether the tool handles it. The set has no
    // effect unless the flag below is given too.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGXFSZ);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    // The child takes this process's limits; the soft one is lowered for
    // the moment of the start.
    rlimit before{};
    getrlimit(RLIMIT_FSIZE, &before);
    if (fileSizeLimit) {
        // The hard limit is kept, since an ordinary process that lowers it cannot raise it again
        // and the restore below would fail.
        const rlimit lowered{*fileSizeLimit, before.rlim_max};
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argvPointers[0], &actions, &attributes,
                                    argvPointers.data(), environmentPointers.data());
    // The limit applies to this whole process, so it goes back right after the start and before
    // the exception below can leave the function. The child keeps the lowered value it inherited.
    if (fileSizeLimit) setrlimit(RLIMIT_FSIZE, &before);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) throw std::runtime_error("orlenta-cli cannot be started");

    int status = 0;
    // wait4 is used because it also fills in the resource usage of this one child, from which the
    // peak memory is taken.
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0) {
    }
    CliResult result;
    result.peakKilobytes = usage.ru_maxrss;
    // A child ended by a signal gets the code a shell would report, so signal 11 becomes 139 and
    // differs from an ordinary failure such as 1.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = readText(outFile);
    result.err = readText(errFile);
    return result;
}

TempDir::TempDir() {
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        path_ = fs::temp_directory_path() / ("orlenta-cli-test-" + std::to_string(random()));
        // create_directory returns false when the folder already exists, and then another number
        // is tried. The object thus owns a folder it has created itself. If the constructor
        // throws, the destructor does not run and nothing is removed.
        if (fs::create_directory(path_)) return;
    }
    throw std::runtime_error("no temporary folder");
}

TempDir::~TempDir() {
    std::error_code ignored;
    // The overload with an error code is used because an exception leaving a destructor would end
    // the test program.
    fs::remove_all(path_, ignored);
}

Bytes readFile(const fs::path& file) {
    // A file that cannot be opened gives empty bytes and no error, so a caller who must tell
    // missing from empty has to check for the file first.
    std::ifstream in(file, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const fs::path& file, const Bytes& bytes) {
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

std::string readText(const fs::path& file) {
    const Bytes bytes = readFile(file);
    return std::string(bytes.begin(), bytes.end());
}

void writeText(const fs::path& file, const std::string& text) {
    writeFile(file, Bytes(text.begin(), text.end()));
}

Bitmap grayImage(int width, const std::vector<int>& grays) {
    // The height follows from the number of values, so 27 values at width 9 make 3 rows. The width
    // must not be 0, values beyond the last full row are dropped, and each value should lie in 0
    // to 255 to survive the cast.
    const int height = static_cast<int>(grays.size()) / width;
    Bitmap image(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            image.setPixel(x, y, Graufarbe(static_cast<std::uint8_t>(grays[y * width + x])));
        }
    }
    return image;
}

void writeInputs(const fs::path& folder) {
    // clang-format off
    writeFile(folder / "defects.bmp", encodeBmp24(grayImage(9, {
        120, 120, 120, 120, 120, 120, 120, 120, 120,
        100, 100, 250, 100, 100, 100, 100, 100, 100,
        100,   0,   0,   0, 200, 100, 100, 100, 100,
          3,   2,   4,   1,   0,   2, 250, 253,   5,
         90,  95, 100, 105, 110, 115, 120, 125, 130,
        100, 100,  20,  20, 100, 100, 100,  10,  10,
        100, 100, 100, 100, 100, 100, 100, 100, 100,
         50,  60,  70,  80,  90, 100, 110, 120, 130,
    })));
    // The three dark pixels, counted from 0, are at column 6 of row 2, column 1 of row 4 and
    // column 4 of row 6.
    writeFile(folder / "reference.bmp", encodeBmp24(grayImage(9, {
        200, 200, 200, 200, 200, 200, 200, 200, 200,
        200, 200, 200, 200, 200, 200, 200, 200, 200,
        200, 200, 200, 200, 200, 200,  40, 200, 200,
        200, 200, 200, 200, 200, 200, 200, 200, 200,
        200,  10, 200, 200, 200, 200, 200, 200, 200,
        200, 200, 200, 200, 200, 200, 200, 200, 200,
        200, 200, 200, 200,  45, 200, 200, 200, 200,
        200, 200, 200, 200, 200, 200, 200, 200, 200,
    })));
    writeFile(folder / "reference-4x4.bmp", encodeBmp24(grayImage(4, {
        200, 200, 200, 200,
        200,   0, 200, 200,
        200, 200, 200, 200,
        200, 200, 200,   0,
    })));
    // clang-format on
    Bitmap gray8(8, 2, PixelFormat::Indexed8);
    // Entry i of the table is gray i, so the index stored for a pixel is also its gray level.
    std::vector<Colour> table;
    for (int level = 0; level < 256; ++level)
        table.push_back(Graufarbe(static_cast<std::uint8_t>(level)));
    gray8.setColourTable(table);
    const std::uint8_t levels[] = {0, 5, 10, 20, 31, 32, 33, 64, 100, 128, 200, 255, 0, 31, 16, 1};
    // Sixteen levels fill two rows of eight: i = 9 goes to row 1, column 1 and stores 128.
    for (int i = 0; i < 16; ++i)
        gray8.row(i / 8)[i % 8] = levels[i];
    writeFile(folder / "gray8.bmp", encodeBmp(gray8));
    // Six equal values at width 3 make a 3 x 2 picture without any contrast, which the batch test
    // relies on to make the stretch fail.
    writeFile(folder / "uniform.bmp", encodeBmp24(grayImage(3, std::vector<int>(6, 77))));
}

}  // namespace orlenta::cli::test

/*
 * Passes the arguments and standard streams to runCommandLine, whose result becomes the exit code.
 */
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "cli/RunCommandLine.h"
#include "codecs/Writers.h"

int main(int argc, char** argv) {
    // Must precede any write: oversized files then cause an error, not a fatal signal.
    orlenta::failWritesPastTheSizeLimit();
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    return orlenta::cli::runCommandLine(arguments, std::cout, std::cerr,
                                        isatty(STDERR_FILENO) == 1);
}

#pragma once

// The whole tool behind main(): parse, then load, repair and write each input.
//
// Standard output gets the status text of each input that was written (in
// the --ausgabe form prefixed with "INPUT: ") and, in that form, a summary
// line at the end; standard error gets warnings and errors, in the --ausgabe
// form prefixed likewise, and there the progress while it is a terminal.
// Inputs are reported in the order given, whatever the number of jobs.
//
// Exit codes: 0 every input was written; 1 at least one input failed (the
// others are still processed); 2 the command line, a recipe or a defect list
// is wrong, nothing was done.

#include <ostream>
#include <span>
#include <string>

namespace orlenta::cli {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitInputFailed = 1;
inline constexpr int kExitUsage = 2;

// arguments: without the program name. errIsTerminal: whether err shows on a
// terminal, where a batch shows its progress.
int runCommandLine(std::span<const std::string> arguments, std::ostream& out, std::ostream& err,
                   bool errIsTerminal = false);

}  // namespace orlenta::cli

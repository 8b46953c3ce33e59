#pragma once

// The whole tool behind main(): parse, then load, repair and write each input.
//
// Standard output gets the status text of each input that was written (in
// the --ausgabe form prefixed with "INPUT: "); standard error gets warnings
// and errors, in the --ausgabe form prefixed likewise.
//
// Exit codes: 0 every input was written; 1 at least one input failed (the
// others are still processed); 2 the command line is wrong, nothing was done.

#include <ostream>
#include <span>
#include <string>

namespace orlenta::cli {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitInputFailed = 1;
inline constexpr int kExitUsage = 2;

// arguments: without the program name.
int runCommandLine(std::span<const std::string> arguments, std::ostream& out, std::ostream& err);

}  // namespace orlenta::cli

#pragma once

// What orlenta-cli --help prints.

namespace orlenta::cli {

extern const char* const kHelpText;

}  // namespace orlenta::cli

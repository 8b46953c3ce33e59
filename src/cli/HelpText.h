#pragma once

// What orlenta-cli --help prints.

#include <string>

namespace orlenta::cli {

const std::string& helpText();

}  // namespace orlenta::cli

#pragma once

// The errors of the words and files that describe commands. Both are outside
// input: their texts tell the user what is wrong and where.

#include <string>

#include "image/Errors.h"

namespace orlenta::commands {

// The words of one operation are wrong (an unknown option, a missing value,
// a number out of range).
class WordError : public UserError {
  public:
    using UserError::UserError;
};

// A recipe or defect list cannot be read or is not well-formed; the text
// names the file and, where one line is to blame, that line.
class FileFormatError : public UserError {
  public:
    using UserError::UserError;
};

// "NAME, Zeile N"
inline std::string linePlace(const std::string& name, int line) {
    return name + ", Zeile " + std::to_string(line);
}

// "NAME, Zeile N: text"
inline std::string lineMessage(const std::string& name, int line, const std::string& text) {
    return linePlace(name, line) + ": " + text;
}

// "PLACE: text", or the text alone where no place is known.
inline std::string placedMessage(const std::string& place, const std::string& text) {
    return place.empty() ? text : place + ": " + text;
}

}  // namespace orlenta::commands

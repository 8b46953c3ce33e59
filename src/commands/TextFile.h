#pragma once

// The small text files users give the tool (recipes, defect lists): read with
// a size limit and checked before any line is parsed. Accepted is UTF-8
// without a byte-order mark, lines ended by LF (the last may lack it), no
// control characters but the tab, and no line longer than a limit. Each
// refusal is a FileFormatError naming the file and the line.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/Errors.h"

namespace orlenta::commands {

struct TextLine {
    int number = 0;  // from 1
    std::string_view text;
};

// The lines of a file's text, checked as above; name is the file as shown.
std::vector<TextLine> checkedLines(std::string_view text, const std::string& name,
                                   std::size_t maxLineBytes);
// The same, one line after another, for files of many lines: each is
// checked just before use is given it.
void forEachCheckedLine(std::string_view text, const std::string& name, std::size_t maxLineBytes,
                        const std::function<void(const TextLine&)>& use);

// The first fault that keeps text from standing in a line of such a file
// (a line end, a control character, broken UTF-8), or "" when there is none.
std::string lineFault(std::string_view text);

// The file's bytes. Throws FileFormatError when it cannot be read, is no
// plain file (a pipe, a device: "NAME ist keine gewöhnliche Datei") or holds
// more than maxBytes (which is never read whole).
std::string readSmallFile(const std::filesystem::path& file, std::size_t maxBytes);

}  // namespace orlenta::commands

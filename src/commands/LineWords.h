#pragma once

// A line of a recipe as words. Words are separated by spaces or tabs; "#"
// outside quotes starts a comment that runs to the end of the line. A word in
// double quotes may hold spaces, tabs and "#"; inside the quotes \" stands for
// " and \\ for \, and no other backslash may stand. Outside quotes a backslash
// is itself, and a quote may only open a word.

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orlenta::commands {

// Throws WordError for an unclosed quote, a quote inside a word, a word right
// after a closing quote, or a backslash other than the two above.
std::vector<std::string> splitWords(std::string_view line);

// The words as one line that splitWords gives back; only words that need it
// are quoted. Throws WordError for a word that cannot stand in a line (a line
// end, another control character but the tab, broken UTF-8).
std::string joinWords(std::span<const std::string> words);

}  // namespace orlenta::commands

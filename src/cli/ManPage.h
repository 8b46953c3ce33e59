#pragma once

// The manual page of orlenta-cli, made from its --help text so the two never
// disagree. The help text's layout carries the structure:
//
//   first line "NAME: description"  -> the name section
//   "Heading:" alone on its line,
//   followed by indented lines      -> a section (a note in parentheses
//                                      after the heading becomes its first
//                                      paragraph)
//   lines at the left margin        -> filled paragraphs
//   indented sentences at one depth -> filled paragraphs
//   other indented lines            -> kept line for line
//
// Text before the first heading goes to a description section. Every "-" is
// written as a minus sign, so options can be copied from the page.

#include <string>
#include <string_view>

namespace orlenta::cli {

// troff source for man(7), UTF-8; version goes into the page's footer.
std::string manPage(std::string_view helpText, std::string_view version);

}  // namespace orlenta::cli

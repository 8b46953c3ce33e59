/*
 * Strips every "&" and one closing ellipsis character from a menu caption: "&Drehen…" becomes
 * "Drehen", while three plain dots stay.
 */
#include "commands/Definition.h"

namespace orlenta::commands {

std::string plainCaption(std::string_view caption) {
    std::string plain;
    for (const char c : caption) {
        if (c != '&') plain += c;
    }
    const std::string_view ellipsis = "…";
    if (plain.ends_with(ellipsis)) plain.resize(plain.size() - ellipsis.size());
    return plain;
}

}  // namespace orlenta::commands

// The command-line tool's argument parser on any argument list: the input's
// NUL bytes separate the arguments. A list is refused with UsageError or
// WordError or accepted as one of its requests; nothing else.

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "commands/Errors.h"
#include "commands/OperationWords.h"

namespace {

// At most 12 digits after an optional sign keeps the value far inside 64 bits, so the library call
// in checkNumber cannot overflow. Empty text and a lone sign have no digits and are turned down.
bool isPlainNumber(const std::string& text) {
    const std::size_t start = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
    const std::size_t digits = text.size() - start;
    return digits >= 1 && digits <= 12 &&
           text.find_first_not_of("0123456789", start) == std::string::npos;
}

// Short numbers against the standard library's reading of them.
void checkNumber(const std::string& text) {
    const std::optional<std::int64_t> value = orlenta::commands::parseWholeNumber(text);
    // Checked for every text, plain or not: an accepted value lies within the ceiling on both
    // sides of zero.
    if (value &&
        (*value > orlenta::commands::kNumberCeiling || *value < -orlenta::commands::kNumberCeiling))
        __builtin_trap();
    if (!isPlainNumber(text)) return;
    // from_chars reads a minus sign but no plus, so "+5" is handed over as "5" and "-5" as it
    // stands.
    const char* begin = text.data() + (text[0] == '+' ? 1 : 0);
    std::int64_t expected = 0;
    std::from_chars(begin, text.data() + text.size(), expected);
    // An empty optional differs from every number, so this also traps when the parser refuses a
    // plain number.
    if (value != expected) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The list starts with one empty argument and each NUL opens another, so "a", NUL, NUL, "b"
    // gives "a", "" and "b".
    std::vector<std::string> arguments(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            arguments.emplace_back();
        } else {
            arguments.back() += static_cast<char>(data[i]);
        }
    }
    // Only an empty input stands for a call without arguments.
    if (size == 0) arguments.clear();
    for (const std::string& argument : arguments)
        checkNumber(argument);
    try {
        const orlenta::cli::CommandLine parsed = orlenta::cli::parseCommandLine(arguments);
        if (const auto* request = std::get_if<orlenta::cli::Request>(&parsed)) {
            // Equal answers mean both or neither are set; a request must name exactly one
            // destination.
            if (request->output.has_value() == request->outputFolder.has_value()) __builtin_trap();
            if (request->inputs.empty()) __builtin_trap();
            if (request->output && request->inputs.size() != 1) __builtin_trap();
            if (request->jobs && (*request->jobs < 1 || *request->jobs > orlenta::cli::kMaxJobs))
                __builtin_trap();
        }
        if (const auto* find = std::get_if<orlenta::cli::FindDefectsRequest>(&parsed)) {
            if (find->darks.empty()) __builtin_trap();
        }
    } catch (const orlenta::cli::UsageError&) {
    } catch (const orlenta::commands::WordError&) {
    }
    return 0;
}

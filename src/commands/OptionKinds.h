/*
 * Templates that build the Option<P> entries an operation's words are parsed with and written back
 * from. Each one captures a pointer to a member of P and fills in two closures: apply stores the
 * option's text in the field or throws WordError, and value gives the field as text, or nullopt
 * when there is nothing to write. The gray-level and count kinds start from number() and add or
 * replace a closure, and required() marks an option that is already built. The closures keep views
 * of the names and texts passed in, not copies, so those must outlive the option, as string
 * literals do.
 */
#pragma once

// The kinds of options the operations take, each bound to a field of the
// parameter struct: parsing, writing back and the default shown in the
// help all follow from the field.

#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "commands/Definition.h"
#include "commands/GrayLevel.h"
#include "commands/OperationWords.h"

namespace orlenta::commands::options {

// A whole number within 32 bits, as the dialogs' numeric edits hold it.
template <typename P>
Option<P> number(std::string_view name, std::string_view metavar, int P::*field,
                 std::string_view help) {
    return {.name = name,
            .metavar = metavar,
            .help = help,
            .apply =
                [name, field](P& params, const std::string& text) {
                    // The range is checked in 64 bits before the cast, so narrowing cannot change
                    // the number: 2147483648 throws a WordError instead of turning negative.
                    // Longer digit strings come back from parseWholeNumber as +-2^40 and fail the
                    // same check.
                    params.*field = static_cast<int>(
                        numberInRange(name, text, std::numeric_limits<std::int32_t>::min(),
                                      std::numeric_limits<std::int32_t>::max()));
                },
            .value = [field](const P& params) -> std::optional<std::string> {
                return std::to_string(params.*field);
            },
            .showsDefault = true};
}

// A gray level, in the scale of the frame the operation runs on (0 .. its
// white level); the field's default is the 8-bit one.
template <typename P>
Option<P> grayLevel(std::string_view name, std::string_view metavar, int P::*field,
                    std::string_view help) {
    // Parsing and writing back are those of a plain number. The rescale closure is what makes it a
    // gray level, since inScaleOf passes over every option without one; from and to are white
    // levels.
    Option<P> option = number(name, metavar, field, help);
    option.rescale = [field](P& params, int from, int to) {
        params.*field = scaledGray(params.*field, from, to);
    };
    return option;
}

// A number of times, 0 or more.
template <typename P>
Option<P> count(std::string_view name, std::string_view metavar, int P::*field,
                std::string_view help) {
    Option<P> option = number(name, metavar, field, help);
    // The capture copies number()'s apply before the assignment replaces it, so the new closure
    // calls the plain parser and not itself.
    option.apply = [name, field, apply = option.apply](P& params, const std::string& text) {
        apply(params, text);
        // The parser has stored the number by now, so it is read back from the field; after a
        // WordError for "-1" the field holds -1.
        if (params.*field < 0) {
            throw WordError(std::string(name) + " erwartet eine Anzahl ab 0, nicht " +
                            std::to_string(params.*field));
        }
    };
    return option;
}

// One of the values 0 .. values - 1 of an enumeration, given as its number;
// expected names them for the error ("0, 1 oder 2").
template <typename P, typename E>
Option<P> numberedChoice(std::string_view name, std::string_view metavar, E P::*field, int values,
                         std::string_view expected, std::string_view help) {
    return {.name = name,
            .metavar = metavar,
            .help = help,
            .apply =
                [name, field, values, expected](P& params, const std::string& text) {
                    // Read over the whole 32-bit range first, so that 7 with values = 3 gets the
                    // message that lists the choices. Only text that is no number, or a number
                    // beyond 32 bits, fails inside numberInRange.
                    const auto value = static_cast<int>(
                        numberInRange(name, text, std::numeric_limits<std::int32_t>::min(),
                                      std::numeric_limits<std::int32_t>::max()));
                    if (value < 0 || value >= values) {
                        throw WordError(std::string(name) + " erwartet " + std::string(expected) +
                                        ", nicht " + std::to_string(value));
                    }
                    // The cast relies on the enumeration numbering its values from 0 without gaps;
                    // values must grow with it when an enumerator is added.
                    params.*field = static_cast<E>(value);
                },
            .value = [field](const P& params) -> std::optional<std::string> {
                return std::to_string(static_cast<int>(params.*field));
            }};
}

// One of a few words, each standing for a value of the field.
template <typename P, typename E>
Option<P> wordChoice(std::string_view name, std::string_view metavar, E P::*field,
                     std::vector<std::pair<std::string_view, E>> words, std::string_view help) {
    return {.name = name,
            .metavar = metavar,
            .help = help,
            .apply =
                [name, field, words](P& params, const std::string& text) {
                    // The list of words grows while the search runs and is complete only on a
                    // miss. For three words a, b and c the separators are "", ", " and " oder ",
                    // which gives "a, b oder c".
                    std::string expected;
                    for (std::size_t i = 0; i < words.size(); ++i) {
                        if (words[i].first == text) {
                            params.*field = words[i].second;
                            return;
                        }
                        expected += (i == 0                  ? ""
                                     : i + 1 == words.size() ? " oder "
                                                             : ", ") +
                                    std::string(words[i].first);
                    }
                    throw WordError(std::string(name) + " erwartet " + expected + ", nicht " +
                                    inQuotes(text));
                },
            .value = [field, words](const P& params) -> std::optional<std::string> {
                // The first pair with the field's value wins, so of two words for one value the
                // earlier is written back.
                for (const auto& [word, value] : words) {
                    if (params.*field == value) return std::string(word);
                }
                // A value without a word of its own leaves the option out of the written words.
                return std::nullopt;
            }};
}

// An option without a metavar. Its apply ignores the text and can only switch the field on, so a
// flag that is true by default could not be turned off by words. A set flag returns a value
// without text, which differs from the nullopt of an unset one.
template <typename P>
Option<P> flag(std::string_view name, bool P::*field, std::string_view help) {
    return {.name = name,
            .help = help,
            .apply = [field](P& params, const std::string&) { params.*field = true; },
            .value = [field](const P& params) -> std::optional<std::string> {
                if (!(params.*field)) return std::nullopt;
                return std::string();
            }};
}

// A file name, taken as written.
template <typename P>
Option<P> file(std::string_view name, std::string_view metavar,
               std::optional<std::filesystem::path> P::*field, std::string_view help) {
    // An unset path gives nullopt and is not written back.
    return {.name = name,
            .metavar = metavar,
            .help = help,
            .apply = [field](P& params, const std::string& text) { params.*field = text; },
            .value = [field](const P& params) -> std::optional<std::string> {
                if (!(params.*field)) return std::nullopt;
                return (params.*field)->string();
            }};
}

// The overload for a path that is not optional, chosen by the type of the field. Such a field
// cannot say that it was left out, so value returns its text even when the path is empty.
template <typename P>
Option<P> file(std::string_view name, std::string_view metavar, std::filesystem::path P::*field,
               std::string_view help) {
    return {.name = name,
            .metavar = metavar,
            .help = help,
            .apply = [field](P& params, const std::string& text) { params.*field = text; },
            .value = [field](const P& params) -> std::optional<std::string> {
                return (params.*field).string();
            }};
}

// A seed of the random generator, 0 .. 2^32 - 1; none when left out.
template <typename P>
Option<P> seed(std::string_view name, std::string_view metavar,
               std::optional<std::uint32_t> P::*field, std::string_view help) {
    return {.name = name,
            .metavar = metavar,
            .help = help,
            .apply =
                [name, field](P& params, const std::string& text) {
                    // The upper bound 4294967295 fits the 64-bit parameter, and the lower bound 0
                    // refuses negative numbers that the cast would otherwise wrap round.
                    params.*field = static_cast<std::uint32_t>(
                        numberInRange(name, text, 0, std::numeric_limits<std::uint32_t>::max()));
                },
            .value = [field](const P& params) -> std::optional<std::string> {
                // A missing seed stays missing when the words are written, so withSeeds can still
                // tell it from a given one.
                if (!(params.*field)) return std::nullopt;
                return std::to_string(*(params.*field));
            }};
}

// The operation needs the option; values says what it takes.
template <typename P>
Option<P> required(Option<P> option, std::string_view values) {
    // Works on its own copy and returns it, so it can wrap a call of any kind above.
    option.required = true;
    option.requiredValues = values;
    return option;
}

}  // namespace orlenta::commands::options

#pragma once

// What a second start sends to the running copy: its working folder and its
// command-line parameters, in a small binary form of our own. Plain C++ so the
// parser can be fed anything.
//
//   4 bytes  magic "OBVI"
//   1 byte   version (1)
//   1 byte   number of parameters, 0 to 10
//   then the working folder and each parameter: a 32-bit little-endian byte
//   count and that many bytes of UTF-8 (no NUL, no surrogates, shortest forms).
//
// Characters are counted as the system counts text length, in UTF-16 units:
// one outside the Basic Multilingual Plane counts two.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orlenta {

inline constexpr std::size_t kMaxHandedParameters = 10;
inline constexpr std::size_t kMaxParameterCharacters = 300;
inline constexpr std::size_t kMaxFolderBytes = 4096;
inline constexpr std::size_t kMaxInstanceMessageBytes = 64 * 1024;

struct InstanceMessage {
    std::string workingFolder;            // UTF-8; may be empty
    std::vector<std::string> parameters;  // UTF-8, as the second start was given them

    bool operator==(const InstanceMessage&) const = default;
};

// The first utf8 characters up to maxCharacters, never half a character (a
// pair that would straddle the limit is left out whole). utf8 must be valid.
std::string cutToCharacters(std::string_view utf8, std::size_t maxCharacters);

// What a second start hands over of its parameters: the first ten, each cut to
// 300 characters.
std::vector<std::string> handedOverParameters(const std::vector<std::string>& parameters);

// Throws std::invalid_argument for a message the parser would refuse: more
// than ten parameters, a parameter over 300 characters, a folder over 4096
// bytes, text that is not valid UTF-8 or holds NUL.
std::vector<std::uint8_t> encodeInstanceMessage(const InstanceMessage& message);

enum class ParseStatus : std::uint8_t {
    Complete,    // exactly one whole message, nothing after it
    Incomplete,  // a valid beginning; more bytes may complete it
    Invalid,     // no more bytes can make it a message
};

struct ParseResult {
    ParseStatus status = ParseStatus::Invalid;
    InstanceMessage message;  // filled only when Complete
};

ParseResult parseInstanceMessage(std::span<const std::uint8_t> bytes);

}  // namespace orlenta

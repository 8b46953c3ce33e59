/*
 * Packs a working folder and parameters into bytes and reads them back from a buffer that may
 * still be filling. The encoder throws on text over the limits instead of cutting it, so
 * parameters go through handedOverParameters first. Encoder and parser both check text with
 * utf16Length and so agree on what is valid. The parser keeps no state: after Incomplete, it is
 * called again with the whole buffer, not just the new bytes.
 */
#include "app/InstanceMessage.h"

#include <algorithm>
#include <array>
#include <optional>
#include <stdexcept>

namespace orlenta {

namespace {

constexpr std::array<std::uint8_t, 4> kMagic = {'O', 'B', 'V', 'I'};
constexpr std::uint8_t kVersion = 1;
constexpr std::size_t kHeaderBytes = kMagic.size() + 2;
constexpr std::size_t kLengthBytes = 4;
// A UTF-16 unit never takes more than three bytes of UTF-8.
constexpr std::size_t kMaxParameterBytes = 3 * kMaxParameterCharacters;

// Bytes of the sequence a lead byte starts, 0 for a byte that starts none.
std::size_t sequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    // C0 and C1 are left out because they could only start overlong forms, which is why
    // utf16Length tests only lengths 3 and 4 for those.
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// The length in UTF-16 units of strict UTF-8 without NUL; nothing for anything else.
std::optional<std::size_t> utf16Length(std::string_view text) {
    std::size_t units = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = sequenceLength(lead);
        // The length test keeps the inner loop inside the text. NUL needs its own test, as it
        // counts as a one-byte sequence.
        if (lead == 0 || length == 0 || text.size() - i < length) return std::nullopt;
        // The mask keeps the lead byte's payload bits: for E2 82 AC, 0x7F >> 3 is 0x0F, which
        // leaves 2, and the two following bytes make it 0x20AC.
        char32_t code = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return std::nullopt;
            code = (code << 6) | (next & 0x3F);
        }
        const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
        const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
        if (overlong || surrogate || code > 0x10FFFF) return std::nullopt;
        units += code >= 0x10000 ? 2 : 1;
        i += length;
    }
    return units;
}

void appendText(std::vector<std::uint8_t>& out, std::string_view text) {
    const auto size = static_cast<std::uint32_t>(text.size());
    // Low byte first: a size of 300 is written as 2C 01 00 00.
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>(size >> shift));
    out.insert(out.end(), text.begin(), text.end());
}

}  // namespace

std::string cutToCharacters(std::string_view utf8, std::size_t maxCharacters) {
    std::size_t units = 0;
    std::size_t end = 0;
    while (end < utf8.size()) {
        // At least 1, so a byte that starts no sequence still moves the loop forward.
        const std::size_t length =
            std::max<std::size_t>(1, sequenceLength(static_cast<unsigned char>(utf8[end])));
        const std::size_t characterUnits = length == 4 ? 2 : 1;
        // With 299 of 300 units used, a four-byte character would make 301, so the cut ends at
        // 299.
        if (units + characterUnits > maxCharacters) break;
        units += characterUnits;
        end = std::min(utf8.size(), end + length);
    }
    return std::string(utf8.substr(0, end));
}

std::vector<std::string> handedOverParameters(const std::vector<std::string>& parameters) {
    std::vector<std::string> handed;
    const std::size_t count = std::min(parameters.size(), kMaxHandedParameters);
    for (std::size_t i = 0; i < count; ++i)
        handed.push_back(cutToCharacters(parameters[i], kMaxParameterCharacters));
    return handed;
}

std::vector<std::uint8_t> encodeInstanceMessage(const InstanceMessage& message) {
    // All checks come before the first byte is written; this one also ensures that the count fits
    // its single byte.
    if (message.parameters.size() > kMaxHandedParameters)
        throw std::invalid_argument("more than ten parameters");
    if (message.workingFolder.size() > kMaxFolderBytes || !utf16Length(message.workingFolder))
        throw std::invalid_argument("working folder too long or not UTF-8");
    for (const std::string& parameter : message.parameters) {
        const auto units = utf16Length(parameter);
        if (!units || *units > kMaxParameterCharacters)
            throw std::invalid_argument("parameter too long or not UTF-8");
    }
    std::vector<std::uint8_t> out(kMagic.begin(), kMagic.end());
    out.push_back(kVersion);
    out.push_back(static_cast<std::uint8_t>(message.parameters.size()));
    appendText(out, message.workingFolder);
    for (const std::string& parameter : message.parameters)
        appendText(out, parameter);
    return out;
}

ParseResult parseInstanceMessage(std::span<const std::uint8_t> bytes) {
    const ParseResult invalid{ParseStatus::Invalid, {}};
    const ParseResult incomplete{ParseStatus::Incomplete, {}};
    if (bytes.size() > kMaxInstanceMessageBytes) return invalid;

    // Whatever has arrived is checked at once, so garbage is refused early.
    const std::size_t magicPart = std::min(bytes.size(), kMagic.size());
    // Only the bytes present are compared: "OB" passes and ends as Incomplete below, while "OX" is
    // refused here.
    if (!std::equal(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(magicPart),
                    kMagic.begin()))
        return invalid;
    if (bytes.size() > kMagic.size() && bytes[kMagic.size()] != kVersion) return invalid;
    if (bytes.size() > kMagic.size() + 1 && bytes[kMagic.size() + 1] > kMaxHandedParameters)
        return invalid;
    if (bytes.size() < kHeaderBytes) return incomplete;

    const std::size_t count = bytes[kMagic.size() + 1];
    ParseResult result{ParseStatus::Complete, {}};
    std::size_t pos = kHeaderBytes;
    // One round more than there are parameters, since round 0 reads the folder.
    for (std::size_t i = 0; i <= count; ++i) {
        const bool folder = i == 0;
        // pos never passes the end of the buffer, so this unsigned subtraction cannot wrap.
        if (bytes.size() - pos < kLengthBytes) return incomplete;
        std::size_t length = 0;
        for (std::size_t k = 0; k < kLengthBytes; ++k)
            length |= static_cast<std::size_t>(bytes[pos + k]) << (8 * k);
        pos += kLengthBytes;
        // Tested before waiting for the text, so an excessive length is refused at once instead of
        // asking for more bytes.
        if (length > (folder ? kMaxFolderBytes : kMaxParameterBytes)) return invalid;
        if (bytes.size() - pos < length) return incomplete;

        std::string text(reinterpret_cast<const char*>(bytes.data() + pos), length);
        pos += length;
        const auto units = utf16Length(text);
        // The byte limit alone is not enough: 900 ASCII bytes pass it but are 900 units, over the
        // limit of 300.
        if (!units || (!folder && *units > kMaxParameterCharacters)) return invalid;
        if (folder) {
            result.message.workingFolder = std::move(text);
        } else {
            result.message.parameters.push_back(std::move(text));
        }
    }
    // Bytes left over after the last parameter spoil an otherwise whole message.
    return pos == bytes.size() ? result : invalid;
}

}  // namespace orlenta

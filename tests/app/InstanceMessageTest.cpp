// The message a second start sends: what the encoder writes comes back whole,
// and the parser refuses anything else, as early as the bytes show it.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "app/InstanceMessage.h"

using namespace orlenta;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Round trips, truncated input and handmade bad messages pin down the format from both sides,
// encoder and parser. Good messages come from the encoder; broken ones are put together by raw,
// which obeys no limit, and statusOf reduces the parser's answer to its status. The last tests
// cover the step before encoding, where parameters are cut and counted so that the encoder accepts
// them.
std::string repeated(const std::string& piece, std::size_t times) {
    std::string text;
    for (std::size_t i = 0; i < times; ++i)
        text += piece;
    return text;
}

const std::string kEuro = "\xE2\x82\xAC";       // one unit, three bytes
const std::string kLaugh = "\xF0\x9F\x98\x80";  // two units (a surrogate pair), four bytes

// A message as the wire carries it, written by hand so the tests can break its rules.
Bytes raw(std::uint8_t count, const std::vector<std::string>& texts, const char* magic = "OBVI",
          std::uint8_t version = 1) {
    // Exactly four bytes are copied, so magic must have at least four characters.
    Bytes out(magic, magic + 4);
    out.push_back(version);
    // The count is written as given and not compared with texts, so a test can announce eleven
    // parameters and supply none. The first text is the working folder and is not counted.
    out.push_back(count);
    for (const std::string& text : texts) {
        const auto size = static_cast<std::uint32_t>(text.size());
        // The length goes out as four bytes, lowest first: 301 is 0x12D and becomes 2D 01 00 00.
        for (int shift = 0; shift < 32; shift += 8)
            out.push_back(static_cast<std::uint8_t>(size >> shift));
        out.insert(out.end(), text.begin(), text.end());
    }
    return out;
}

ParseStatus statusOf(const Bytes& bytes) {
    return parseInstanceMessage(bytes).status;
}

std::vector<std::string> numbered(std::size_t count) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < count; ++i)
        names.push_back("/bilder/" + std::to_string(i) + ".png");
    return names;
}

TEST(InstanceMessage, WhatIsEncodedParsesBackWhole) {
    // Several rows sit exactly on a limit: ten parameters, a folder of kMaxFolderBytes, texts of
    // 300. That 300 counts UTF-16 units, not bytes: 300 euro signs take 900 bytes, and 150
    // laughing faces take 600 bytes but 300 units.
    const std::vector<InstanceMessage> messages = {
        {"/home/anna/", {}},
        {"", {""}},
        {"/home/anna", numbered(10)},
        {"/tmp/ä ö/", {"bild mit leerzeichen.png", "relativ/bild.bmp", "-x"}},
        {repeated("f", kMaxFolderBytes), {repeated("a", 300)}},
        {"/", {repeated(kEuro, 300), repeated(kLaugh, 150), repeated("ä", 300)}},
    };
    for (const InstanceMessage& message : messages) {
        const ParseResult result = parseInstanceMessage(encodeInstanceMessage(message));
        EXPECT_EQ(result.status, ParseStatus::Complete) << message.workingFolder;
        EXPECT_EQ(result.message, message) << message.workingFolder;
    }
}

TEST(InstanceMessage, EveryBeginningOfAMessageWaitsForMore) {
    const Bytes whole = encodeInstanceMessage({"/home/anna/", numbered(10)});
    // Starts with no bytes at all and stops one byte short of the whole, so each cut inside the
    // header, a length or a text must ask for more instead of being refused.
    for (std::size_t size = 0; size < whole.size(); ++size) {
        const Bytes part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
        EXPECT_EQ(statusOf(part), ParseStatus::Incomplete) << size << " bytes";
    }
}

TEST(InstanceMessage, RefusesWhatNoMoreBytesCanRepair) {
    Bytes trailing = encodeInstanceMessage({"/", {"a.png"}});
    trailing.push_back(0);
    // A length above the limit is refused before its text arrives.
    Bytes hugeLength = raw(0, {});
    // raw(0, {}) ends after the header, so these four bytes are read as the folder's length,
    // 4294967295, with no text behind them.
    hugeLength.insert(hugeLength.end(), {0xFF, 0xFF, 0xFF, 0xFF});
    Bytes oversized = encodeInstanceMessage({"/", {}});
    // The bytes begin with a valid message and are padded to one byte over the limit.
    oversized.resize(kMaxInstanceMessageBytes + 1, 'x');

    // The rows with 11 and 255 parameters carry no texts, so the count byte alone must condemn
    // them. Likewise a single 'X' must be refused at once, because no further byte can turn it
    // into the magic.
    const struct {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"garbage", Bytes{'G', 'E', 'T', ' ', '/'}},
        {"wrong magic", raw(0, {"/"}, "OBVX")},
        {"wrong magic, only its first byte", Bytes{'X'}},
        {"unknown version", raw(0, {"/"}, "OBVI", 2)},
        {"eleven parameters", raw(11, {})},
        {"255 parameters", raw(255, {})},
        {"parameter of 301 characters", raw(1, {"/", repeated("a", 301)})},
        {"parameter of 302 units in pairs", raw(1, {"/", repeated(kLaugh, 151)})},
        {"parameter of 301 three-byte characters", raw(1, {"/", repeated(kEuro, 301)})},
        {"folder over its byte limit", raw(0, {repeated("f", kMaxFolderBytes + 1)})},
        {"huge length field", hugeLength},
        {"NUL inside", raw(1, {"/", std::string("a\0b", 3)})},
        {"lone continuation byte", raw(1, {"/", "a\x80"})},
        {"overlong slash", raw(1, {"/", "\xC0\xAF"})},
        {"overlong three bytes", raw(1, {"/", "\xE0\x80\xAF"})},
        {"encoded surrogate", raw(1, {"/", "\xED\xA0\x80"})},
        {"beyond U+10FFFF", raw(1, {"/", "\xF4\x90\x80\x80"})},
        {"sequence cut by its length", raw(1, {"/", "\xE2\x82"})},
        {"folder not UTF-8", raw(0, {"\xFF"})},
        {"a byte after the message", trailing},
        {"over 64 KiB", oversized},
    };
    // In the UTF-8 rows, C0 AF is a two-byte spelling of the slash 2F, F4 90 80 80 would be
    // U+110000, and E2 82 lacks the third byte its lead byte announces.
    for (const auto& c : cases)
        EXPECT_EQ(statusOf(c.bytes), ParseStatus::Invalid) << c.what;
}

TEST(InstanceMessage, EncoderRefusesWhatTheParserWould) {
    // The third row has 150 pairs and one letter, 301 units. The NUL row passes its length
    // explicitly, since a plain literal would end at the NUL.
    const InstanceMessage cases[] = {
        {"/", numbered(11)},
        {"/", {repeated("a", 301)}},
        {"/", {repeated(kLaugh, 150) + "a"}},
        {"/", {"\xFF"}},
        {"/", {std::string("a\0b", 3)}},
        {repeated("f", kMaxFolderBytes + 1), {}},
    };
    for (const InstanceMessage& message : cases)
        EXPECT_THROW(encodeInstanceMessage(message), std::invalid_argument);
}

TEST(InstanceMessage, CutsWholeCharactersAtTheLimit) {
    // The limit counts UTF-16 units and a pair is never split. After 299 letters a pair would end
    // at 301, so 299 units remain; after 298 it ends at 300 and stays. Three pairs under a limit
    // of 5 give two pairs, 4 units.
    const struct {
        const char* what;
        std::string text;
        std::size_t limit;
        std::string expected;
    } cases[] = {
        {"short text stays", "bild.png", 300, "bild.png"},
        {"empty", "", 300, ""},
        {"exactly the limit", repeated("a", 300), 300, repeated("a", 300)},
        {"ASCII cut", repeated("a", 400), 300, repeated("a", 300)},
        {"two-byte characters cut by characters", repeated("ä", 400), 300, repeated("ä", 300)},
        {"a pair that would straddle the limit is left out", repeated("a", 299) + kLaugh + "b", 300,
         repeated("a", 299)},
        {"a pair that ends at the limit stays", repeated("a", 298) + kLaugh + "b", 300,
         repeated("a", 298) + kLaugh},
        {"pairs only", repeated(kLaugh, 3), 5, repeated(kLaugh, 2)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cutToCharacters(c.text, c.limit), c.expected) << c.what;
}

TEST(InstanceMessage, HandsOverTheFirstTenParametersEachCut) {
    std::vector<std::string> given = numbered(12);
    given[0] = repeated("x", 400);
    const std::vector<std::string> handed = handedOverParameters(given);
    // ASSERT rather than EXPECT, because the indexing below needs all ten entries.
    ASSERT_EQ(handed.size(), 10u);
    EXPECT_EQ(handed[0], repeated("x", 300));
    // The tenth entry is still the tenth given, so the surplus is dropped from the end and the
    // order is kept.
    EXPECT_EQ(handed[9], given[9]);
    EXPECT_NO_THROW(encodeInstanceMessage({"/", handed}));
}

}  // namespace

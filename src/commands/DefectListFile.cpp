/*
 * Turns defect list text into rows, columns and pixels, writes such lists back, and words the
 * warnings for entries that miss a picture. Parsing stores each entry together with its line
 * number in parallel vectors, and entriesOutside later indexes both with one counter, so a push to
 * one needs a push to the other. Coordinates are held against the number range while parsing and
 * against the picture size only in entriesOutside.
 */
#include "commands/DefectListFile.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>

#include "codecs/Writers.h"
#include "commands/Errors.h"
#include "commands/OperationWords.h"
#include "commands/TextFile.h"

namespace orlenta::commands {

namespace {

constexpr std::string_view kRowWord = "zeile";
constexpr std::string_view kColumnWord = "spalte";
// Kept as 64 bits to compare directly with the result of parseWholeNumber; coordinate narrows to
// int only after this comparison.
constexpr std::int64_t kLargest = std::numeric_limits<std::int32_t>::max();
const std::string kExpectedText = "erwartet „SPALTE ZEILE 0“, „zeile N“ oder „spalte N“";
const std::string kNotAListText = "keine Defektliste: " + kExpectedText;
const std::string kHeader =
    "# Defektliste: Pixel als \"SPALTE ZEILE 0\", ganze Zeilen und Spalten als \"zeile N\" "
    "und \"spalte N\"\n";

// The returned views point into line and are valid only as long as its text. Runs of blanks count
// as one: "zeile  7 " gives "zeile" and "7", and a blank line gives no words.
std::vector<std::string_view> blankSeparated(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (true) {
        i = line.find_first_not_of(" \t", i);
        if (i == std::string_view::npos) return words;
        const std::size_t end = line.find_first_of(" \t", i);
        // For the last word end is npos; the oversized length is then clipped by substr to the end
        // of the line.
        words.push_back(line.substr(i, end - i));
        if (end == std::string_view::npos) return words;
        i = end;
    }
}

// Digits only, 0 .. kLargest.
std::optional<int> coordinate(std::string_view word) {
    // Needed before parseWholeNumber, which accepts a sign: "+5" and "-0" end here.
    if (word.empty() || word.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    const std::optional<std::int64_t> value = parseWholeNumber(std::string(word));
    // Relies on kNumberCeiling lying above kLargest: longer digit strings are capped there instead
    // of wrapping, so they still compare as too large.
    if (!value || *value > kLargest) return std::nullopt;
    return static_cast<int>(*value);
}

std::string outsideText(const DefectListFile& list, int line, const std::string& what, int width,
                        int height) {
    return lineMessage(list.name, line,
                       what + " liegt außerhalb des Bildes (" + std::to_string(width) + " x " +
                           std::to_string(height) + ") und wird übersprungen");
}

std::string restOutsideText(const DefectListFile& list, std::size_t count, int width, int height) {
    // Appended, not added: GCC 12 at -O3 warns falsely on "(" + std::string&&.
    std::string size = "(";
    size += std::to_string(width) + " x " + std::to_string(height) + ")";
    return list.name + ": " +
           (count == 1
                ? "1 weiterer Eintrag liegt außerhalb des Bildes " + size + " und wird übersprungen"
                : std::to_string(count) + " weitere Einträge liegen außerhalb des Bildes " + size +
                      " und werden übersprungen");
}

// An entry outside the picture, named by its line when it is among the first.
struct Outside {
    int line = 0;
    std::string what;
};

// The entries of one kind outside the picture: all are counted, the first
// ones (by line, as they were read) kept.
template <typename Entry, typename IsOutside, typename Describe>
std::size_t collectOutside(const std::vector<Entry>& entries, const std::vector<int>& lines,
                           IsOutside isOutside, Describe describe, std::vector<Outside>& first) {
    std::size_t count = 0;
    // Counted per call, not taken from first.size(): first is shared by the three kinds, and
    // outside rows would otherwise use up the places of pixels that stand on earlier lines.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!isOutside(entries[i])) continue;
        ++count;
        // Only kept entries are described, so a list with millions of misses builds few strings.
        if (kept < kOutsideEntriesNamed) {
            first.push_back({lines[i], describe(entries[i])});
            ++kept;
        }
    }
    return count;
}

// What an entry line holds when the file is a defect list at all: numbers
// (in any form, so that a faulty one is named) and the two words.
bool looksLikeAnEntry(const std::vector<std::string_view>& words) {
    // Tests characters, not form: "12-5" passes here and is named later as a bad number, while "12
    // x 0" fails because of the "x".
    return std::all_of(words.begin(), words.end(), [](std::string_view word) {
        return word == kRowWord || word == kColumnWord ||
               word.find_first_not_of("0123456789+-") == std::string_view::npos;
    });
}

}  // namespace

// The first bad line throws, so no partial list is returned; a text of comments and blank lines
// gives an empty list.
DefectListFile parseDefectList(std::string_view text, const std::string& name) {
    DefectListFile list{name, {}, {}, {}, {}};
    // Comment and blank lines return before this is set, so a "#" heading does not yet allow later
    // lines to be quoted.
    bool entrySeen = false;
    // Line by line: a list of millions of entries is held once, as entries.
    forEachCheckedLine(text, name, kMaxDefectListLineBytes, [&](const TextLine& line) {
        // Without a "#" find gives npos and substr keeps the whole line.
        const std::string_view content = line.text.substr(0, line.text.find('#'));
        const std::vector<std::string_view> words = blankSeparated(content);
        if (words.empty()) return;
        // Does not return: the code after each call, such as the dereference of value in number,
        // depends on the throw.
        const auto fail = [&](const std::string& why) {
            throw FileFormatError(lineMessage(name, line.number, why));
        };
        // Until an entry shows that the file is a defect list, a line that
        // cannot be one is not shown: it may be any file's first line, such
        // as a password entry.
        if (!entrySeen && !looksLikeAnEntry(words)) fail(kNotAListText);
        const auto number = [&](std::string_view word, const char* what) {
            const std::optional<int> value = coordinate(word);
            if (!value) {
                fail(inQuotes(word) + " ist keine " + what + " von 0 bis " +
                     std::to_string(kLargest));
            }
            return *value;
        };
        const bool lineEntry = words.front() == kRowWord || words.front() == kColumnWord;
        // Fixes the word count before words[1] and words[2] are read. The first word decides:
        // "zeile 7" needs two words, "12 7 0" three.
        if (words.size() != (lineEntry ? 2u : 3u)) {
            std::string shown(content);
            // The end is trimmed first, then the start; blanks between words stay. content holds
            // at least one word here, so both searches find a character.
            shown.erase(shown.find_last_not_of(" \t") + 1);
            shown.erase(0, shown.find_first_not_of(" \t"));
            fail(kExpectedText + ", nicht " + inQuotes(shown));
        }
        if (words.front() == kRowWord) {
            list.defects.rows.push_back(number(words[1], "Zeilennummer"));
            list.rowLines.push_back(line.number);
        } else if (words.front() == kColumnWord) {
            list.defects.columns.push_back(number(words[1], "Spaltennummer"));
            list.columnLines.push_back(line.number);
        } else {
            // Column before row: "12 7 0" becomes x = 12, y = 7. The third word is checked like a
            // coordinate and then dropped, so "12 7 -1" is refused.
            const int x = number(words[0], "Spaltennummer");
            const int y = number(words[1], "Zeilennummer");
            number(words[2], "Zeitangabe");
            list.defects.pixels.push_back({x, y});
            list.pixelLines.push_back(line.number);
        }
        entrySeen = true;
    });
    return list;
}

DefectListFile readDefectList(const std::filesystem::path& file, const std::string& namedAt) {
    std::string text;
    // Parsing stays outside the try block: its messages already carry file name and line, and
    // namedAt is put only before read errors.
    try {
        text = readSmallFile(file, kMaxDefectListBytes);
    } catch (const FileFormatError& error) {
        throw FileFormatError(placedMessage(namedAt, error.what()));
    }
    return parseDefectList(text, file.string());
}

// Keeps the order and duplicates within each kind, but not how the kinds were mixed in a file that
// was read. A negative coordinate would be written with its minus, which parseDefectList refuses.
std::string defectListText(const DefectList& defects) {
    std::string text = kHeader;
    for (const int row : defects.rows)
        text += std::string(kRowWord) + " " + std::to_string(row) + "\n";
    for (const int column : defects.columns)
        text += std::string(kColumnWord) + " " + std::to_string(column) + "\n";
    for (const PixelPosition& p : defects.pixels)
        text += std::to_string(p.x) + " " + std::to_string(p.y) + " 0\n";
    return text;
}

void writeDefectList(const std::filesystem::path& file, const DefectList& defects) {
    const std::string text = defectListText(defects);
    writeFileAtomically(file, std::vector<std::uint8_t>(text.begin(), text.end()));
}

// Only upper bounds are compared, since parsed coordinates are never negative. With a height of
// 480, row 479 is inside and row 480 outside.
std::vector<std::string> entriesOutside(const DefectListFile& list, int width, int height) {
    const DefectList& d = list.defects;
    std::vector<Outside> first;
    std::size_t count = 0;
    count += collectOutside(
        d.rows, list.rowLines, [&](int row) { return row >= height; },
        [](int row) { return "Zeile " + std::to_string(row); }, first);
    count += collectOutside(
        d.columns, list.columnLines, [&](int column) { return column >= width; },
        [](int column) { return "Spalte " + std::to_string(column); }, first);
    count += collectOutside(
        d.pixels, list.pixelLines,
        [&](const PixelPosition& p) { return p.x >= width || p.y >= height; },
        [](const PixelPosition& p) {
            return "Pixel " + std::to_string(p.x) + " " + std::to_string(p.y);
        },
        first);
    // first now holds up to kOutsideEntriesNamed entries of each kind, one kind after another.
    // Each kind was kept in reading order, so the earliest lines overall are among them and come
    // to the front here, before the cut.
    std::sort(first.begin(), first.end(),
              [](const Outside& a, const Outside& b) { return a.line < b.line; });
    if (first.size() > kOutsideEntriesNamed) first.resize(kOutsideEntriesNamed);
    std::vector<std::string> warnings;
    for (const Outside& entry : first)
        warnings.push_back(outsideText(list, entry.line, entry.what, width, height));
    // Must follow the cut, so that entries dropped by it count as rest: 15 outside with 12 named
    // leaves 3.
    if (count > first.size())
        warnings.push_back(restOutsideText(list, count - first.size(), width, height));
    return warnings;
}

}  // namespace orlenta::commands

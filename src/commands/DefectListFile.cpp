/*
 * Reads and writes the text form of a defect list: whole rows, whole columns and single pixels,
 * one entry a line. parseDefectList splits each line into words, checks the numbers with
 * coordinate and files the entry together with its line number. entriesOutside uses those line
 * numbers to point at entries that do not fit a given picture. defectListText writes the same
 * forms that parseDefectList accepts, so a written list can be read back.
 */
#include "commands/DefectListFile.h"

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
// The limit is that of a 32-bit integer, because coordinate returns an int.
constexpr std::int64_t kLargest = std::numeric_limits<std::int32_t>::max();
const std::string kExpectedText = "erwartet „SPALTE ZEILE 0“, „zeile N“ oder „spalte N“, nicht ";
// Begins with #, so parseDefectList skips it as a comment.
const std::string kHeader =
    "# Defektliste: Pixel als \"SPALTE ZEILE 0\", ganze Zeilen und Spalten als \"zeile N\" "
    "und \"spalte N\"\n";

// Runs of blanks and tabs count as one gap, and a blank line gives an empty list. The words are
// views into line and need its characters to stay alive.
std::vector<std::string_view> blankSeparated(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (true) {
        i = line.find_first_not_of(" \t", i);
        if (i == std::string_view::npos) return words;
        const std::size_t end = line.find_first_of(" \t", i);
        words.push_back(line.substr(i, end - i));
        if (end == std::string_view::npos) return words;
        i = end;
    }
}

// Digits only, 0 .. kLargest.
std::optional<int> coordinate(std::string_view word) {
    // Signs are refused here already, so "-1" and "+1" give none, as does 2147483648 further down.
    if (word.empty() || word.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    const std::optional<std::int64_t> value = parseWholeNumber(std::string(word));
    if (!value || *value > kLargest) return std::nullopt;
    return static_cast<int>(*value);
}

std::string outsideText(const DefectListFile& list, int line, const std::string& what, int width,
                        int height) {
    return lineMessage(list.name, line,
                       what + " liegt außerhalb des Bildes (" + std::to_string(width) + " x " +
                           std::to_string(height) + ") und wird übersprungen");
}

}  // namespace

DefectListFile parseDefectList(std::string_view text, const std::string& name) {
    DefectListFile list{name, {}, {}, {}, {}};
    for (const TextLine& line : checkedLines(text, name, kMaxDefectListLineBytes)) {
        // With no # the search gives npos and substr keeps the whole line. A line with nothing
        // before its # has no words and is skipped.
        const std::string_view content = line.text.substr(0, line.text.find('#'));
        const std::vector<std::string_view> words = blankSeparated(content);
        if (words.empty()) continue;
        const auto fail = [&](const std::string& why) {
            throw FileFormatError(lineMessage(name, line.number, why));
        };
        const auto number = [&](std::string_view word, const char* what) {
            const std::optional<int> value = coordinate(word);
            if (!value) {
                fail(inQuotes(word) + " ist keine " + what + " von 0 bis " +
                     std::to_string(kLargest));
            }
            // fail throws, so value is set here.
            return *value;
        };
        const bool lineEntry = words.front() == kRowWord || words.front() == kColumnWord;
        // The count must match exactly: "zeile 5" and "7 5 0" pass, "zeile 5 0" and "7 5" do not.
        if (words.size() != (lineEntry ? 2u : 3u)) {
            std::string shown(content);
            // words is not empty, so both searches find a character.
            shown.erase(shown.find_last_not_of(" \t") + 1);
            shown.erase(0, shown.find_first_not_of(" \t"));
            fail(kExpectedText + inQuotes(shown));
        }
        if (words.front() == kRowWord) {
            list.defects.rows.push_back(number(words[1], "Zeilennummer"));
            // Grows in step with defects.rows, because entriesOutside looks up the line number by
            // the same index. Columns and pixels are kept likewise.
            list.rowLines.push_back(line.number);
        } else if (words.front() == kColumnWord) {
            list.defects.columns.push_back(number(words[1], "Spaltennummer"));
            list.columnLines.push_back(line.number);
        } else {
            const int x = number(words[0], "Spaltennummer");
            const int y = number(words[1], "Zeilennummer");
            // Checked for its form and then dropped; defectListText writes 0 in its place.
            number(words[2], "Zeitangabe");
            list.defects.pixels.push_back({x, y});
            list.pixelLines.push_back(line.number);
        }
    }
    return list;
}

DefectListFile readDefectList(const std::filesystem::path& file) {
    return parseDefectList(readSmallFile(file, kMaxDefectListBytes), file.string());
}

std::string defectListText(const DefectList& defects) {
    std::string text = kHeader;
    // Entries come out grouped by kind, whatever order they had in a file that was read.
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

std::vector<std::string> entriesOutside(const DefectListFile& list, int width, int height) {
    std::vector<std::string> warnings;
    const DefectList& d = list.defects;
    for (std::size_t i = 0; i < d.rows.size(); ++i) {
        // Coordinates read by parseDefectList are never negative, so testing the upper end is
        // enough: with height 100, row 99 passes and row 100 is reported. The entry itself stays
        // in the list.
        if (d.rows[i] >= height) {
            warnings.push_back(outsideText(list, list.rowLines[i],
                                           "Zeile " + std::to_string(d.rows[i]), width, height));
        }
    }
    for (std::size_t i = 0; i < d.columns.size(); ++i) {
        if (d.columns[i] >= width) {
            warnings.push_back(outsideText(list, list.columnLines[i],
                                           "Spalte " + std::to_string(d.columns[i]), width,
                                           height));
        }
    }
    for (std::size_t i = 0; i < d.pixels.size(); ++i) {
        const PixelPosition& p = d.pixels[i];
        // A pixel outside in both directions gives one warning.
        if (p.x >= width || p.y >= height) {
            warnings.push_back(outsideText(
                list, list.pixelLines[i],
                "Pixel " + std::to_string(p.x) + " " + std::to_string(p.y), width, height));
        }
    }
    return warnings;
}

}  // namespace orlenta::commands

#pragma once

// Defect list files. A UTF-8 text, one entry a line:
//
//   SPALTE ZEILE ZEIT   a defective pixel (ZEIT is read and ignored; we write 0)
//   zeile N             a defective row
//   spalte N            a defective column
//
// Coordinates count from 0 at the top left; every number is decimal digits,
// 0 to 2147483647. Words are separated by spaces or tabs; "#" starts a
// comment; empty lines are allowed. The pixel lines are the bad-pixel lists
// raw decoders read ("column row time"), which skip the row and column lines,
// so one file serves both.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "image/DefectRemoval.h"

namespace orlenta::commands {

inline constexpr std::size_t kMaxDefectListBytes = std::size_t{32} << 20;
inline constexpr std::size_t kMaxDefectListLineBytes = 1024;

struct DefectListFile {
    std::string name;  // as given, for messages
    DefectList defects;
    // The line of each entry, in the order of defects' pixels, rows and columns.
    std::vector<int> pixelLines;
    std::vector<int> rowLines;
    std::vector<int> columnLines;
};

// name: the file as shown in messages. Throws FileFormatError. Before the
// first entry, a line that is no entry is refused without showing it (the
// file may be anything); later ones are shown.
DefectListFile parseDefectList(std::string_view text, const std::string& name);
// namedAt: where the file was named (a recipe's line), put before the
// message when the file cannot be read.
DefectListFile readDefectList(const std::filesystem::path& file, const std::string& namedAt = {});

// A comment naming the format, the rows, the columns, then the pixels.
std::string defectListText(const DefectList& defects);
// Through a temporary file beside it; throws SaveError.
void writeDefectList(const std::filesystem::path& file, const DefectList& defects);

// The warnings for the entries outside a picture of this size, which defect
// removal skips: one for each of the first kOutsideEntriesNamed (by line),
// then one that counts the rest.
inline constexpr std::size_t kOutsideEntriesNamed = 12;
std::vector<std::string> entriesOutside(const DefectListFile& list, int width, int height);

}  // namespace orlenta::commands

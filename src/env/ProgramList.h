#pragma once

// The list of programs shared with the maker's other programs: Quendra.ini in
// the documents folder, section Quendra, each program's title mapped to the
// full path of its executable.

#include <QString>

namespace orlenta::env {

// documentsFolder + "Quendra.ini".
QString programListFile(const QString& documentsFolder);

// Enters this program under its start-up title and keeps every other entry.
// A title the file cannot hold, or an unknown documents folder, writes
// nothing; a failure to write the file throws UserError.
void RegisterProgram(const QString& documentsFolder, const QString& executablePath);

}  // namespace orlenta::env

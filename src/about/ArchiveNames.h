#pragma once

// The names of the update files: the archive and the version file on the
// server are named after the program file, and so is the archive's proposed
// name on disk.

#include <QString>

namespace orlenta {

// The path with the extension of its file name (from the last '.' after the
// last '/') replaced by extension; a name without one gets it appended.
QString ChangeFileExt(const QString& path, const QString& extension);

// The executable's file name with A to Z in lower case (other characters as
// they are) and the extension ".zip": /opt/VuzuRuve.exe gives vuzuruve.zip.
QString zipNameOf(const QString& executablePath);

}  // namespace orlenta

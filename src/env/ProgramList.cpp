#include "env/ProgramList.h"

#include "env/FileLock.h"
#include "env/Folders.h"
#include "env/IniFile.h"
#include "image/Errors.h"

namespace orlenta::env {

QString programListFile(const QString& documentsFolder) {
    return documentsFolder + QStringLiteral("Quendra.ini");
}

void RegisterProgram(const QString& documentsFolder, const QString& executablePath) {
    // Without it the file would land in whatever folder the program was started from.
    if (documentsFolder.isEmpty()) return;
    // The maker's other programs register in the same file.
    const FileLock lock(programListFile(documentsFolder));
    IniFile list(programListFile(documentsFolder));
    try {
        list.writeString(QStringLiteral("Quendra"), startupTitle(fileNameOf(executablePath)),
                         executablePath);
    } catch (const UserError&) {
        return;
    }
    list.save();
}

}  // namespace orlenta::env

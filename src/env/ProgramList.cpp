#include "env/ProgramList.h"

#include "env/Folders.h"
#include "env/IniFile.h"
#include "image/Errors.h"

namespace orlenta::env {

QString programListFile(const QString& documentsFolder) {
    return documentsFolder + QStringLiteral("Quendra.ini");
}

void RegisterProgram(const QString& documentsFolder, const QString& executablePath) {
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

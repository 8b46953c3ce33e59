/*
 * Cuts and joins file names as plain strings, without looking at the disk.
 */
#include "about/ArchiveNames.h"

namespace orlenta {

QString ChangeFileExt(const QString& path, const QString& extension) {
    const qsizetype dot = path.lastIndexOf(u'.');
    // A dot in a folder name is no extension: /opt/v1.2/tool becomes /opt/v1.2/tool.zip.
    if (dot < 0 || dot < path.lastIndexOf(u'/')) return path + extension;
    return path.left(dot) + extension;
}

QString zipNameOf(const QString& executablePath) {
    QString name = executablePath.mid(executablePath.lastIndexOf(u'/') + 1);
    for (QChar& ch : name) {
        if (ch >= u'A' && ch <= u'Z') ch = QChar(ch.unicode() + (u'a' - u'A'));
    }
    return ChangeFileExt(name, QStringLiteral(".zip"));
}

}  // namespace orlenta

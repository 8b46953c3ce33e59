/*
 * Provides a private folder for temporary files, one per user below a base folder. TempFolder
 * creates it or takes over an existing one, and in both cases checks it before returning the path,
 * so a folder prepared by someone else is refused with a UserError.
 */
#include "env/TempFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <cstring>

#include "env/Folders.h"
#include "image/Errors.h"

namespace orlenta::env {

namespace {

std::string quoted(const QString& path) {
    // Joined as QString: GCC 12 at -O3 warns falsely on "..." + std::string&&.
    return (u'"' + path + u'"').toStdString();
}

// Refuses anything but a folder of ours that nobody else can enter.
void checkPrivateFolder(const QString& folder) {
    struct stat status {};
    // lstat looks at the entry itself; stat would follow a link and report on its target.
    if (::lstat(QFile::encodeName(folder).constData(), &status) != 0) {
        // The text is taken first, since later calls may change errno.
        const std::string reason = std::strerror(errno);
        throw UserError("Der temporäre Ordner " + quoted(folder) +
                        " kann nicht geprüft werden: " + reason);
    }
    if (S_ISLNK(status.st_mode)) {
        throw UserError("Der temporäre Ordner " + quoted(folder) +
                        " ist eine Verknüpfung und wird nicht benutzt.");
    }
    if (!S_ISDIR(status.st_mode)) {
        throw UserError(quoted(folder) + " ist kein Ordner und kann nicht als temporärer Ordner " +
                        "benutzt werden.");
    }
    if (status.st_uid != ::geteuid()) {
        throw UserError("Der temporäre Ordner " + quoted(folder) +
                        " gehört einem anderen Benutzer und wird nicht benutzt.");
    }
    // Mode 0700 passes, while 0750 is refused.
    if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        throw UserError("Der temporäre Ordner " + quoted(folder) +
                        " ist für andere Benutzer zugänglich und wird nicht benutzt.");
    }
}

}  // namespace

QString temporaryBaseFromSystem() {
    // The first variable with a non-empty value wins; whether that folder exists is not checked
    // here.
    for (const char* variable : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
        const QString folder = qEnvironmentVariable(variable);
        if (!folder.isEmpty()) return folder;
    }
    return QStringLiteral("/tmp");
}

QString TempFolder(const QString& base) {
    if (base.isEmpty()) throw UserError("Es ist kein Ordner für temporäre Dateien bekannt.");
    // The user number keeps users sharing a base apart: user 1000 below /tmp gets
    // /tmp/orlenta-bildverbesserer-1000.
    const QString folder = AppendSeparator(base, kSeparator) +
                           QStringLiteral("orlenta-bildverbesserer-%1").arg(::geteuid());
    // An existing entry is no error here, as it may stem from an earlier run. mkdir makes one
    // level only, so the base must exist.
    if (::mkdir(QFile::encodeName(folder).constData(), S_IRWXU) != 0 && errno != EEXIST) {
        const std::string reason = std::strerror(errno);
        throw UserError("Der temporäre Ordner " + quoted(folder) +
                        " kann nicht angelegt werden: " + reason);
    }
    checkPrivateFolder(folder);
    // The '/' is added after the check, because with it lstat would follow a link.
    return folder + kSeparator;
}

}  // namespace orlenta::env

#include "env/Folders.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "env/IniFile.h"

namespace orlenta::env {

namespace {

QString appDataFolder() {
    // The XDG rules ignore a relative XDG_CONFIG_HOME.
    const QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    // An unset or empty variable counts as relative too and falls through to HOME.
    if (QDir::isAbsolutePath(configHome)) return configHome;
    const QString home = qEnvironmentVariable("HOME");
    return QDir::isAbsolutePath(home) ? home + QStringLiteral("/.config") : QString();
}

// A fresh account has no documents folder yet: it is made as the desktop
// would make it, with the user's default permissions. Never the current
// folder, which is often one of the user's picture folders.
QString documentsFolder() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // mkpath also succeeds when the folder already exists. The home folder below is only checked,
    // not created.
    if (QDir::isAbsolutePath(folder) && QDir().mkpath(folder)) return folder;
    const QString home = qEnvironmentVariable("HOME");
    return QDir::isAbsolutePath(home) && QFileInfo(home).isDir() ? home : QString();
}

// Where the user's pictures go; not made when missing, since the user may
// keep them elsewhere on purpose.
QString picturesFolder() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (QDir::isAbsolutePath(folder) && QFileInfo(folder).isDir()) return folder;
    const QString home = qEnvironmentVariable("HOME");
    return QDir::isAbsolutePath(home) && QFileInfo(home).isDir() ? home : QString();
}

}  // namespace

QString AppendSeparator(const QString& text, QChar ch) {
    return text.endsWith(ch) ? text : text + ch;
}

QString ShellFolder(ShellFolderId folder) {
    const QString path = folder == ShellFolderId::AppData     ? appDataFolder()
                         : folder == ShellFolderId::Documents ? documentsFolder()
                                                              : picturesFolder();
    return path.isEmpty() ? QString() : AppendSeparator(path, kSeparator);
}

QString SettingsFolder(const QString& appDataFolder, const QString& programFolder) {
    const QString base =
        (appDataFolder.isEmpty() ? QString() : AppendSeparator(appDataFolder, kSeparator)) +
        QStringLiteral("Quendra");
    // Runs before the redirect is looked up, so the default folder is made even when usethis.ini
    // names another one.
    QDir().mkpath(base);
    QString folder = AppendSeparator(base, kSeparator);

    const QString redirect =
        (programFolder.isEmpty() ? QString() : AppendSeparator(programFolder, kSeparator)) +
        QStringLiteral("usethis.ini");
    if (QFileInfo(redirect).isFile()) {
        // The redirect replaces the default completely, and the folder it names is not created
        // here. An empty entry is kept empty rather than turned into "/".
        folder = IniFile(redirect).readString(QStringLiteral("Settingsdir"), QStringLiteral("Dir"),
                                              QString());
        if (!folder.isEmpty()) folder = AppendSeparator(folder, kSeparator);
    }
    return folder;
}

// Without a separator lastIndexOf gives -1, so this returns an empty string and fileNameOf the
// whole path. "/opt/q/app" splits into "/opt/q/" and "app".
QString folderOf(const QString& path) {
    return path.left(path.lastIndexOf(kSeparator) + 1);
}

QString fileNameOf(const QString& path) {
    return path.mid(path.lastIndexOf(kSeparator) + 1);
}

// Only a closing ".exe" is dropped, in any case: "App.EXE" gives "App.ini", but "app.bin" gives
// "app.bin.ini".
QString programIniName(const QString& executableFileName) {
    const QString exe = QStringLiteral(".exe");
    const QString stem = executableFileName.endsWith(exe, Qt::CaseInsensitive)
                             ? executableFileName.chopped(exe.size())
                             : executableFileName;
    return stem + QStringLiteral(".ini");
}

QString startupTitle(const QString& executableFileName) {
    // Cuts at the first dot, so "ABC.x.exe" becomes "Abc". With no dot the length is -1, for which
    // left returns the whole name.
    const QString name = executableFileName.left(executableFileName.indexOf(QLatin1Char('.')));
    return name.left(1) + name.mid(1).toLower();
}

}  // namespace orlenta::env

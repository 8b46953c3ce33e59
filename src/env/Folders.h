#pragma once

// Folder and file name rules of the program's environment. Folder values end
// in '/'; an empty text stands for a folder that is unknown.

#include <QChar>
#include <QString>

namespace orlenta::env {

inline constexpr QChar kSeparator = u'/';

// The text with ch appended unless it already ends in it; empty text gives ch.
QString AppendSeparator(const QString& text, QChar ch);

enum class ShellFolderId {
    AppData,    // $XDG_CONFIG_HOME, else ~/.config/; need not exist yet
    Documents,  // the XDG documents folder, made when missing; else $HOME; else empty
    Pictures,   // the XDG pictures folder when it exists; else $HOME; else empty
};
// The folder ending in '/', or empty text when it is unknown.
QString ShellFolder(ShellFolderId folder);

// The base settings folder: appDataFolder + "Quendra/", created with its
// parents (a failure is not reported); replaced by the value of Dir in section
// Settingsdir of usethis.ini in the program folder when that file exists,
// even by an empty value. Neither argument needs its trailing '/'.
QString SettingsFolder(const QString& appDataFolder, const QString& programFolder);

// The folder part of a path, up to and including the last '/'.
QString folderOf(const QString& path);
QString fileNameOf(const QString& path);

// The program INI file's name for an executable file name: a final ".exe"
// (any case) is replaced by ".ini", any other name gets ".ini" appended.
QString programIniName(const QString& executableFileName);

// The application title before the program sets its own: the executable's
// file name cut at its first dot, every character after the first in lower case.
QString startupTitle(const QString& executableFileName);

}  // namespace orlenta::env

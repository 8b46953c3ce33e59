#pragma once

// Where the program keeps its files, decided once at start-up before any
// window exists: the settings directory, the program INI file, the temporary
// directory, the documents folder and the program folder. Folder values end
// in '/'; the settings directory may be empty (usethis.ini without a folder),
// and the documents folder is empty when the system names none.

#include <QString>
#include <QStringList>

#include "env/PlatformFacts.h"
#include "env/TempFolder.h"

namespace orlenta::env {

class Environment {
  public:
    // In this order: the settings directory (SettingsFolder, then the
    // developer override), the documents folder, the temporary directory (may
    // throw UserError), the program INI file, the program folder, and the
    // entry in the shared program list (a failure to write it throws UserError).
    static Environment initialise(const PlatformFacts& facts);

    // Moves the settings into settings directory + applicationTitle + '/':
    // creates that folder, copies each named file there unless it exists
    // already (deleting the old one only after a successful copy), and makes
    // the folder the settings directory. Failures leave files where they are
    // and are not reported.
    void MoveSettingsFiles(const QStringList& names, const QString& applicationTitle);

    QString settingsDirectory() const { return settingsDirectory_; }
    // settings directory + the executable's name with ".ini" (see programIniName).
    QString programIniFile() const { return programIniFile_; }
    QString temporaryDirectory() const { return temporaryFolder_.path(); }
    // Why the usual temporary folder was refused for a fresh one of this run,
    // which goes with this object; empty when the usual one is in use.
    QString temporaryFolderRefusal() const { return temporaryFolder_.refusal(); }
    QString documentsFolder() const { return documentsFolder_; }
    // Where the file dialogs start when no file tells otherwise; may be empty.
    QString picturesFolder() const { return picturesFolder_; }
    QString programFolder() const { return programFolder_; }
    QString executablePath() const { return executablePath_; }
    // The per-user store standing in for the registry.
    QString userStoreFile() const { return userStoreFile_; }

  private:
    Environment() = default;

    QString settingsDirectory_;
    QString programIniFile_;
    TemporaryFolder temporaryFolder_;
    QString documentsFolder_;
    QString picturesFolder_;
    QString programFolder_;
    QString executablePath_;
    QString userStoreFile_;
};

// Sets the program-wide environment once; a later call does nothing. A
// UserError leaves it unset.
void initialiseEnvironment(const PlatformFacts& facts = PlatformFacts::fromSystem());
// Throws std::logic_error before initialiseEnvironment succeeded.
Environment& environment();

}  // namespace orlenta::env

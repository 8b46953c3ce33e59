/*
 * Derives the program's paths from the given platform facts and keeps them in one program-wide
 * object. initialiseEnvironment must run first; after that environment() hands out the same
 * changeable object to every caller. MoveSettingsFiles is the one step that changes paths later,
 * and it moves the settings directory and the INI path together.
 */
#include "env/Environment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <optional>
#include <stdexcept>

#include "env/Folders.h"
#include "env/ProgramList.h"
#include "env/UserStore.h"

namespace orlenta::env {

namespace {

// Only a to z are upper-cased, as the developer domain is compared exactly.
QString upperCasedAscii(QString text) {
    for (QChar& c : text) {
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) c = QChar(c.unicode() - ('a' - 'A'));
    }
    return text;
}

// Only the user's domain is upper-cased, so developerDomain must already be in capitals to match.
// An empty one matches nobody.
bool isDeveloperMachine(const PlatformFacts& facts) {
    return !facts.developerDomain.isEmpty() &&
           upperCasedAscii(facts.userDomain) == facts.developerDomain &&
           QFileInfo(facts.developerFolder).isDir();
}

// An empty path stays empty: AppendSeparator would turn it into "/", the root folder.
QString asFolder(const QString& path) {
    return path.isEmpty() ? QString() : AppendSeparator(path, kSeparator);
}

std::optional<Environment>& programEnvironment() {
    static std::optional<Environment> instance;
    return instance;
}

}  // namespace

Environment Environment::initialise(const PlatformFacts& facts) {
    Environment env;
    env.executablePath_ = facts.executablePath;
    env.userStoreFile_ = UserStore::defaultFileName(facts);
    env.programFolder_ = folderOf(facts.executablePath);
    env.settingsDirectory_ = SettingsFolder(facts.appDataFolder, env.programFolder_);
    // This has to come before programIniFile_ is built from the settings directory.
    if (isDeveloperMachine(facts)) env.settingsDirectory_ = asFolder(facts.developerFolder);
    env.documentsFolder_ = asFolder(facts.documentsFolder);
    env.picturesFolder_ = asFolder(facts.picturesFolder);
    env.temporaryFolder_ = TempFolder(facts.temporaryBase);
    env.programIniFile_ = env.settingsDirectory_ + programIniName(fileNameOf(facts.executablePath));
    RegisterProgram(env.documentsFolder_, env.executablePath_);
    return env;
}

void Environment::MoveSettingsFiles(const QStringList& names, const QString& applicationTitle) {
    const QString target = settingsDirectory_ + applicationTitle;
    QDir().mkpath(target);
    for (const QString& name : names) {
        const QString oldFile = settingsDirectory_ + name;
        const QString newFile = target + kSeparator + name;
        if (QFileInfo(oldFile).isFile() && !QFileInfo(newFile).isFile() &&
            QFile::copy(oldFile, newFile)) {
            QFile::remove(oldFile);
        }
    }
    // Switched only after the loop, which still needs the old folder. Each call goes one level
    // deeper: "/a/" with title "T" becomes "/a/T/", and a second call makes it "/a/T/T/".
    settingsDirectory_ = target + kSeparator;
    programIniFile_ = settingsDirectory_ + programIniName(fileNameOf(executablePath_));
}

void initialiseEnvironment(const PlatformFacts& facts) {
    if (!programEnvironment()) programEnvironment() = Environment::initialise(facts);
}

Environment& environment() {
    if (!programEnvironment())
        throw std::logic_error("environment used before initialiseEnvironment");
    return *programEnvironment();
}

}  // namespace orlenta::env

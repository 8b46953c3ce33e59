#include "env/PlatformFacts.h"

#include <QCoreApplication>
#include <QFileInfo>

#include "env/Folders.h"
#include "env/TempFolder.h"

namespace orlenta::env {

namespace {

QString runningExecutable() {
    QString path = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    // The kernel marks a program file replaced while it runs; its name is still ours.
    const QString replaced = QStringLiteral(" (deleted)");
    if (path.endsWith(replaced)) path.chop(replaced.size());
    if (path.isEmpty() && QCoreApplication::instance()) {
        path = QCoreApplication::applicationFilePath();
    }
    return path;
}

QString domainFromEnvironment() {
    // Windows looks up environment variables without regard to case.
    const QString domain = qEnvironmentVariable("userdomain");
    return domain.isEmpty() ? qEnvironmentVariable("USERDOMAIN") : domain;
}

}  // namespace

PlatformFacts PlatformFacts::fromSystem() {
    PlatformFacts facts;
    facts.executablePath = runningExecutable();
    facts.appDataFolder = ShellFolder(ShellFolderId::AppData);
    facts.documentsFolder = ShellFolder(ShellFolderId::Documents);
    facts.picturesFolder = ShellFolder(ShellFolderId::Pictures);
    facts.userDomain = domainFromEnvironment();
    facts.temporaryBase = temporaryBaseFromSystem();
    return facts;
}

}  // namespace orlenta::env

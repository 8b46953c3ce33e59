#pragma once

// What the system reports about the running program and the user's folders.
// Start-up takes them from the system; tests pass their own.

#include <QString>

namespace orlenta::env {

// Who may redirect the settings directory to a fixed folder of the developer
// machine: the "userdomain" environment variable, upper-cased, must match the
// domain, and the folder must exist.
inline constexpr char kDeveloperDomain[] = "ORLENTA-ENTWICKLUNG";
inline constexpr char kDeveloperFolder[] = "/opt/orlenta-entwicklung/";

struct PlatformFacts {
    QString executablePath;   // absolute path of the running program
    QString appDataFolder;    // ends in '/', or empty when unknown
    QString documentsFolder;  // ends in '/', or empty when unknown
    QString picturesFolder;   // ends in '/', or empty when unknown
    QString userDomain;       // value of the "userdomain" environment variable
    QString temporaryBase;    // where the private temporary folder is made
    QString developerDomain = QString::fromLatin1(kDeveloperDomain);
    QString developerFolder = QString::fromLatin1(kDeveloperFolder);

    static PlatformFacts fromSystem();
};

}  // namespace orlenta::env

#pragma once

// The environment of a window or dialog test process, inside a temporary folder.

#include <QDir>
#include <QTemporaryDir>

#include "env/Environment.h"

namespace orlenta::testing {

// Call once per process; root must outlive the tests.
inline void initialiseTestEnvironment(const QTemporaryDir& root) {
    const QString base = root.path() + QLatin1Char('/');
    for (const char* folder : {"bin", "config", "documents", "run"})
        QDir().mkpath(base + QLatin1String(folder));
    env::PlatformFacts facts;
    facts.executablePath = base + "bin/orlenta-bildverbesserer";
    facts.appDataFolder = base + "config/";
    facts.documentsFolder = base + "documents/";
    facts.temporaryBase = base + "run";
    env::initialiseEnvironment(facts);
}

}  // namespace orlenta::testing

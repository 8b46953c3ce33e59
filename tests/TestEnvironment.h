#pragma once

// The environment of a window or dialog test process, inside a temporary folder.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include "env/Environment.h"

#ifndef ORLENTA_HELP_PAGES
#error "ORLENTA_HELP_PAGES must name the folder of the shipped help pages"
#endif

namespace orlenta::testing {

// Call once per process; root must outlive the tests. The shipped help pages
// lie beside the program, as in the build folder.
inline void initialiseTestEnvironment(const QTemporaryDir& root) {
    const QString base = root.path() + QLatin1Char('/');
    for (const char* folder : {"bin", "config", "documents", "Bilder", "run"})
        QDir().mkpath(base + QLatin1String(folder));
    QFile::link(QStringLiteral(ORLENTA_HELP_PAGES), base + "bin/hilfe");
    env::PlatformFacts facts;
    facts.executablePath = base + "bin/orlenta-bildverbesserer";
    facts.appDataFolder = base + "config/";
    facts.documentsFolder = base + "documents/";
    facts.picturesFolder = base + "Bilder/";
    facts.temporaryBase = base + "run";
    env::initialiseEnvironment(facts);
}

enum class HelpSource { WebSiteIfBuilt, AlwaysLocal };

// The address a help command must open for a page: on the web site when the
// build names one, else the shipped page beside the program.
inline QUrl expectedHelpPage(const QString& page, HelpSource source = HelpSource::WebSiteIfBuilt) {
    const QString website = QStringLiteral(ORLENTA_HELP_WEBSITE);
    if (!website.isEmpty() && source == HelpSource::WebSiteIfBuilt) return QUrl(website + page);
    return QUrl::fromLocalFile(env::environment().programFolder() + "hilfe/" + page);
}

// A local page must exist; a web page is not looked at.
inline bool pageExists(const QUrl& url) {
    return !url.isLocalFile() || QFileInfo(url.toLocalFile()).isFile();
}

}  // namespace orlenta::testing

/*
 * Builds the URL a help page is opened from: an address under a web site when one is set,
 * otherwise a local file URL. The short overloads fill in the compiled-in site and the
 * environment's program folder, and the longer ones work from their arguments. Shipped pages go
 * through localHelpFolder, which checks the disk anew on each call.
 */
#include "env/HelpPages.h"

#include <QDir>
#include <QFileInfo>

#include "env/Environment.h"
#include "env/Folders.h"

#ifndef ORLENTA_HELP_WEBSITE
#error "ORLENTA_HELP_WEBSITE must name the help pages' web site, or be empty for the shipped pages"
#endif
#ifndef ORLENTA_HELP_FROM_PROGRAM
#error "ORLENTA_HELP_FROM_PROGRAM must name the installed help folder relative to the program"
#endif

namespace orlenta::env {

namespace {

const QString kHelpBesideProgram = QStringLiteral("hilfe/");

}  // namespace

QUrl helpPage(const QString& page) {
    return helpPage(page, QStringLiteral(ORLENTA_HELP_WEBSITE), environment().programFolder());
}

QUrl localHelpPage(const QString& page) {
    return localHelpPage(page, environment().programFolder());
}

QUrl helpPage(const QString& page, const QString& website, const QString& programFolder) {
    if (website.isEmpty()) return localHelpPage(page, programFolder);
    // The site may come with or without its closing '/'; without one the page name would run into
    // the last part of the address.
    return QUrl(AppendSeparator(website, kSeparator) + page);
}

QUrl localHelpPage(const QString& page, const QString& programFolder) {
    return QUrl::fromLocalFile(localHelpFolder(programFolder) + page);
}

QString localHelpFolder(const QString& programFolder) {
    const QString beside = programFolder + kHelpBesideProgram;
    if (QFileInfo(beside).isDir()) return beside;
    // Relative to the program, so an installation works under any prefix.
    return AppendSeparator(
        QDir::cleanPath(programFolder + QStringLiteral(ORLENTA_HELP_FROM_PROGRAM)), kSeparator);
}

}  // namespace orlenta::env

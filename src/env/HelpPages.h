#pragma once

// Where a help page is opened from. The pages ship with the program; a build
// that names a web site for them (cmake -DORLENTA_HELP_WEBSITE=...) opens
// them there instead. Page names are file names such as "zeilenfehler.html".

#include <QString>
#include <QUrl>

namespace orlenta::env {

// The web site's page when the build names a web site, else the shipped page.
QUrl helpPage(const QString& page);
// Always the shipped page, also when the build names a web site.
QUrl localHelpPage(const QString& page);

// The same for a given web site (empty: none) and program folder (ending in '/').
QUrl helpPage(const QString& page, const QString& website, const QString& programFolder);
QUrl localHelpPage(const QString& page, const QString& programFolder);

// The folder of the shipped pages, ending in '/': "hilfe/" beside the program
// when it exists (the build folder, or a program folder copied as a whole),
// else the installed data folder as seen from the program folder.
QString localHelpFolder(const QString& programFolder);

}  // namespace orlenta::env

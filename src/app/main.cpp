// Start-up: the environment first, then the title, the main window, the dialogs.

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <cstdio>
#include <exception>

#include "app/ErrorReport.h"
#include "app/Orlentabildverbesserermain.h"
#include "env/Environment.h"

int main(int argc, char** argv) {
    orlenta::Application app(argc, argv);

    // The interface is German whatever the locale, standard buttons included.
    QTranslator qtTranslator;
    if (qtTranslator.load(QLocale(QLocale::German), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QApplication::installTranslator(&qtTranslator);
    }

    try {
        orlenta::env::initialiseEnvironment();
    } catch (const std::exception& e) {
        orlenta::showErrorReport(nullptr, QString::fromUtf8(e.what()));
        return 1;
    }

    QApplication::setApplicationName(QString::fromUtf8(orlenta::kApplicationTitle));

    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    orlenta::TOrlentaRuzaruVazovizadud OrlentaRuzaruVazovizadud(arguments);
    OrlentaRuzaruVazovizadud.show();
    return QApplication::exec();
}

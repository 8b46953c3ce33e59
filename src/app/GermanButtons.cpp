/*
 * Loads Qt's German base translation from Qt's own translations folder and installs it only if
 * that succeeds; the application object owns the translator either way.
 */
#include "app/GermanButtons.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace orlenta {

void installGermanStandardButtons(QCoreApplication& application) {
    auto* translator = new QTranslator(&application);
    if (translator->load(QLocale(QLocale::German), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(translator);
    }
}

}  // namespace orlenta

// Start-up: the environment first, then the title, the main window, the dialogs.

#include <cstdio>
#include <exception>

#include "app/ErrorReport.h"
#include "app/GermanButtons.h"
#include "app/Orlentabildverbesserermain.h"
#include "env/Environment.h"

int main(int argc, char** argv) {
    orlenta::Application app(argc, argv);

    orlenta::installGermanStandardButtons(app);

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

// Start-up: the environment first, then the title, the single running copy,
// the main window, the dialogs.

#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <exception>

#include "app/ErrorReport.h"
#include "app/GermanButtons.h"
#include "app/Orlentabildverbesserermain.h"
#include "app/SingleInstance.h"
#include "codecs/Writers.h"
#include "dialogs/DesktopOpen.h"
#include "env/Environment.h"

namespace {

// After the reason the usual temporary folder was refused: the copies meet
// there, so this one cannot find a running copy nor be found by later starts.
const QString kAloneNote = QStringLiteral(
    " Stattdessen dient \"%1\" als temporärer Ordner. Dieser Start läuft deshalb für sich: Er "
    "übergibt keine Dateien an ein schon geöffnetes Fenster und nimmt keine von späteren "
    "Starts an.\n");

}  // namespace

int main(int argc, char** argv) {
    orlenta::failWritesPastTheSizeLimit();
    orlenta::Application app(argc, argv);

    orlenta::installGermanStandardButtons(app);
    orlenta::waitForXdgOpen();

    try {
        orlenta::env::initialiseEnvironment();
    } catch (const std::exception& e) {
        orlenta::showErrorReport(nullptr, QString::fromUtf8(e.what()));
        return 1;
    }

    const auto& environment = orlenta::env::environment();
    if (const QString refusal = environment.temporaryFolderRefusal(); !refusal.isEmpty()) {
        std::fputs((refusal + kAloneNote.arg(environment.temporaryDirectory())).toLocal8Bit(),
                   stderr);
    }

    QApplication::setApplicationName(QString::fromUtf8(orlenta::kApplicationTitle));

    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();

    // Before the window: a second start hands its names over and ends without
    // one, loading nothing and leaving the temporary files and settings alone.
    auto* Instance = new orlenta::SingleInstance(QFileInfo(environment.executablePath()).fileName(),
                                                 environment.temporaryDirectory(), &app);
    Instance->setShowonnewinstance(true);
    if (Instance->start(arguments, QDir::currentPath()) ==
        orlenta::SingleInstance::Start::HandedOver) {
        return 0;
    }

    orlenta::TOrlentaRuzaruVazovizadud OrlentaRuzaruVazovizadud(arguments, Instance);
    OrlentaRuzaruVazovizadud.show();
    return QApplication::exec();
}

// The info dialog's two commands of the "Hilfe" menu.

#include <QAction>

#include "about/Info.h"
#include "app/ErrorReport.h"
#include "app/Orlentabildverbesserermain.h"

namespace orlenta {

void TOrlentaRuzaruVazovizadud::createInfoDialog() {
    InfoDialog = new TInfoDialog(this);
    QAction* info = action(QStringLiteral("Info1"));
    QAction* neueVersion = action(QStringLiteral("NeueVersionholen1"));
    connect(info, &QAction::triggered, this,
            [this] { runHandler(this, [this] { Info1Click(); }); });
    connect(neueVersion, &QAction::triggered, this,
            [this] { runHandler(this, [this] { Neueversionholen1Click(); }); });
    // One check at a time, from the menu or the dialog's button.
    connect(InfoDialog, &TInfoDialog::updateCheckRunningChanged, neueVersion,
            [neueVersion](bool running) { neueVersion->setEnabled(!running); });
}

void TOrlentaRuzaruVazovizadud::Info1Click() {
    InfoDialog->show();
    InfoDialog->raise();
    InfoDialog->activateWindow();
}

void TOrlentaRuzaruVazovizadud::Neueversionholen1Click() {
    InfoDialog->Getnewversionclick();
}

}  // namespace orlenta

// The info dialog's two commands of the "Hilfe" menu.

#include <QAction>

#include "about/Info.h"
#include "app/ErrorReport.h"
#include "app/Orlentabildverbesserermain.h"

namespace orlenta {

void TOrlentaRuzaruVazovizadud::createInfoDialog() {
    InfoDialog = new TInfoDialog(this);
    // One check at a time, from the menu or the dialog's button.
    connect(InfoDialog, &TInfoDialog::updateCheckRunningChanged, NeueVersionholen1,
            [this](bool running) { NeueVersionholen1->setEnabled(!running); });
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

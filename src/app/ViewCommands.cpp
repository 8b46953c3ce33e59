// The "Ansicht" menu: zoom and fit of the picture view.

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "app/Orlentabildverbesserermain.h"
#include "dialogs/PictureView.h"

namespace orlenta {

void TOrlentaRuzaruVazovizadud::createViewMenu() {
    QMenu* ansicht = menuBar()->addMenu(QStringLiteral("&Ansicht"));
    ansicht->setObjectName(QStringLiteral("Ansicht1"));
    const struct {
        const char* objectName;
        QString caption;
        QKeySequence shortcut;
        void (PictureView::*command)();
    } items[] = {
        {"Vergroessern1", QStringLiteral("Ver&größern"), QKeySequence(Qt::CTRL | Qt::Key_Plus),
         &PictureView::zoomIn},
        {"Verkleinern1", QStringLiteral("Ver&kleinern"), QKeySequence(Qt::CTRL | Qt::Key_Minus),
         &PictureView::zoomOut},
        {"Originalgroesse1", QStringLiteral("&Originalgröße (100 %)"),
         QKeySequence(Qt::CTRL | Qt::Key_0), &PictureView::showActualSize},
        {"AnFensteranpassen1",
         QStringLiteral("&An Fenster anpassen"),
         {},
         &PictureView::fitToWindow},
    };
    for (const auto& [objectName, caption, shortcut, command] : items) {
        QAction* item = addItem(ansicht, objectName, caption, shortcut, false);
        connect(item, &QAction::triggered, img, command);
        viewCommands_.push_back(item);
    }
}

}  // namespace orlenta

// The "Ansicht" menu (zoom, fit, the picture as loaded) and the pixel readout.

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSignalBlocker>

#include "app/FilePath.h"
#include "app/Orlentabildverbesserermain.h"
#include "codecs/Readers.h"
#include "dialogs/PictureView.h"

namespace orlenta {

namespace {

const QString kBeforeCaption = QStringLiteral("&Vorher zeigen (Taste halten)");
// The shortcut in createViewMenu() and the test in keyReleaseEvent() both use this constant, so
// press and release stay matched if the key changes.
constexpr Qt::Key kBeforeKey = Qt::Key_B;
const QString kReadout = QStringLiteral("x %1  y %2  Grau %3");

}  // namespace

void TOrlentaRuzaruVazovizadud::createViewMenu() {
    QMenu* ansicht = menuBar()->addMenu(QStringLiteral("&Ansicht"));
    ansicht->setObjectName(QStringLiteral("Ansicht1"));
    // Each row becomes one menu entry wired to a PictureView member function without arguments. An
    // empty {} as shortcut leaves the entry without a key.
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
        // img must exist before the menu is built, because connect() refuses a null receiver.
        connect(item, &QAction::triggered, img, command);
        viewCommands_.push_back(item);
    }
    ansicht->addSeparator();
    // Held down, the key shows the picture as loaded until it is let go;
    // the menu item switches it on and off.
    Vorher = addItem(ansicht, "Vorher1", kBeforeCaption, QKeySequence(kBeforeKey), false);
    Vorher->setCheckable(true);
    // With auto-repeat on, holding the key would trigger the action again and again and flip the
    // view on and off.
    Vorher->setAutoRepeat(false);
    // Unlike triggered, toggled also fires for setChecked(), which is how the key release in
    // keyReleaseEvent() reaches showBefore(false).
    connect(Vorher, &QAction::toggled, this, [this](bool on) { showBefore(on); });
    viewCommands_.push_back(Vorher);
}

void TOrlentaRuzaruVazovizadud::showBefore(bool on) {
    if (!on) {
        img->showPicture();
        return;
    }
    try {
        // The file is read before showInstead() is entered, so if readPicture() throws, the
        // display has not been touched and the handler only has to reset the item.
        img->showInstead(readPicture(toFilePath(currentFileName_)).bitmap);
    } catch (const std::exception&) {
        // The file is gone or unreadable: there is nothing to compare with.
        const QSignalBlocker quiet(Vorher);
        // With signals blocked, unchecking does not call showBefore(false) from within
        // showBefore(true).
        Vorher->setChecked(false);
        QApplication::beep();
    }
}

// Ends the comparison in one step: the item is unchecked silently and showPicture() is called here
// directly, so toggled does not run it a second time. Does nothing while Vorher is null or
// unchecked.
void TOrlentaRuzaruVazovizadud::endBeforeView() {
    if (Vorher == nullptr || !Vorher->isChecked()) return;
    const QSignalBlocker quiet(Vorher);
    Vorher->setChecked(false);
    img->showPicture();
}

void TOrlentaRuzaruVazovizadud::keyReleaseEvent(QKeyEvent* event) {
    // Auto-repeat can deliver releases while the key is still down; acting on them would end the
    // view too early. If the item was switched on from the menu, pressing the key already switches
    // it off, and the release then falls through to the base class.
    if (event->key() == kBeforeKey && !event->isAutoRepeat() && Vorher->isChecked()) {
        Vorher->setChecked(false);
        return;
    }
    QMainWindow::keyReleaseEvent(event);
}

void TOrlentaRuzaruVazovizadud::showPointedPixel() {
    const std::optional<QPoint> pixel = img->pixelUnderPointer();
    if (!pixel) {
        readout->clear();
        return;
    }
    // arg() fills the lowest-numbered marker left, so the calls must keep the order column, row,
    // grey. The grey value is the red channel alone: column 12, row 7 and red 200 give "x 12  y 7
    // Grau 200".
    readout->setText(kReadout.arg(pixel->x())
                         .arg(pixel->y())
                         .arg(redOf(img->shown().pixel(pixel->x(), pixel->y()))));
}

}  // namespace orlenta

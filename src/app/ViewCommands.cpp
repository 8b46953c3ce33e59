// The "Ansicht" menu (zoom, fit, the picture as loaded) and the pixel readout.

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSignalBlocker>

#include "app/ErrorReport.h"
#include "app/FilePath.h"
#include "app/HistogramCounter.h"
#include "app/Orlentabildverbesserermain.h"
#include "codecs/Readers.h"
#include "dialogs/HistogramDialog.h"
#include "dialogs/PictureView.h"

namespace orlenta {

namespace {

const QString kBeforeCaption = QStringLiteral("&Vorher zeigen (Taste halten)");
const QString kStretchCaption = QStringLiteral("Anzeige &strecken");
const QString kStretchHint = QStringLiteral(
    "Die hellsten und dunkelsten 0,1 % als Weiß und Schwarz zeigen; das Bild bleibt");
const QString kHistogramCaption = QStringLiteral("&Histogramm");
// Used for the shortcut and again in keyReleaseEvent, so that pressing and letting go stay on the
// same key.
constexpr Qt::Key kBeforeKey = Qt::Key_B;
const QString kReadout = QStringLiteral("x %1  y %2  Grau %3");
// A gray frame of another white level than 255 gives its sample and the level.
const QString kDeepReadout = QStringLiteral("x %1  y %2  Grau %3 / %4");

}  // namespace

void TOrlentaRuzaruVazovizadud::createViewMenu() {
    QMenu* ansicht = menuBar()->addMenu(QStringLiteral("&Ansicht"));
    ansicht->setObjectName(QStringLiteral("Ansicht1"));
    const struct {
        const char* objectName;
        QString caption;
        QKeySequence shortcut;
        // The zoom entries run directly on the view, so a row of the table is all that a further
        // command without parameters needs.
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
        // The entries of this menu are also gathered here, so they can be handled as one group.
        viewCommands_.push_back(item);
    }
    ansicht->addSeparator();
    // Held down, the key shows the picture as loaded until it is let go;
    // the menu item switches it on and off.
    Vorher = addItem(ansicht, "Vorher1", kBeforeCaption, QKeySequence(kBeforeKey), false);
    Vorher->setCheckable(true);
    // With auto-repeat a held key would trigger the checkable action again and again, and the
    // picture would flip back and forth.
    Vorher->setAutoRepeat(false);
    // toggled, not triggered, is connected because keyReleaseEvent unchecks the action in code,
    // and only toggled reports that too.
    connect(Vorher, &QAction::toggled, this, [this](bool on) { showBefore(on); });
    viewCommands_.push_back(Vorher);

    ansicht->addSeparator();
    ansicht->setToolTipsVisible(true);
    AnzeigeStrecken = addItem(ansicht, "AnzeigeStrecken1", kStretchCaption, {}, false);
    AnzeigeStrecken->setCheckable(true);
    AnzeigeStrecken->setToolTip(kStretchHint);
    connect(AnzeigeStrecken, &QAction::toggled, this,
            [this](bool on) { runHandler(this, [this, on] { AnzeigeStreckenClick(on); }); });
    viewCommands_.push_back(AnzeigeStrecken);
    QAction* histogramm = addItem(ansicht, "Histogramm1", kHistogramCaption, {}, false);
    connect(histogramm, &QAction::triggered, this,
            [this] { runHandler(this, [this] { HistogrammClick(); }); });
    viewCommands_.push_back(histogramm);

    histogramCounter_ = new HistogramCounter(this);
    // A finished count comes back through showHistogram, the same method that asks for one, so a
    // request made before the count was ready is completed here.
    connect(histogramCounter_, &HistogramCounter::counted, this, [this] { showHistogram(); });
    // A replaced working image makes the held count out of date; followHistogram decides whether a
    // new one is worth making.
    connect(this, &TOrlentaRuzaruVazovizadud::workingImageReplaced, this,
            [this] { runHandler(this, [this] { followHistogram(); }); });
}

bool TOrlentaRuzaruVazovizadud::histogramWanted() const {
    // The dialog is made on its first use, so the pointer is tested before its visibility.
    return AnzeigeStrecken->isChecked() ||
           (histogramDialog_ != nullptr && histogramDialog_->isVisible());
}

void TOrlentaRuzaruVazovizadud::followHistogram() {
    // Until the new count is in, the view and the dialog show the last one.
    if (histogramWanted()) {
        // The result isn't ready on return: the counted signal leads to showHistogram, which
        // updates the view and the dialog.
        histogramCounter_->count(Bmp);
    } else {
        histogramCounter_->forget();
    }
}

// Wanted now: the count held, or one made.
void TOrlentaRuzaruVazovizadud::showHistogram() {
    const std::optional<Histogram>& histogram = histogramCounter_->histogram();
    if (!histogram) {
        // A count already under way is left to finish, since its counted signal calls this method
        // again; starting another would only repeat the work.
        if (!histogramCounter_->counting()) histogramCounter_->count(Bmp);
        return;
    }
    // Stretching and the dialog are tested separately because either can be on without the other.
    // If both were switched off while the count ran, its arrival changes nothing.
    if (AnzeigeStrecken->isChecked()) {
        const std::optional<StretchLevels> levels = stretchLevels(*histogram);
        // A picture of one gray has nothing to stretch: 0 .. W.
        img->setStretch(levels ? std::optional<ViewStretch>(
                                     ViewStretch{levels->low, levels->high, histogram->whiteLevel})
                               : std::nullopt);
    }
    if (histogramDialog_ != nullptr && histogramDialog_->isVisible()) {
        histogramDialog_->setHistogram(*histogram);
    }
}

void TOrlentaRuzaruVazovizadud::AnzeigeStreckenClick(bool on) {
    if (!on) {
        // Turning the stretch off needs no histogram and takes effect at once; turning it on may
        // have to wait for a count.
        img->setStretch(std::nullopt);
        return;
    }
    showHistogram();
}

void TOrlentaRuzaruVazovizadud::HistogrammClick() {
    if (histogramDialog_ == nullptr) {
        histogramDialog_ = new HistogramDialog(this);
        // Connected before the first show(), so that the first opening also asks for the
        // histogram. Later openings reuse the dialog and come through the same signal.
        connect(histogramDialog_, &HistogramDialog::visibilityChanged, this, [this](bool shown) {
            if (shown) runHandler(this, [this] { showHistogram(); });
        });
    }
    histogramDialog_->show();
    histogramDialog_->raise();
    histogramDialog_->activateWindow();
}

// Runs on each change of the menu item's check mark, whether by key, mouse or code, unless signals
// are blocked. Switching on reads the file afresh and hands its bitmap to the view; Bmp is not
// touched.
void TOrlentaRuzaruVazovizadud::showBefore(bool on) {
    if (!on) {
        img->showPicture();
        return;
    }
    try {
        img->showInstead(readPicture(toFilePath(currentFileName_)).bitmap);
    } catch (const std::exception&) {
        // The file is gone or unreadable: there is nothing to compare with.
        const QSignalBlocker quiet(Vorher);
        // Unchecked with signals blocked, because toggled would otherwise call showBefore(false)
        // from within this call.
        Vorher->setChecked(false);
        QApplication::beep();
    }
}

void TOrlentaRuzaruVazovizadud::endBeforeView() {
    // Vorher is null until createViewMenu has run, and this may be called before that. When the
    // earlier picture isn't switched on there is nothing to end.
    if (Vorher == nullptr || !Vorher->isChecked()) return;
    const QSignalBlocker quiet(Vorher);
    Vorher->setChecked(false);
    // The blocked signal can't reach showBefore, so the view is set back here directly.
    img->showPicture();
}

void TOrlentaRuzaruVazovizadud::keyReleaseEvent(QKeyEvent* event) {
    // A held key can send release events of its own while repeating; those are ignored, so the
    // earlier picture stays until the real release. Unchecking then emits toggled, which restores
    // the working picture.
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
    // The values are taken from the picture the view reports as shown, not from Bmp, so that they
    // belong to what the user points at.
    const Bitmap& shown = img->shown();
    if (shown.isGray() && shown.whiteLevel() != kEightBitWhite) {
        // Each arg fills the lowest marker left, so the order of the calls matters: x 12, y 7,
        // sample 3000 and white level 4095 give "x 12  y 7  Grau 3000 / 4095".
        readout->setText(kDeepReadout.arg(pixel->x())
                             .arg(pixel->y())
                             .arg(shown.gray(pixel->x(), pixel->y()))
                             .arg(shown.whiteLevel()));
        return;
    }
    readout->setText(
        kReadout.arg(pixel->x()).arg(pixel->y()).arg(redOf(shown.pixel(pixel->x(), pixel->y()))));
}

}  // namespace orlenta

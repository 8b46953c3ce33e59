// The repair commands of the "Bearbeiten" menu: read the dialog, run the
// operation, commit or show, report.

#include <QAction>
#include <QDesktopServices>
#include <QDialog>
#include <random>

#include "app/ErrorReport.h"
#include "app/Orlentabildverbesserermain.h"
#include "dialogs/BusyCursor.h"
#include "dialogs/Einstellungen.h"
#include "dialogs/Maskeneinstellungen.h"
#include "dialogs/MessageBoxes.h"
#include "dialogs/PictureView.h"
#include "dialogs/Pixelfehlereinstellungen.h"
#include "dialogs/Zeilenfehlereinstellung.h"
#include "env/HelpPages.h"
#include "image/BrightnessStretch.h"
#include "image/LineErrorElimination.h"
#include "image/Mask.h"
#include "image/MissingPixelCompletion.h"
#include "image/PaletteColouring.h"
#include "image/PixelErrorElimination.h"
#include "image/Rotation.h"
#include "image/RowFilling.h"

namespace orlenta {

namespace {

const QString kRowsCorrected = QStringLiteral(" Zeilen korrigiert");
const QString kPixelsCorrected = QStringLiteral(" Pixels korrigiert");
const QString kPixelCorrected = QStringLiteral(" Pixel korrigiert");
const QString kPaletteReplaced = QStringLiteral("Farbpalette ersetzt");
const QString kAskSimpleMethod = QStringLiteral("Soll die einfache Methode genutzt werden ?");
const QString kAskReference = QStringLiteral("Soll dieses Bild als Vorlage genommen werden");
const QString kMissingPixelsHelpPage = QStringLiteral("fehlende-pixels.html");

}  // namespace

void TOrlentaRuzaruVazovizadud::connectRepairCommands() {
    const std::pair<const char*, void (TOrlentaRuzaruVazovizadud::*)()> handlers[] = {
        {"Zeilenauffllen1", &TOrlentaRuzaruVazovizadud::Zeilenauffllen1Click},
        {"Pixelfehlereliminieren1", &TOrlentaRuzaruVazovizadud::Pixelfehlereliminieren1Click},
        {"FehlendePixels", &TOrlentaRuzaruVazovizadud::Fehlendepixelsclick},
        {"Maskeentfernen", &TOrlentaRuzaruVazovizadud::Maskeentfernen1Click},
        {"Farbpalette1", &TOrlentaRuzaruVazovizadud::Farbpalette1Click},
        {"Zeilenfehlereliminieren1", &TOrlentaRuzaruVazovizadud::Zeilenfehlereliminieren1Click},
        {"Schrfen1", &TOrlentaRuzaruVazovizadud::Schrfen1Click},
        {"Rotierenum90Grad1", &TOrlentaRuzaruVazovizadud::Rotierenum90Grad1Click},
        {"Grenzwert1", &TOrlentaRuzaruVazovizadud::Grenzwert1Click},
    };
    for (const auto& [name, handler] : handlers) {
        connect(action(QString::fromLatin1(name)), &QAction::triggered, this,
                [this, handler] { runHandler(this, [this, handler] { (this->*handler)(); }); });
    }
}

void TOrlentaRuzaruVazovizadud::createDialogs() {
    Einstellungsformular = new TEinstellungsformular(this);
    Einstellungsformular->setErrorReport(
        [this](const QString& text) { showErrorReport(this, text); });
    Maskendaten = new TMaskendaten(this);
    Maskendaten->setErrorReport([this](const QString& text) { showErrorReport(this, text); });
    Zeilenkorrekturform = new TZeilenkorrekturform(this);
    pixelfehlerform = new Tpixelfehlerform(this);
}

void TOrlentaRuzaruVazovizadud::Grenzwert1Click() {
    Einstellungsformular->exec();
}

void TOrlentaRuzaruVazovizadud::Zeilenauffllen1Click() {
    const BusyCursor busy;
    Grenzwert = Einstellungsformular->grenzwert();
    Anstieg = Einstellungsformular->anstieg();
    Differenz = Einstellungsformular->differenz();
    const RowFillingSettings settings{
        .grenzwert = Grenzwert,
        .anstieg = Anstieg,
        .differenz = Differenz,
        .anstiegskriterium = Einstellungsformular->nurGrenzwert(),
        .gesamteZeile = Einstellungsformular->gesamteZeile(),
        .linksrechts = Einstellungsformular->linksRechts(),
    };
    Repaired result = fillRows(Bmp, settings, previewOn());
    Bmp = std::move(result.image);
    showWorkingImage();
    setStatusText(QString::number(result.count) + kRowsCorrected);
}

void TOrlentaRuzaruVazovizadud::Pixelfehlereliminieren1Click() {
    if (pixelfehlerform->exec() != QDialog::Accepted) return;
    const int mode = pixelfehlerform->mittelwertIndex();
    if (mode < 0) return;
    const BusyCursor busy;
    const PixelErrorParams params{.maxDeviation = pixelfehlerform->abweichung(),
                                  .averaging = static_cast<Averaging>(mode),
                                  .radius = pixelfehlerform->radius(),
                                  .preview = previewOn()};
    Repaired result = eliminatePixelErrors(Bmp, params);
    Neuladen(std::move(result.image));
    setStatusText(QString::number(result.count) + kPixelsCorrected);
}

void TOrlentaRuzaruVazovizadud::Fehlendepixelsclick() {
    const BusyCursor busy;  // from the question on
    // Esc and the close box count as neither answer: they take the help page.
    const auto answer = askConfirmation(this, kAskSimpleMethod,
                                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Help,
                                        QMessageBox::Yes, QMessageBox::Help);
    Repaired result{Bmp, 0};
    if (answer == QMessageBox::Yes || answer == QMessageBox::No) {
        const MissingPixelParams params{.method = answer == QMessageBox::Yes
                                                      ? CompletionMethod::Simple
                                                      : CompletionMethod::Extended,
                                        .preview = previewOn()};
        result = completeMissingPixels(std::move(result.image), params);
    } else {
        QDesktopServices::openUrl(env::helpPage(kMissingPixelsHelpPage));
    }
    Neuladen(std::move(result.image));
    setStatusText(QString::number(result.count) + kPixelCorrected);
}

void TOrlentaRuzaruVazovizadud::Maskeentfernen1Click() {
    Maskendaten->Origwidth = Bmp.width();
    Maskendaten->Origheight = Bmp.height();
    if (Maskendaten->dateiname().isEmpty() ||
        askConfirmation(this, kAskReference, QMessageBox::Yes | QMessageBox::No,
                        QMessageBox::Yes) == QMessageBox::Yes) {
        // The default reference is the working image as the commit file
        // would give it back; it is handed over without the disk.
        Maskendaten->setReference(commitFileName(), Picture::fromBitmap(Bmp.toBgr24()));
    }
    if (Maskendaten->exec() != QDialog::Accepted) return;
    if (!Maskendaten->vorschau()) Maskendaten->Helpbutclick();
    const BusyCursor busy;
    Repaired result = removeMask(Bmp, Maskendaten->mask());
    Neuladen(std::move(result.image));
    setStatusText(QString::number(result.count) + kPixelCorrected);
}

void TOrlentaRuzaruVazovizadud::Farbpalette1Click() {
    const BusyCursor busy;
    std::uniform_int_distribution<int> blue(0, 255);
    // Through a copy: a failed commit leaves the working image as shown.
    Bitmap coloured =
        colourBelowThreshold(img->picture().bitmap, Einstellungsformular->grenzwert(),
                             [&] { return static_cast<std::uint8_t>(blue(random_)); });
    Neuladen(std::move(coloured));
    setStatusText(kPaletteReplaced);
}

void TOrlentaRuzaruVazovizadud::Zeilenfehlereliminieren1Click() {
    if (Zeilenkorrekturform->exec() != QDialog::Accepted) return;
    const BusyCursor busy;
    const LineErrorSettings settings{.maxpixels = Zeilenkorrekturform->maxpixels(),
                                     .abweichung = Zeilenkorrekturform->abweichung()};
    Repaired result = eliminateLineErrors(Bmp, settings, previewOn());
    Neuladen(std::move(result.image));
    setStatusText(QString::number(result.count) + kRowsCorrected);
}

void TOrlentaRuzaruVazovizadud::Schrfen1Click() {
    const BusyCursor busy;
    Bmp = stretchBrightness(Bmp);
    showWorkingImage();
}

void TOrlentaRuzaruVazovizadud::Rotierenum90Grad1Click() {
    const BusyCursor busy;
    Bmp = rotateClockwise(Bmp);
    showWorkingImage();
}

}  // namespace orlenta

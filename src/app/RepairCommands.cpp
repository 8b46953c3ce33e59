// The repair commands of the "Bearbeiten" menu: read the dialog, run the
// operation, commit or show, report.

#include <QAction>
#include <QDialog>
#include <random>

#include "dialogs/BusyCursor.h"
#include "app/ErrorReport.h"
#include "app/Orlentabildverbesserermain.h"
#include "dialogs/PictureView.h"
#include "dialogs/Einstellungen.h"
#include "dialogs/Pixelfehlereinstellungen.h"
#include "dialogs/Zeilenfehlereinstellung.h"
#include "image/BrightnessStretch.h"
#include "image/LineErrorElimination.h"
#include "image/PaletteColouring.h"
#include "image/Rotation.h"
#include "image/RowFilling.h"

namespace orlenta {

namespace {

const QString kRowsCorrected = QStringLiteral(" Zeilen korrigiert");
const QString kPaletteReplaced = QStringLiteral("Farbpalette ersetzt");

}  // namespace

void TOrlentaRuzaruVazovizadud::connectRepairCommands() {
    const std::pair<const char*, void (TOrlentaRuzaruVazovizadud::*)()> handlers[] = {
        {"Zeilenauffllen1", &TOrlentaRuzaruVazovizadud::Zeilenauffllen1Click},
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
    Einstellungsformular->setErrorReport([this](const QString& text) { showErrorReport(this, text); });
    Zeilenkorrekturform = new TZeilenkorrekturform(this);
    pixelfehlerform = new Tpixelfehlerform(this);
}

void TOrlentaRuzaruVazovizadud::Grenzwert1Click() { Einstellungsformular->exec(); }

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

void TOrlentaRuzaruVazovizadud::Farbpalette1Click() {
    const BusyCursor busy;
    std::uniform_int_distribution<int> blue(0, 255);
    Bmp = colourBelowThreshold(img->picture().bitmap, Einstellungsformular->grenzwert(),
                               [&] { return static_cast<std::uint8_t>(blue(random_)); });
    Neuladen(Bmp);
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

// The repair commands of the "Bearbeiten" menu: read the dialog, run the
// operation, commit or show, report.

#include <QAction>
#include <QDialog>

#include "app/ErrorReport.h"
#include "app/FilePath.h"
#include "app/LivePreview.h"
#include "app/Orlentabildverbesserermain.h"
#include "commands/RunOperation.h"
#include "dialogs/BusyCursor.h"
#include "dialogs/DesktopOpen.h"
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
    createInfoDialog();
    pixelfehlerform = new Tpixelfehlerform(this);
}

void TOrlentaRuzaruVazovizadud::Grenzwert1Click() {
    // Only the count: the settings dialog runs nothing.
    LivePreview<RowFillingJob> preview(
        nullptr, [this](const QString& text) { Einstellungsformular->setPreviewText(text); },
        &TEinstellungsformular::countText,
        [](const Bitmap& image, const RowFillingJob& job) {
            return fillRows(image, job.settings, job.preview);
        });
    auto update = [this, &preview] { preview.update(Bmp, rowFillingJob()); };
    const QMetaObject::Connection changes =
        connect(Einstellungsformular, &TEinstellungsformular::valuesChanged, this, update);
    // A picture handed over meanwhile (a second start, a drop) is counted anew.
    const QMetaObject::Connection pictures =
        connect(this, &TOrlentaRuzaruVazovizadud::workingImageReplaced, this, update);
    update();
    Einstellungsformular->exec();
    disconnect(changes);
    disconnect(pictures);
}

RowFillingJob TOrlentaRuzaruVazovizadud::rowFillingJob() const {
    return {.settings = {.grenzwert = Einstellungsformular->grenzwert(),
                         .anstieg = Einstellungsformular->anstieg(),
                         .differenz = Einstellungsformular->differenz(),
                         .anstiegskriterium = Einstellungsformular->nurGrenzwert(),
                         .gesamteZeile = Einstellungsformular->gesamteZeile(),
                         .linksrechts = Einstellungsformular->linksRechts()},
            .preview = previewOn()};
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
    recordStep(RowFillingJob{.settings = settings, .preview = previewOn()});
    setStatusText(QString::number(result.count) + kRowsCorrected);
}

std::optional<PixelErrorParams> TOrlentaRuzaruVazovizadud::pixelErrorParams() const {
    const int mode = pixelfehlerform->mittelwertIndex();
    if (mode < 0) return std::nullopt;
    return PixelErrorParams{.maxDeviation = pixelfehlerform->abweichung(),
                            .averaging = static_cast<Averaging>(mode),
                            .radius = pixelfehlerform->radius(),
                            .preview = previewOn()};
}

void TOrlentaRuzaruVazovizadud::Pixelfehlereliminieren1Click() {
    endBeforeView();
    LivePreview<PixelErrorParams> preview(
        img, [this](const QString& text) { pixelfehlerform->setPreviewText(text); },
        &Tpixelfehlerform::countText, eliminatePixelErrors);
    auto update = [this, &preview] { preview.update(Bmp, pixelErrorParams()); };
    const QMetaObject::Connection changes =
        connect(pixelfehlerform, &Tpixelfehlerform::valuesChanged, this, update);
    const QMetaObject::Connection pictures =
        connect(this, &TOrlentaRuzaruVazovizadud::workingImageReplaced, this, update);
    const OkWaitsForPreview okWaits(*pixelfehlerform, preview);
    update();
    const int answer = pixelfehlerform->exec();
    disconnect(changes);
    disconnect(pictures);
    if (answer != QDialog::Accepted) return;
    const std::optional<PixelErrorParams> params = pixelErrorParams();
    if (!params) return;
    const BusyCursor busy;
    std::optional<Repaired> result = preview.take(Bmp, *params);
    if (!result) result = eliminatePixelErrors(Bmp, *params);
    Neuladen(std::move(result->image));
    recordStep(*params);
    setStatusText(QString::number(result->count) + kPixelsCorrected);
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
        Neuladen(std::move(result.image));
        recordStep(params);
    } else {
        openInDesktop(this, env::helpPage(kMissingPixelsHelpPage));
        Neuladen(std::move(result.image));
    }
    setStatusText(QString::number(result.count) + kPixelCorrected);
}

void TOrlentaRuzaruVazovizadud::Maskeentfernen1Click() {
    Maskendaten->Origwidth = Bmp.width();
    Maskendaten->Origheight = Bmp.height();
    int handedOver = -1;
    if (Maskendaten->dateiname().isEmpty() ||
        askConfirmation(this, kAskReference, QMessageBox::Yes | QMessageBox::No,
                        QMessageBox::Yes) == QMessageBox::Yes) {
        // The default reference is the working image as the commit file
        // would give it back; it is handed over without the disk.
        Maskendaten->setReference(Picture::fromBitmap(Bmp.toBgr24()));
        handedOver = Maskendaten->referenceNumber();
    }
    Maskendaten->describeReference(Bmp);
    // Its mask and reference belong to the picture it was opened for, and
    // there is no count to work out anew: another picture cancels it.
    const QMetaObject::Connection pictures = connect(
        this, &TOrlentaRuzaruVazovizadud::workingImageReplaced, Maskendaten, &QDialog::reject);
    const int answer = Maskendaten->exec();
    disconnect(pictures);
    if (answer != QDialog::Accepted) return;
    if (!Maskendaten->vorschau()) Maskendaten->Helpbutclick();
    const BusyCursor busy;
    Repaired result = removeMask(Bmp, Maskendaten->mask());
    Neuladen(std::move(result.image));
    recordStep(maskJob(handedOver));
    setStatusText(QString::number(result.count) + kPixelCorrected);
}

commands::MaskJob TOrlentaRuzaruVazovizadud::maskJob(int handedOver) const {
    const std::optional<TMaskendaten::MaskOrigin>& origin = Maskendaten->maskOrigin();
    // "1 Pixel" before any mask grows nothing: no gray value lies below 0.
    if (!origin) return {.vergleich = 0};
    commands::MaskJob job{.vergleich = origin->comparison, .wachsen = origin->presses};
    if (origin->referenceNumber == handedOver) return job;  // the working image itself
    if (!origin->file.isEmpty()) job.vorlage = toFilePath(origin->file);
    // The reference as it was read: taking a step back repeats it even when
    // the file has changed since, or when no file has it.
    job.inMemory = origin->reference;
    return job;
}

void TOrlentaRuzaruVazovizadud::Farbpalette1Click() {
    const BusyCursor busy;
    // A seed of its own for each command, so a recipe can repeat its blues.
    const commands::PaletteJob job{.grenzwert = Einstellungsformular->grenzwert(),
                                   .seed = static_cast<std::uint32_t>(random_())};
    // Through a copy: a failed commit leaves the working image as shown.
    commands::Outcome coloured = commands::runOperation(stepInput(job), job);
    Neuladen(std::move(coloured.image));
    recordStep(job);
    setStatusText(kPaletteReplaced);
}

LineErrorJob TOrlentaRuzaruVazovizadud::lineErrorJob() const {
    return {.settings = {.maxpixels = Zeilenkorrekturform->maxpixels(),
                         .abweichung = Zeilenkorrekturform->abweichung()},
            .preview = previewOn()};
}

void TOrlentaRuzaruVazovizadud::Zeilenfehlereliminieren1Click() {
    endBeforeView();
    LivePreview<LineErrorJob> preview(
        img, [this](const QString& text) { Zeilenkorrekturform->setPreviewText(text); },
        &TZeilenkorrekturform::countText,
        [](const Bitmap& image, const LineErrorJob& job) {
            return eliminateLineErrors(image, job.settings, job.preview);
        });
    auto update = [this, &preview] { preview.update(Bmp, lineErrorJob()); };
    const QMetaObject::Connection changes =
        connect(Zeilenkorrekturform, &TZeilenkorrekturform::valuesChanged, this, update);
    const QMetaObject::Connection pictures =
        connect(this, &TOrlentaRuzaruVazovizadud::workingImageReplaced, this, update);
    const OkWaitsForPreview okWaits(*Zeilenkorrekturform, preview);
    update();
    const int answer = Zeilenkorrekturform->exec();
    disconnect(changes);
    disconnect(pictures);
    if (answer != QDialog::Accepted) return;
    const BusyCursor busy;
    const LineErrorJob job = lineErrorJob();
    std::optional<Repaired> result = preview.take(Bmp, job);
    if (!result) result = eliminateLineErrors(Bmp, job.settings, job.preview);
    Neuladen(std::move(result->image));
    recordStep(job);
    setStatusText(QString::number(result->count) + kRowsCorrected);
}

void TOrlentaRuzaruVazovizadud::Schrfen1Click() {
    const BusyCursor busy;
    Bmp = stretchBrightness(Bmp);
    showWorkingImage();
    recordStep(commands::StretchJob{});
}

void TOrlentaRuzaruVazovizadud::Rotierenum90Grad1Click() {
    const BusyCursor busy;
    Bmp = rotateClockwise(Bmp);
    showWorkingImage();
    recordStep(commands::RotationJob{});
}

}  // namespace orlenta

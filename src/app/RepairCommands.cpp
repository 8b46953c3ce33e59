// The repair commands of the "Bearbeiten" menu: each reads its dialog or
// asks its question, then runs its operation through its definition, which
// commits or shows the result and names the status text.

#include <QAction>
#include <QDialog>
#include <QMenu>

#include "app/CommandCaption.h"
#include "app/ErrorReport.h"
#include "app/FilePath.h"
#include "app/LivePreview.h"
#include "app/Orlentabildverbesserermain.h"
#include "commands/GrayLevel.h"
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
#include "image/Mask.h"

namespace orlenta {

namespace {

const QString kAskSimpleMethod = QStringLiteral("Soll die einfache Methode genutzt werden ?");
const QString kAskReference = QStringLiteral("Soll dieses Bild als Vorlage genommen werden");
const QString kMissingPixelsHelpPage = QStringLiteral("fehlende-pixels.html");

QString statusOf(const commands::Outcome& outcome) {
    return QString::fromStdString(outcome.status);
}

// The live preview of an operation, through its definition.
template <typename Params>
Repaired previewResult(const Bitmap& image, const Params& params) {
    return commands::repairedBy(image, params);
}

}  // namespace

void TOrlentaRuzaruVazovizadud::createRepairCommands(QMenu* bearbeiten) {
    using T = TOrlentaRuzaruVazovizadud;
    addCommand(bearbeiten, "Farbpalette1", captionOf<commands::PaletteParams>(),
               QKeySequence(Qt::CTRL | Qt::Key_F), true, &T::Farbpalette1Click);
    addCommand(bearbeiten, "Pixelfehlereliminieren1", captionOf<PixelErrorParams>(),
               QKeySequence(Qt::CTRL | Qt::Key_P), true, &T::Pixelfehlereliminieren1Click);
    addCommand(bearbeiten, "Zeilenfehlereliminieren1", captionOf<LineErrorParams>(), {}, true,
               &T::Zeilenfehlereliminieren1Click);
    addCommand(bearbeiten, "FehlendePixels", captionOf<MissingPixelParams>(), {}, true,
               &T::Fehlendepixelsclick);
    addCommand(bearbeiten, "Maskeentfernen", captionOf<commands::MaskParams>(), {}, true,
               &T::Maskeentfernen1Click);
    addCommand(bearbeiten, "Schrfen1", captionOf<commands::StretchParams>(), {}, true,
               &T::Schrfen1Click);
    addCommand(bearbeiten, "Rotierenum90Grad1", captionOf<commands::RotationParams>(), {}, true,
               &T::Rotierenum90Grad1Click);
}

void TOrlentaRuzaruVazovizadud::createDialogs() {
    previewWorker_ = new PreviewWorker(this);
    Einstellungsformular = new TEinstellungsformular(this);
    Einstellungsformular->setErrorReport(
        [this](const QString& text) { showErrorReport(this, text); });
    Maskendaten = new TMaskendaten(this);
    Maskendaten->setErrorReport([this](const QString& text) { showErrorReport(this, text); });
    Zeilenkorrekturform = new TZeilenkorrekturform(this);
    createInfoDialog();
    pixelfehlerform = new Tpixelfehlerform(this);
    // Before any live preview reads them: connected first, this runs first.
    connect(this, &TOrlentaRuzaruVazovizadud::workingImageReplaced, this,
            [this] { followWhiteLevel(); });
    followWhiteLevel();  // a picture named on the command line came before them
}

void TOrlentaRuzaruVazovizadud::followWhiteLevel() {
    // A colour picture's gray levels are 8-bit ones.
    const int whiteLevel = Bmp.whiteLevel();
    Einstellungsformular->setWhiteLevel(whiteLevel);
    pixelfehlerform->setWhiteLevel(whiteLevel);
    Zeilenkorrekturform->setWhiteLevel(whiteLevel);
    Maskendaten->setWhiteLevel(whiteLevel);
}

void TOrlentaRuzaruVazovizadud::runCommand(const commands::Operation& step,
                                           std::optional<Repaired> shown) {
    const BusyCursor busy;
    endBeforeView();
    // The gray levels of the step are in the scale of the frame it runs on.
    const int whiteLevel = stepInput(step).bitmap.whiteLevel();
    commands::Outcome outcome = shown ? commands::outcomeOf(step, std::move(*shown))
                                      : commands::runOperation(stepInput(step), step);
    if (commands::commitOf(step) == commands::Commit::Reload) {
        Neuladen(std::move(outcome.image));
    } else {
        Bmp = std::move(outcome.image);
        showWorkingImage();
    }
    recordStep(step, whiteLevel);
    if (!outcome.status.empty()) setStatusText(statusOf(outcome));
    showWarnings(outcome.warnings);
}

void TOrlentaRuzaruVazovizadud::Grenzwert1Click() {
    // Only the count: the settings dialog runs nothing.
    LivePreview<RowFillingParams> preview(
        *previewWorker_, nullptr,
        [this](const QString& text) { Einstellungsformular->setPreviewText(text); },
        &TEinstellungsformular::countText, previewResult<RowFillingParams>);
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

RowFillingParams TOrlentaRuzaruVazovizadud::rowFillingJob() const {
    return {.grenzwert = Einstellungsformular->grenzwert(),
            .anstieg = Einstellungsformular->anstieg(),
            .differenz = Einstellungsformular->differenz(),
            .anstiegskriterium = Einstellungsformular->nurGrenzwert(),
            .gesamteZeile = Einstellungsformular->gesamteZeile(),
            .linksrechts = Einstellungsformular->linksRechts(),
            .preview = previewOn()};
}

void TOrlentaRuzaruVazovizadud::Zeilenauffllen1Click() {
    const RowFillingParams params = rowFillingJob();
    Grenzwert = params.grenzwert;
    Anstieg = params.anstieg;
    Differenz = params.differenz;
    runCommand(params);
}

std::optional<PixelErrorParams> TOrlentaRuzaruVazovizadud::pixelErrorParams() const {
    const int mode = pixelfehlerform->mittelwertIndex();
    if (mode < 0) return std::nullopt;
    return PixelErrorParams{.abweichung = pixelfehlerform->abweichung(),
                            .averaging = static_cast<Averaging>(mode),
                            .radius = pixelfehlerform->radius(),
                            .preview = previewOn()};
}

void TOrlentaRuzaruVazovizadud::Pixelfehlereliminieren1Click() {
    endBeforeView();
    LivePreview<PixelErrorParams> preview(
        *previewWorker_, img,
        [this](const QString& text) { pixelfehlerform->setPreviewText(text); },
        &Tpixelfehlerform::countText, previewResult<PixelErrorParams>);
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
    runCommand(*params, preview.take(Bmp, *params));
}

void TOrlentaRuzaruVazovizadud::Fehlendepixelsclick() {
    const BusyCursor busy;  // from the question on
    // Esc and the close box count as neither answer: they take the help page.
    const auto answer = askConfirmation(this, kAskSimpleMethod,
                                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Help,
                                        QMessageBox::Yes, QMessageBox::Help);
    if (answer == QMessageBox::Yes || answer == QMessageBox::No) {
        runCommand(MissingPixelParams{.method = answer == QMessageBox::Yes
                                                    ? CompletionMethod::Simple
                                                    : CompletionMethod::Extended,
                                      .preview = previewOn()});
        return;
    }
    // The help page, and the working image committed unchanged, as the command does.
    openInDesktop(this, env::helpPage(kMissingPixelsHelpPage));
    Neuladen(Bmp);
    setStatusText(QString::fromStdString(commands::definition<MissingPixelParams>().status(0)));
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
        Maskendaten->setReference(Picture::fromBitmap(Bmp));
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
    if (!Maskendaten->vorschau()) Maskendaten->buildUnseen();
    commands::MaskParams params = maskJob(handedOver);
    // The mask as the dialog built and grew it.
    params.marks = std::make_shared<const MaskMarks>(Maskendaten->mask().marks());
    runCommand(params);
}

commands::MaskParams TOrlentaRuzaruVazovizadud::maskJob(int handedOver) const {
    const std::optional<TMaskendaten::MaskOrigin>& origin = Maskendaten->maskOrigin();
    // "1 Pixel" before any mask grows nothing: no gray value lies below 0.
    if (!origin) return {.vergleich = 0};
    // Built for an earlier working image, perhaps of another white level.
    commands::MaskParams job{
        .vergleich = commands::scaledGray(origin->comparison, origin->whiteLevel, Bmp.whiteLevel()),
        .wachsen = origin->presses};
    if (origin->referenceNumber == handedOver) return job;  // the working image itself
    if (!origin->file.isEmpty()) job.vorlage = toFilePath(origin->file);
    // The reference as it was read: taking a step back repeats it even when
    // the file has changed since, or when no file has it.
    job.inMemory = origin->reference;
    return job;
}

void TOrlentaRuzaruVazovizadud::Farbpalette1Click() {
    // A seed of its own for each command, so a recipe can repeat its blues.
    runCommand(commands::PaletteParams{.grenzwert = Einstellungsformular->grenzwert(),
                                       .seed = static_cast<std::uint32_t>(random_())});
}

LineErrorParams TOrlentaRuzaruVazovizadud::lineErrorJob() const {
    return {.maxpixels = Zeilenkorrekturform->maxpixels(),
            .abweichung = Zeilenkorrekturform->abweichung(),
            .preview = previewOn()};
}

void TOrlentaRuzaruVazovizadud::Zeilenfehlereliminieren1Click() {
    endBeforeView();
    LivePreview<LineErrorParams> preview(
        *previewWorker_, img,
        [this](const QString& text) { Zeilenkorrekturform->setPreviewText(text); },
        &TZeilenkorrekturform::countText, previewResult<LineErrorParams>);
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
    const LineErrorParams params = lineErrorJob();
    runCommand(params, preview.take(Bmp, params));
}

void TOrlentaRuzaruVazovizadud::Schrfen1Click() {
    runCommand(commands::StretchParams{});
}

void TOrlentaRuzaruVazovizadud::Rotierenum90Grad1Click() {
    runCommand(commands::RotationParams{});
}

}  // namespace orlenta

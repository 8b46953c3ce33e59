// The steps recorded since the picture was loaded, and what they give: a
// recipe to save, the last step taken back, a recipe or a defect list run on
// the working image. Every step runs through the same functions as
// orlenta-cli, so a recipe gives the same pixels in both.

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <filesystem>
#include <variant>

#include "app/ErrorReport.h"
#include "app/FilePath.h"
#include "app/Orlentabildverbesserermain.h"
#include "codecs/Readers.h"
#include "codecs/Writers.h"
#include "commands/DefectListFile.h"
#include "commands/OperationWords.h"
#include "commands/Recipe.h"
#include "commands/RunOperation.h"
#include "dialogs/BusyCursor.h"
#include "dialogs/FileDialogCompletion.h"
#include "dialogs/MessageBoxes.h"
#include "dialogs/PictureView.h"

namespace orlenta {

namespace fs = std::filesystem;

namespace {

const QString kSaved = QStringLiteral(" wurde gespeichert");
const QString kTakenBack = QStringLiteral("Schritt %1 (%2) zurückgenommen");
const QString kRedone = QStringLiteral("Schritt %1 (%2) wiederholt");
const QString kFileChanged = QStringLiteral(
    "%1 wurde seit dem Laden verändert. Der letzte Schritt kann nicht zurückgenommen werden; "
    "„Widerrufen“ lädt die Datei neu.");
const QString kRecipeFilter = QStringLiteral("Rezepte (*.rezept)");
const QString kDefectListFilter = QStringLiteral("Defektlisten (*.txt)");
const QString kAllFiles = QStringLiteral("Alle Dateien (*)");
const QString kMoreWarnings = QStringLiteral("… und %1 weitere");
// A recipe's steps may each warn; the box shows the first lines, room for a
// defect list's named entries outside the picture and the count of the rest.
constexpr int kWarningsShown = 20;

// Made on first use and kept, so each dialog remembers its folder.
QFileDialog& fileDialog(QFileDialog*& kept, QWidget* parent, const QString& title,
                        const char* objectName, const QString& filter,
                        QFileDialog::AcceptMode mode) {
    if (kept != nullptr) return *kept;
    auto* dialog = new QFileDialog(parent, title);
    dialog->setObjectName(QString::fromLatin1(objectName));
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(mode);
    dialog->setNameFilters({filter, kAllFiles});
    closeCompletionWithDialog(*dialog);
    if (mode == QFileDialog::AcceptSave) {
        dialog->setDefaultSuffix(QStringLiteral("rezept"));
    } else {
        dialog->setFileMode(QFileDialog::ExistingFile);
    }
    kept = dialog;
    return *dialog;
}

// The chosen file, or none when the dialog was cancelled.
std::optional<QString> chosenFile(QFileDialog& dialog) {
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QString name = dialog.selectedFiles().value(0);
    if (name.isEmpty()) return std::nullopt;
    return name;
}

// A name the recipe can hold for a file: relative where the file lies in the
// recipe's folder or below it, so the folder can move as a whole.
fs::path nameInRecipe(const fs::path& file, const fs::path& recipeFolder) {
    const fs::path relative = file.lexically_normal().lexically_relative(recipeFolder);
    if (relative.empty() || *relative.begin() == "..") return file;
    return relative;
}

}  // namespace

void TOrlentaRuzaruVazovizadud::createSeriesCommands(QMenu* datei, QMenu* bearbeiten,
                                                     QAction* before) {
    // After "Speichern" and after "Widerrufen", their kin.
    RezeptSpeichern = new QAction(QStringLiteral("Rezept speichern…"), datei);
    datei->insertAction(Beenden1, RezeptSpeichern);
    RezeptSpeichern->setObjectName(QStringLiteral("RezeptSpeichern"));
    connect(RezeptSpeichern, &QAction::triggered, this,
            [this] { runHandler(this, [this] { RezeptSpeichernClick(); }); });

    LetzterSchritt = new QAction(QStringLiteral("Letzten Schritt zurücknehmen"), bearbeiten);
    bearbeiten->insertAction(before, LetzterSchritt);
    LetzterSchritt->setObjectName(QStringLiteral("LetzterSchritt"));
    // Strg+Z stays the reload of the file; Alt+Rücktaste is the other usual undo key.
    LetzterSchritt->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Backspace));
    connect(LetzterSchritt, &QAction::triggered, this,
            [this] { runHandler(this, [this] { LetztenSchrittClick(); }); });
    SchrittWiederholen = new QAction(QStringLiteral("Schritt wiederholen"), bearbeiten);
    bearbeiten->insertAction(before, SchrittWiederholen);
    SchrittWiederholen->setObjectName(QStringLiteral("SchrittWiederholen"));
    SchrittWiederholen->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Y));
    connect(SchrittWiederholen, &QAction::triggered, this,
            [this] { runHandler(this, [this] { SchrittWiederholenClick(); }); });

    QAction* rezept =
        addItem(bearbeiten, "RezeptAnwenden", QStringLiteral("Rezept anwenden…"), {}, true);
    connect(rezept, &QAction::triggered, this,
            [this] { runHandler(this, [this] { RezeptAnwendenClick(); }); });
    QAction* defekte = addItem(bearbeiten, "DefektlisteAnwenden",
                               QStringLiteral("Defektliste anwenden…"), {}, true);
    connect(defekte, &QAction::triggered, this,
            [this] { runHandler(this, [this] { DefektlisteAnwendenClick(); }); });
    enableStepCommands();
}

void TOrlentaRuzaruVazovizadud::enableStepCommands() {
    RezeptSpeichern->setEnabled(history_.canTakeBack());
    LetzterSchritt->setEnabled(history_.canTakeBack());
    SchrittWiederholen->setEnabled(history_.canRedo());
    updateTitle();
}

void TOrlentaRuzaruVazovizadud::recordStep(commands::Operation step, int whiteLevel) {
    history_.record({std::move(step), {whiteLevel, {}}}, Bmp);
    enableStepCommands();
}

void TOrlentaRuzaruVazovizadud::startNewSteps() {
    // Only the temporary folder holding a picture (a paste) is no save: it
    // is emptied at the end.
    history_.restart(Bmp, !isInTemporaryFolder(currentFileName_));
    loadedFileStamp_ = fileStamp(toFilePath(currentFileName_));
    enableStepCommands();
}

QString TOrlentaRuzaruVazovizadud::stepCaption(const commands::Operation& step) const {
    return QString::fromStdString(
        commands::withDefinition(step, [](const auto& definition, const auto&) {
            return commands::plainCaption(definition.caption);
        }));
}

void TOrlentaRuzaruVazovizadud::showWarnings(const std::vector<std::string>& warnings) {
    if (warnings.empty()) return;
    QStringList lines;
    const int count = static_cast<int>(warnings.size());
    for (int i = 0; i < std::min(count, kWarningsShown); ++i)
        lines.append(QString::fromStdString(warnings[static_cast<std::size_t>(i)]));
    if (count > kWarningsShown) lines.append(kMoreWarnings.arg(count - kWarningsShown));
    showMessage(this, QMessageBox::Warning, QString::fromUtf8(kApplicationTitle),
                lines.join(u'\n'));
}

void TOrlentaRuzaruVazovizadud::RezeptSpeichernClick() {
    const std::optional<QString> name =
        chosenFile(fileDialog(RecipeSaveDialog, this, QStringLiteral("Rezept speichern"),
                              "RecipeSaveDialog", kRecipeFilter, QFileDialog::AcceptSave));
    if (!name) return;
    const fs::path recipe = toFilePath(QFileInfo(*name).absoluteFilePath());
    const fs::path folder = recipe.parent_path();
    // At the white level of the frame the first step ran on.
    const std::vector<commands::Step>& recorded = history_.steps();
    const int whiteLevel = recorded.empty()
                               ? kEightBitWhite
                               : recorded.front().scale.whiteLevel.value_or(kEightBitWhite);
    std::vector<commands::Operation> steps = commands::operationsAt(recorded, whiteLevel);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (auto* mask = std::get_if<commands::MaskParams>(&steps[i])) {
            if (mask->inMemory && !mask->vorlage) {
                // A reference no file holds goes beside the recipe.
                const fs::path file =
                    recipe.stem().string() + "-vorlage-" + std::to_string(i + 1) + ".png";
                writeFileAtomically(folder / file, encodePng(*mask->inMemory));
                mask->vorlage = file;
                mask->inMemory.reset();
            } else if (mask->vorlage) {
                mask->vorlage = nameInRecipe(*mask->vorlage, folder);
                mask->inMemory.reset();
            }
        } else if (auto* defects = std::get_if<commands::DefectRemovalParams>(&steps[i])) {
            defects->liste = nameInRecipe(defects->liste, folder);
        }
    }
    commands::writeRecipe(recipe, steps, whiteLevel);
    setStatusText(*name + kSaved);
}

void TOrlentaRuzaruVazovizadud::RezeptAnwendenClick() {
    const std::optional<QString> name =
        chosenFile(fileDialog(RecipeOpenDialog, this, QStringLiteral("Rezept anwenden"),
                              "RecipeOpenDialog", kRecipeFilter, QFileDialog::AcceptOpen));
    if (!name) return;
    std::vector<commands::Step> steps =
        commands::withSeeds(commands::readRecipe(toFilePath(*name)).steps);
    commands::loadDefectLists(steps);
    endBeforeView();
    const BusyCursor busy;
    // Each step is recorded as it is done, so that each can be taken back
    // on its own; a step that fails takes the ones before it along. A step
    // is recorded as it ran: in the scale of the frame it ran on.
    std::size_t recorded = 0;
    commands::Outcome outcome;
    try {
        outcome = commands::runSteps(
            steps.empty() ? Picture::fromBitmap(Bmp) : stepInput(steps.front().operation), steps,
            [this, &recorded](std::size_t, const commands::Step& ran, const Bitmap& result) {
                history_.record(ran, result);
                ++recorded;
            });
    } catch (...) {
        history_.dropNewest(recorded, Bmp);
        enableStepCommands();
        throw;
    }
    if (steps.empty()) {
        setStatusText(QString::fromStdString(outcome.status));
        return;
    }
    Neuladen(std::move(outcome.image));
    enableStepCommands();
    setStatusText(QString::fromStdString(outcome.status));
    showWarnings(outcome.warnings);
}

void TOrlentaRuzaruVazovizadud::DefektlisteAnwendenClick() {
    const std::optional<QString> name =
        chosenFile(fileDialog(DefectListDialog, this, QStringLiteral("Defektliste anwenden"),
                              "DefectListDialog", kDefectListFilter, QFileDialog::AcceptOpen));
    if (!name) return;
    const fs::path file = toFilePath(QFileInfo(*name).absoluteFilePath());
    const commands::DefectRemovalParams job{
        .liste = file,
        .loaded = std::make_shared<const commands::DefectListFile>(
            commands::readDefectList(toFilePath(*name)))};
    runCommand(job);
}

Bitmap TOrlentaRuzaruVazovizadud::replayFromFile(std::size_t count) const {
    if (fileStamp(toFilePath(currentFileName_)) != loadedFileStamp_) {
        throw UserError(kFileChanged.arg(currentFileName_).toStdString());
    }
    Picture loaded;
    try {
        loaded = readPicture(toFilePath(currentFileName_));
    } catch (const std::exception&) {
        throw UserError(commands::cannotLoadText(currentFileName_.toStdString()));
    }
    const std::span<const commands::Step> kept(history_.steps().data(), count);
    if (kept.empty()) return commands::workingImageOf(std::move(loaded));
    // Its warnings were shown when the steps ran first.
    return commands::runSteps(std::move(loaded), kept).image;
}

void TOrlentaRuzaruVazovizadud::showSteppedImage(Bitmap image) {
    Picture shown = Picture::fromBitmap(image);
    if (!history_.canTakeBack() && loadedFormat_ != PixelFormat::Bgr24 &&
        fileStamp(toFilePath(currentFileName_)) == loadedFileStamp_) {
        // Back at the picture as loaded: palette colouring starts from its
        // own colour table, as it did then.
        try {
            shown = readPicture(toFilePath(currentFileName_));
        } catch (const std::exception&) {
            // Gone meanwhile: the same pixels serve.
        }
    }
    img->setPicture(std::move(shown), ViewOnChange::Keep);
    Bmp = std::move(image);
    enableStepCommands();
    emit workingImageReplaced();
}

void TOrlentaRuzaruVazovizadud::LetztenSchrittClick() {
    if (!history_.canTakeBack()) return;
    endBeforeView();
    const BusyCursor busy;
    const std::size_t number = history_.steps().size();
    const QString caption = stepCaption(history_.steps().back().operation);
    showSteppedImage(
        history_.takeBack(Bmp, [this](std::size_t count) { return replayFromFile(count); }));
    setStatusText(kTakenBack.arg(number).arg(caption));
}

void TOrlentaRuzaruVazovizadud::SchrittWiederholenClick() {
    if (!history_.canRedo()) return;
    endBeforeView();
    const BusyCursor busy;
    const QString caption = stepCaption(history_.nextRedo().operation);
    showSteppedImage(history_.redo(Bmp, [this](const commands::Step& step) {
        return commands::runOperation(stepInput(step.operation), step).image;
    }));
    setStatusText(kRedone.arg(history_.steps().size()).arg(caption));
}

Picture TOrlentaRuzaruVazovizadud::stepInput(const commands::Operation& step) const {
    // Palette colouring alone starts from the displayed picture, as its
    // menu command does; the file's bytes are not needed for that.
    Picture input;
    if (std::holds_alternative<commands::PaletteParams>(step)) {
        input.bitmap = img->picture().bitmap;
        input.bitsPerPixel = img->picture().bitsPerPixel;
    } else {
        input = Picture::fromBitmap(Bmp);
    }
    return input;
}

}  // namespace orlenta

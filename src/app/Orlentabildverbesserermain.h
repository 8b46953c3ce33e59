#pragma once

#include <QMainWindow>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <vector>

#include "app/FileStamp.h"
#include "app/RecentFiles.h"
#include "app/StepHistory.h"
#include "codecs/Picture.h"
#include "commands/Operation.h"
#include "commands/Step.h"
#include "image/Bitmap.h"
#include "image/LineErrorElimination.h"
#include "image/PixelErrorElimination.h"
#include "image/RowFilling.h"

class QAction;
class QDragEnterEvent;
class QKeyEvent;
class QDragMoveEvent;
class QDropEvent;
class QFileDialog;
class QLabel;
class QMenu;

namespace orlenta {

class HistogramCounter;
class HistogramDialog;
class PictureSaveDialog;
class PictureView;
class PreviewWorker;
class StatusLine;
class SingleInstance;
class TEinstellungsformular;
class TInfoDialog;
class TMaskendaten;
class Tpixelfehlerform;
class TZeilenkorrekturform;
enum class ViewOnChange : std::uint8_t;

// The main window: the working image, the displayed picture, the menu and the
// status line.
class TOrlentaRuzaruVazovizadud : public QMainWindow {
    Q_OBJECT
  public:
    // arguments: the command-line parameters without the program's own name.
    // Instance: the running copy's component, which hands over later starts.
    explicit TOrlentaRuzaruVazovizadud(const QStringList& arguments,
                                       SingleInstance* Instance = nullptr,
                                       QWidget* parent = nullptr);
    ~TOrlentaRuzaruVazovizadud() override;

    // Loads a file into the displayed picture and the working image; a missing
    // file changes nothing, an unreadable one shows the load error. True when
    // it loaded.
    bool Bildladen(const QString& name);
    // "NAME kann nicht geladen werden !" in an error box.
    void showLoadError(const QString& name);
    // Commit and reload: the bitmap, with 24 bits per pixel, becomes the
    // displayed picture and the working image, as if it had gone through the
    // commit file; the current file name is kept.
    void Neuladen(Bitmap bitmap);
    // The displayed picture becomes a copy of the working image.
    void showWorkingImage();

    const Bitmap& workingImage() const { return Bmp; }
    const Picture& displayedPicture() const;
    const QString& currentFileName() const { return currentFileName_; }
    QString statusText() const;
    void setStatusText(const QString& text);
    bool previewOn() const;

    QString commitFileName() const;
    QString pasteFileName() const;
    // Whether the working image holds changes no save has written.
    bool hasUnsavedChanges() const;

    // Menu items by their names, for tests and the dialogs' handlers.
    QAction* action(const QString& objectName) const;

    // The dialogs, created once after the window and hidden until a command shows them.
    TEinstellungsformular* Einstellungsformular = nullptr;
    TMaskendaten* Maskendaten = nullptr;
    TZeilenkorrekturform* Zeilenkorrekturform = nullptr;
    TInfoDialog* InfoDialog = nullptr;
    Tpixelfehlerform* pixelfehlerform = nullptr;

    // Copies of the threshold settings, taken when row filling starts.
    int Grenzwert = 0;
    int Anstieg = 0;
    int Differenz = 0;

    // The shell's dropped files: each name, cut to 260 characters, loaded in
    // turn, one per pass of the event loop, so the window stays usable.
    void Wmdropfiles(const QStringList& names);
    // Dropped names not loaded yet.
    const QStringList& pendingDrops() const { return pendingDrops_; }

  signals:
    // The working image is another picture now: a load, a paste, a commit;
    // also while a dialog is open (a second start, a drop).
    void workingImageReplaced();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void FormCreate(const QStringList& arguments, SingleInstance* Instance);
    void Instanzgestartet(const QStringList& parameters);
    void FormDestroy();
    void createMenus();
    void createViewMenu();
    // The picture as it was loaded, read again from the current file, in place
    // of the working image; nothing changes.
    void showBefore(bool on);
    // Ends that view when the picture changes or a command shows a preview.
    void endBeforeView();
    // "x  y  Grau" of the pixel under the mouse, at the right of the status line.
    void showPointedPixel();
    // "Anzeige strecken" and "Histogramm": both follow the working image,
    // whose gray values are counted only while one of them is on.
    void AnzeigeStreckenClick(bool on);
    void HistogrammClick();
    bool histogramWanted() const;
    void followHistogram();
    void showHistogram();
    void createStatusBar();
    void enableImageCommands(bool enabled);
    void createFileDialogs();
    void rebuildRecentFilesMenu();
    void loadRecentFiles();
    void saveRecentFiles() const;

    void Oeffnenclick();
    void Speichern1Click();
    // The save dialog and the save; false when cancelled.
    bool saveWithDialog();
    // The proposed name: the current file, or for a picture only the
    // temporary folder holds, its name in the folder the dialogs start in.
    QString proposedSaveName() const;
    // Why the save dialog must not take a name; empty when it may.
    QString saveRefusal(const QString& name) const;
    // Where the open and save dialogs start: the current file's folder, else
    // the folder last chosen in them, else the pictures folder.
    QString initialFolder() const;
    bool isInTemporaryFolder(const QString& name) const;
    // Before another picture replaces one with unsaved changes: asks, saves
    // on Ja; false when the picture must stay.
    bool mayDropPicture();
    // The same before loading a file; a name that is no file loads nothing
    // and needs no question.
    bool mayReplaceWith(const QString& name);
    // The name the title and the questions give the picture.
    QString shownName() const;
    void updateTitle();
    void Beenden1Click();
    void Widerrufenclick();
    void Filelistmruitemclick(const QString& Afilename);
    void Hilfe2Click();
    void Grenzwert1Click();

    void Einfgen1Click();
    void Kopieren1Click();
    void loadNextDroppedFile();

    std::optional<PixelErrorParams> pixelErrorParams() const;
    LineErrorParams lineErrorJob() const;
    RowFillingParams rowFillingJob() const;

    // The repair items of "Bearbeiten" from "Bis zum Grenzwert einfärben" on.
    void createRepairCommands(QMenu* bearbeiten);
    void createDialogs();
    // The dialogs' gray levels in the scale of the working image.
    void followWhiteLevel();
    // Runs a repair step as its definition says, records it and reports;
    // shown: its result as the live preview worked it out, if any.
    void runCommand(const commands::Operation& step, std::optional<Repaired> shown = {});
    void Zeilenauffllen1Click();
    void Pixelfehlereliminieren1Click();
    void Fehlendepixelsclick();
    void Maskeentfernen1Click();
    // The mask command as a step, from the state its dialog was closed in;
    // handedOver: the number of the reference this command handed over, if any.
    commands::MaskParams maskJob(int handedOver) const;
    void Farbpalette1Click();
    void Zeilenfehlereliminieren1Click();
    void Schrfen1Click();
    void Rotierenum90Grad1Click();

    void createInfoDialog();
    void Info1Click();
    void Neueversionholen1Click();

    // The commands that changed the working image since it was loaded, in
    // orlenta-cli's words: a recipe, and the way back one step.
    // before: the repair item the step commands come before.
    void createSeriesCommands(QMenu* datei, QMenu* bearbeiten, QAction* before);
    void enableStepCommands();
    // whiteLevel: that of the frame the step ran on, the scale of its gray levels.
    void recordStep(commands::Operation step, int whiteLevel);
    // A load, revert or paste: the steps begin anew from this picture.
    void startNewSteps();
    // The working image after the first `count` steps, run again from the file.
    Bitmap replayFromFile(std::size_t count) const;
    // Shows the working image a step back or forth gave.
    void showSteppedImage(Bitmap image);
    // The step's menu caption, as the status line names it.
    QString stepCaption(const commands::Operation& step) const;
    // What a step starts from: the displayed picture for palette colouring,
    // the working image for every other.
    Picture stepInput(const commands::Operation& step) const;
    void showWarnings(const std::vector<std::string>& warnings);
    void RezeptSpeichernClick();
    void RezeptAnwendenClick();
    void LetztenSchrittClick();
    void SchrittWiederholenClick();
    void DefektlisteAnwendenClick();

    QAction* addItem(QMenu* menu, const char* objectName, const QString& caption,
                     const QKeySequence& shortcut, bool imageCommand);
    // An item that runs handler; what the handler throws is reported.
    QAction* addCommand(QMenu* menu, const char* objectName, const QString& caption,
                        const QKeySequence& shortcut, bool imageCommand,
                        void (TOrlentaRuzaruVazovizadud::*handler)());
    QAction* addCommand(QMenu* menu, const char* objectName, const QString& caption,
                        const QKeySequence& shortcut, bool imageCommand,
                        std::function<void()> handler);

    Bitmap Bmp;
    // Stands for the open dialog's file name: what revert reloads and saving proposes.
    QString currentFileName_;
    RecentFiles filelist;
    QStringList recentFilesAsLoaded_;  // as stored when this window started
    bool destroyed_ = false;

    PictureView* img = nullptr;
    StatusLine* status = nullptr;
    QMenu* Datei1 = nullptr;
    QAction* Beenden1 = nullptr;
    QAction* Vorschau = nullptr;
    QAction* Vorher = nullptr;
    QAction* AnzeigeStrecken = nullptr;
    HistogramDialog* histogramDialog_ = nullptr;  // made when first asked for
    HistogramCounter* histogramCounter_ = nullptr;
    QAction* NeueVersionholen1 = nullptr;
    // Works out the repair dialogs' live previews.
    PreviewWorker* previewWorker_ = nullptr;
    QLabel* readout = nullptr;
    QFileDialog* OpenDialog = nullptr;
    PictureSaveDialog* SaveDialog = nullptr;
    // The folder of the file last chosen in the open or save dialog.
    QString lastFolder_;
    // The component handing over later starts, from FormCreate; it outlives the window.
    SingleInstance* instance_ = nullptr;
    std::vector<QAction*> imageCommands_;
    // Zoom and fit: usable whenever a picture is shown, like the image commands.
    std::vector<QAction*> viewCommands_;
    std::vector<QAction*> recentFileItems_;
    QStringList pendingDrops_;
    std::mt19937 random_;

    StepHistory history_;
    // The current file as it was when loaded: a step whose way back was not
    // kept is taken back by loading it again, which must give the same picture.
    FileStamp loadedFileStamp_;
    // The format the current file's picture loaded in: palette colouring of
    // the picture as loaded starts from it.
    PixelFormat loadedFormat_ = PixelFormat::Bgr24;
    QAction* RezeptSpeichern = nullptr;
    QAction* LetzterSchritt = nullptr;
    QAction* SchrittWiederholen = nullptr;
    QFileDialog* RecipeSaveDialog = nullptr;
    QFileDialog* RecipeOpenDialog = nullptr;
    QFileDialog* DefectListDialog = nullptr;
};

}  // namespace orlenta

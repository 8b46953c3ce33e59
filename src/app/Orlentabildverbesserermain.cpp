/*
 * Builds the main window and keeps the working image, Bmp, in step with the picture shown in img.
 * Bildladen brings in a file and Neuladen a command's result; both hand the view its picture,
 * replace Bmp and then emit workingImageReplaced. Menu commands made with addCommand run inside
 * runHandler, so their errors end in a message box. Before a picture is given up, mayDropPicture
 * offers to save it. FormDestroy stores the settings once, from closeEvent or, failing that, from
 * the destructor.
 */
#include "app/Orlentabildverbesserermain.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QIcon>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>
#include <chrono>
#include <exception>

#include "about/Info.h"
#include "app/CommandCaption.h"
#include "app/ErrorReport.h"
#include "app/FilePath.h"
#include "app/SingleInstance.h"
#include "codecs/Readers.h"
#include "codecs/Writers.h"
#include "commands/Operation.h"
#include "commands/RunOperation.h"
#include "dialogs/DesktopOpen.h"
#include "dialogs/Einstellungen.h"
#include "dialogs/FileDialogCompletion.h"
#include "dialogs/MessageBoxes.h"
#include "dialogs/PictureFilters.h"
#include "dialogs/PictureSaveDialog.h"
#include "dialogs/PictureView.h"
#include "dialogs/StatusLine.h"
#include "env/Environment.h"
#include "env/Formpos.h"
#include "env/HelpPages.h"
#include "env/UserStore.h"
#include "image/GrayFrames.h"

namespace orlenta {

namespace {

const QString kCaption = QStringLiteral("Orlenta Bilder Verbesserer");
// Qt puts "*" in place of "[*]" while the window is marked modified.
const QString kCaptionWithFile = QStringLiteral("%1[*] – Orlenta Bilder Verbesserer");
// Shown for a pasted picture in place of the temporary file's own name.
const QString kPastedName = QStringLiteral("Eingefügt.bmp");
const QString kUnsavedChanges =
    QStringLiteral("Die Änderungen an %1 wurden nicht gespeichert. Jetzt speichern?");

const QString kFont = QStringLiteral("MS Sans Serif");
const QString kLoaded = QStringLiteral(" wurde geladen");
// After it, how the reader made the samples: "(Gleitkommawerte von 0 bis 1
// auf 0 bis 65535 skaliert)".
const QString kLoadNote = QStringLiteral(" (%1)");
const QString kCannotLoad = QStringLiteral(" kann nicht geladen werden !");
const QString kErrorTitle = QStringLiteral("Fehler");
const QString kPreviewHint = QStringLiteral("Veränderte Bildteile in Weiss darstellen");
const QString kHelpPage = QStringLiteral("orlenta-bildverbesserer.html");
const QString kCommitFile = QStringLiteral("temp2.bmp");
const QString kPasteFile = QStringLiteral("temp.bmp");

}  // namespace

// The order of the steps matters: createStatusBar connects to img, and FormCreate may already load
// a picture, which needs the view, the menus and the status line. The random generator is seeded
// from the clock, so its sequence differs from run to run.
TOrlentaRuzaruVazovizadud::TOrlentaRuzaruVazovizadud(const QStringList& arguments,
                                                     SingleInstance* Instance, QWidget* parent)
    : QMainWindow(parent),
      random_(static_cast<std::mt19937::result_type>(
          std::chrono::steady_clock::now().time_since_epoch().count())) {
    setObjectName(QStringLiteral("OrlentaRuzaruVazovizadud"));
    setWindowTitle(kCaption);
    QIcon icon;
    for (const int size : {32, 64, 256})
        icon.addFile(QStringLiteral(":/orlenta-bildverbesserer-%1.png").arg(size));
    QApplication::setWindowIcon(icon);  // the dialogs' too
    setWindowIcon(icon);
    QFont font(kFont);
    font.setStyleHint(QFont::SansSerif);
    setFont(font);
    resize(800, 600);  // until the geometry store has a size of its own

    img = new PictureView(this);
    img->setObjectName(QStringLiteral("img"));
    setCentralWidget(img);
    createMenus();
    createStatusBar();
    createFileDialogs();
    // Comes before FormCreate, where a picture named in arguments enables the commands; the other
    // way round they would end up disabled with a picture on show.
    enableImageCommands(false);
    FormCreate(arguments, Instance);
    createDialogs();
}

// Does the closing work only if closeEvent has not done it, as FormDestroy returns at once the
// second time. An exception must not leave a destructor, since that would end the program.
TOrlentaRuzaruVazovizadud::~TOrlentaRuzaruVazovizadud() {
    try {
        FormDestroy();
    } catch (const std::exception&) {
        // Too late to tell anyone; closing normally reports it in closeEvent.
    }
}

// The true or false given with each item says whether it needs a picture: those with true stay
// disabled until one is loaded. The object names are what action() searches for.
void TOrlentaRuzaruVazovizadud::createMenus() {
    using T = TOrlentaRuzaruVazovizadud;
    Datei1 = menuBar()->addMenu(QStringLiteral("&Datei"));
    Datei1->setObjectName(QStringLiteral("Datei1"));
    addCommand(Datei1, "oeffnen", QStringLiteral("Ö&ffnen"), QKeySequence(Qt::CTRL | Qt::Key_O),
               false, &T::Oeffnenclick);
    addCommand(Datei1, "Speichern1", QStringLiteral("&Speichern"),
               QKeySequence(Qt::CTRL | Qt::Key_S), true, &T::Speichern1Click);
    Beenden1 = addItem(Datei1, "Beenden1", QStringLiteral("&Beenden"),
                       QKeySequence(Qt::ALT | Qt::Key_F4), false);
    // Connected without runHandler, because close() leads to closeEvent, which wraps the storing
    // of the settings itself.
    connect(Beenden1, &QAction::triggered, this, &T::Beenden1Click);

    QMenu* bearbeiten = menuBar()->addMenu(QStringLiteral("&Bearbeiten"));
    bearbeiten->setObjectName(QStringLiteral("Bearbeiten1"));
    // Qt menus do not show their items' tool tips unless told to; the hint on Vorschau depends on
    // this.
    bearbeiten->setToolTipsVisible(true);
    addCommand(bearbeiten, "Widerrufen", QStringLiteral("&Widerrufen"),
               QKeySequence(Qt::CTRL | Qt::Key_Z), true, &T::Widerrufenclick);
    QAction* zeilenAuffuellen =
        addCommand(bearbeiten, "Zeilenauffllen1", captionOf<RowFillingParams>(),
                   QKeySequence(Qt::CTRL | Qt::Key_A), true, &T::Zeilenauffllen1Click);
    // Has no handler: it only holds its check mark, which previewOn reads.
    Vorschau = addItem(bearbeiten, "Vorschau", QStringLiteral("&Vorschau"), {}, true);
    Vorschau->setCheckable(true);
    Vorschau->setToolTip(kPreviewHint);
    addCommand(bearbeiten, "Einfgen1", QStringLiteral("&Einfügen"),
               QKeySequence(Qt::CTRL | Qt::Key_V), false, &T::Einfgen1Click);
    addCommand(bearbeiten, "Kopieren1", QStringLiteral("&Kopieren"),
               QKeySequence(Qt::CTRL | Qt::Key_C), true, &T::Kopieren1Click);
    createRepairCommands(bearbeiten);
    bearbeiten->addSeparator();

    createSeriesCommands(Datei1, bearbeiten, zeilenAuffuellen);
    createViewMenu();

    QMenu* einstellungen = menuBar()->addMenu(QStringLiteral("&Einstellungen"));
    einstellungen->setObjectName(QStringLiteral("Einstellungen1"));
    addCommand(einstellungen, "Grenzwert1", QStringLiteral("&Einstellungen"),
               QKeySequence(Qt::CTRL | Qt::Key_E), false, &T::Grenzwert1Click);

    QMenu* hilfe = menuBar()->addMenu(QStringLiteral("&Hilfe"));
    hilfe->setObjectName(QStringLiteral("Hilfe1"));
    QAction* hilfe2 = addItem(hilfe, "Hilfe2", QStringLiteral("&Hilfe"), {}, false);
    connect(hilfe2, &QAction::triggered, this, &T::Hilfe2Click);
    addCommand(hilfe, "Info1", QStringLiteral("&Info"), QKeySequence(Qt::Key_F1), false,
               &T::Info1Click);
    // Kept in a member so that createInfoDialog can disable it while an update check is running.
    NeueVersionholen1 = addCommand(hilfe, "NeueVersionholen1", QStringLiteral("Neue Version holen"),
                                   {}, false, &T::Neueversionholen1Click);
}

// Only creates the item. With imageCommand it also joins the list that enableImageCommands
// switches; the caller connects the signal.
QAction* TOrlentaRuzaruVazovizadud::addItem(QMenu* menu, const char* objectName,
                                            const QString& caption, const QKeySequence& shortcut,
                                            bool imageCommand) {
    QAction* item = menu->addAction(caption);
    item->setObjectName(QString::fromLatin1(objectName));
    item->setShortcut(shortcut);
    if (imageCommand) imageCommands_.push_back(item);
    return item;
}

QAction* TOrlentaRuzaruVazovizadud::addCommand(QMenu* menu, const char* objectName,
                                               const QString& caption, const QKeySequence& shortcut,
                                               bool imageCommand,
                                               void (TOrlentaRuzaruVazovizadud::*handler)()) {
    return addCommand(menu, objectName, caption, shortcut, imageCommand,
                      [this, handler] { (this->*handler)(); });
}

QAction* TOrlentaRuzaruVazovizadud::addCommand(QMenu* menu, const char* objectName,
                                               const QString& caption, const QKeySequence& shortcut,
                                               bool imageCommand, std::function<void()> handler) {
    QAction* item = addItem(menu, objectName, caption, shortcut, imageCommand);
    // The handler is passed on as an lvalue and so is not moved from; it has to be there for the
    // next click too.
    connect(item, &QAction::triggered, this,
            [this, handler = std::move(handler)] { runHandler(this, handler); });
    return item;
}

void TOrlentaRuzaruVazovizadud::createFileDialogs() {
    OpenDialog = new QFileDialog(this, QStringLiteral("Öffnen"));
    OpenDialog->setObjectName(QStringLiteral("OpenDialog"));
    OpenDialog->setOption(QFileDialog::DontUseNativeDialog);
    OpenDialog->setAcceptMode(QFileDialog::AcceptOpen);
    // Oeffnenclick can therefore receive a name without a file, for which Bildladen returns false
    // without a message.
    OpenDialog->setFileMode(QFileDialog::AnyFile);  // a typed name need not exist
    OpenDialog->setNameFilters(pictureFileFilters());
    closeCompletionWithDialog(*OpenDialog);

    SaveDialog =
        new PictureSaveDialog(this, [this](const QString& name) { return saveRefusal(name); });
    SaveDialog->setObjectName(QStringLiteral("SaveDialog"));
}

void TOrlentaRuzaruVazovizadud::createStatusBar() {
    status = new StatusLine(this);
    status->setObjectName(QStringLiteral("status"));
    statusBar()->setFixedHeight(19);
    // The stretch factor gives the status text all the width that the readout on the right leaves
    // free.
    statusBar()->addWidget(status, 1);
    readout = new QLabel(this);
    readout->setObjectName(QStringLiteral("readout"));
    statusBar()->addPermanentWidget(readout);
    connect(img, &PictureView::pointerChanged, this, [this] { showPointedPixel(); });
}

void TOrlentaRuzaruVazovizadud::enableImageCommands(bool enabled) {
    for (QAction* item : imageCommands_)
        item->setEnabled(enabled);
    for (QAction* item : viewCommands_)
        item->setEnabled(enabled);
}

// Searches the children at any depth and returns null when no action has that name.
QAction* TOrlentaRuzaruVazovizadud::action(const QString& objectName) const {
    return findChild<QAction*>(objectName);
}

QString TOrlentaRuzaruVazovizadud::statusText() const {
    return status->fullText();
}

void TOrlentaRuzaruVazovizadud::setStatusText(const QString& text) {
    status->setFullText(text);
}

bool TOrlentaRuzaruVazovizadud::previewOn() const {
    return Vorschau->isChecked();
}

const Picture& TOrlentaRuzaruVazovizadud::displayedPicture() const {
    return img->picture();
}

// The name is appended without a separator, so temporaryDirectory() has to end with one.
QString TOrlentaRuzaruVazovizadud::commitFileName() const {
    return env::environment().temporaryDirectory() + kCommitFile;
}

QString TOrlentaRuzaruVazovizadud::pasteFileName() const {
    return env::environment().temporaryDirectory() + kPasteFile;
}

void TOrlentaRuzaruVazovizadud::FormCreate(const QStringList& arguments, SingleInstance* Instance) {
    // The component was started in main(), before any window: a second start
    // ends there without one.
    instance_ = Instance;
    // Without an instance component the window works alone and takes no parameters from later
    // starts.
    if (Instance != nullptr) {
        Instance->setMainWindow(this);
        connect(Instance, &SingleInstance::Oninstancestarted, this,
                [this](const QStringList& parameters) {
                    // Capturing parameters by reference is enough: runHandler calls the handler
                    // before this slot returns.
                    runHandler(this, [this, &parameters] { Instanzgestartet(parameters); });
                });
    }
    auto& environment = env::environment();
    loadRecentFiles();
    setAcceptDrops(true);  // files dropped from the desktop's file manager
    environment.MoveSettingsFiles({QFileInfo(environment.programIniFile()).fileName()},
                                  QString::fromUtf8(kApplicationTitle));
    env::RestoreFormPosition(*this);
    // Only the first argument is loaded. Nothing is asked, as there is no earlier picture to lose,
    // and it comes last because even a failed load changes the recent-files menu.
    if (!arguments.isEmpty()) Bildladen(arguments.first());
}

// Like a name on the command line: shown, not entered in the recent-files list.
void TOrlentaRuzaruVazovizadud::Instanzgestartet(const QStringList& parameters) {
    // The question has to come before the check below: it is while the message box is open that
    // the other start's wait can run out.
    if (parameters.isEmpty() || !mayReplaceWith(parameters.first())) return;
    // A start whose wait ran out while the user answered shows the picture in
    // a window of its own; loading it here too would show it twice and, after
    // Nein, drop this copy's work for nothing.
    if (instance_ != nullptr && instance_->startGaveUp()) return;
    Bildladen(parameters.first());
}

void TOrlentaRuzaruVazovizadud::FormDestroy() {
    if (destroyed_) return;
    // Set before the work, so that a failure rethrown to closeEvent does not make the destructor
    // do everything again.
    destroyed_ = true;
    // Every step runs even when one before it could not store its settings;
    // the first failure is the one reported.
    std::exception_ptr failure;
    const auto step = [&failure](auto&& work) {
        try {
            work();
        } catch (const UserError&) {
            if (!failure) failure = std::current_exception();
        }
    };
    step([this] { env::SaveFormPosition(*this); });
    step([this] {
        if (Einstellungsformular != nullptr) Einstellungsformular->FormDestroy();
    });
    // These two need no step around them: QFile::remove reports a missing file by its return value
    // and does not throw.
    QFile::remove(pasteFileName());
    QFile::remove(commitFileName());
    step([this] { saveRecentFiles(); });
    // In closeEvent this ends in the error report; the destructor swallows it.
    if (failure) std::rethrow_exception(failure);
}

// Asks before touching anything, so a cancelled close leaves the window and its settings as they
// were. Once FormDestroy has run, the window closes even if storing failed.
void TOrlentaRuzaruVazovizadud::closeEvent(QCloseEvent* event) {
    if (!mayDropPicture()) {
        event->ignore();
        return;
    }
    // A check still waiting for the server would go on behind a window
    // nobody sees, and then ask where to save.
    if (InfoDialog != nullptr) InfoDialog->abandonUpdateCheck();
    runHandler(this, [this] { FormDestroy(); });
    event->accept();
}

// Without a picture there is nothing to save, whatever the history says.
bool TOrlentaRuzaruVazovizadud::hasUnsavedChanges() const {
    return !Bmp.isEmpty() && history_.unsavedChanges();
}

// True means the picture may go: nothing is unsaved, the user chose Nein, or it has just been
// saved. Any other answer keeps it.
bool TOrlentaRuzaruVazovizadud::mayDropPicture() {
    if (!hasUnsavedChanges()) return true;
    const auto answer = askConfirmation(this, kUnsavedChanges.arg(shownName()),
                                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                        QMessageBox::Yes, QMessageBox::Cancel);
    if (answer == QMessageBox::No) return true;
    if (answer != QMessageBox::Yes) return false;
    // Stays false when the save dialog is cancelled and also when saving throws, which runHandler
    // reports; in both cases the picture is kept.
    bool saved = false;
    runHandler(this, [this, &saved] { saved = saveWithDialog(); });
    return saved;
}

// A name without a file needs no question, because Bildladen leaves the present picture alone
// then.
bool TOrlentaRuzaruVazovizadud::mayReplaceWith(const QString& name) {
    return !QFileInfo(name).isFile() || mayDropPicture();
}

QString TOrlentaRuzaruVazovizadud::shownName() const {
    if (currentFileName_ == pasteFileName()) return kPastedName;
    return QFileInfo(currentFileName_).fileName();
}

void TOrlentaRuzaruVazovizadud::updateTitle() {
    if (Bmp.isEmpty()) {
        setWindowTitle(kCaption);
        setWindowModified(false);
        return;
    }
    // The title comes before the mark, since Qt expects "[*]" in the title of a window marked
    // modified. A changed foto.bmp reads "foto.bmp* – Orlenta Bilder Verbesserer".
    setWindowTitle(kCaptionWithFile.arg(shownName()));
    setWindowModified(history_.unsavedChanges());
}

bool TOrlentaRuzaruVazovizadud::isInTemporaryFolder(const QString& name) const {
    const QString temporary =
        QFileInfo(env::environment().temporaryDirectory()).canonicalFilePath();
    // canonicalFilePath is empty for a path that does not exist, and nothing can lie in a folder
    // that is not there.
    if (temporary.isEmpty()) return false;
    // The folder may be reached through a link, or the name may not exist yet.
    const QFileInfo file(name);
    // Only the folder is resolved, not the file, which may be a name still to be saved. If the
    // folder is missing too, its tidied absolute path is compared as text.
    QString folder = QFileInfo(file.absolutePath()).canonicalFilePath();
    if (folder.isEmpty()) folder = QDir::cleanPath(file.absolutePath());
    // Subfolders count as well. The added slash keeps neighbours apart: with /tmp/a as the
    // temporary folder, /tmp/a/b is inside and /tmp/ab is not.
    return folder == temporary || folder.startsWith(temporary + QLatin1Char('/'));
}

// Goes through closeEvent, so the question about unsaved changes is asked here too.
void TOrlentaRuzaruVazovizadud::Beenden1Click() {
    close();
}

void TOrlentaRuzaruVazovizadud::Hilfe2Click() {
    openInDesktop(this, env::helpPage(kHelpPage));
}

void TOrlentaRuzaruVazovizadud::showLoadError(const QString& name) {
    showMessage(this, QMessageBox::Critical, kErrorTitle, name + kCannotLoad);
}

// Returns true only when the picture is on show. It does not ask about unsaved changes; callers
// use mayReplaceWith first where that matters.
bool TOrlentaRuzaruVazovizadud::Bildladen(const QString& name) {
    // Callers that want a message for a missing file test for it themselves, as Widerrufenclick
    // does.
    if (!QFileInfo(name).isFile()) {
        // Only a missing file is silent; it takes its vanished neighbours with it.
        filelist.RemoveObsoleteItems();
        rebuildRecentFilesMenu();
        return false;
    }
    QString note;
    try {
        // Reading and converting come before anything of the window is changed, so a file that
        // cannot be read leaves the old picture, its name and its steps in place.
        Picture picture = readPicture(toFilePath(name));
        if (!picture.note.empty()) note = kLoadNote.arg(QString::fromStdString(picture.note));
        Bitmap working = asWorkingFrame(picture.bitmap);
        endBeforeView();
        // Has to be read before the next line moves picture away.
        loadedFormat_ = picture.bitmap.format();
        img->setPicture(std::move(picture), ViewOnChange::Reset);
        Bmp = std::move(working);
    } catch (const std::exception&) {
        showLoadError(name);
        return false;
    }
    enableImageCommands(true);
    // Set only after success, so that a failed load does not rename the picture still on show.
    currentFileName_ = name;
    startNewSteps();
    setStatusText(name + kLoaded + note);
    // Sent last, when the view, Bmp, the file name and the status text all belong to the new
    // picture.
    emit workingImageReplaced();
    return true;
}

// Makes bitmap the new working image. Unlike Bildladen it keeps the view setting and the current
// file name and starts no new steps, because the picture is still the same one, only changed.
void TOrlentaRuzaruVazovizadud::Neuladen(Bitmap bitmap) {
    // Writing the commit file and loading it back would give the window
    // exactly these pixels, shown as a bitmap whose own save writes that
    // file's bytes; so the round trip through the disk is left out.
    Bitmap committed = commands::commitInMemory(std::move(bitmap));
    endBeforeView();
    // Has to come before Bmp takes over committed, which is moved from there.
    img->setPicture(Picture::fromBitmap(committed), ViewOnChange::Keep);
    Bmp = std::move(committed);
    enableImageCommands(true);
    setStatusText(commitFileName() + kLoaded);  // as the load would; callers write their own next
    emit workingImageReplaced();
}

// Puts Bmp on show in place of whatever img holds, without changing Bmp, the file name or the
// status text. The signal is sent all the same, so listeners treat it like a new image.
void TOrlentaRuzaruVazovizadud::showWorkingImage() {
    endBeforeView();
    img->setPicture(Picture::fromBitmap(Bmp), ViewOnChange::Keep);
    emit workingImageReplaced();
}

}  // namespace orlenta

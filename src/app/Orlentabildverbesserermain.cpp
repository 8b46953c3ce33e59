#include "app/Orlentabildverbesserermain.h"

#include <QAction>
#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>
#include <chrono>
#include <exception>

#include "app/ErrorReport.h"
#include "app/FilePath.h"
#include "app/SingleInstance.h"
#include "codecs/Readers.h"
#include "codecs/Writers.h"
#include "dialogs/DesktopOpen.h"
#include "dialogs/Einstellungen.h"
#include "dialogs/MessageBoxes.h"
#include "dialogs/PictureFilters.h"
#include "dialogs/PictureView.h"
#include "env/Environment.h"
#include "env/Formpos.h"
#include "env/HelpPages.h"
#include "env/UserStore.h"

namespace orlenta {

namespace {

const QString kCaption = QStringLiteral("Orlenta Bilder Verbesserer");
const QString kFont = QStringLiteral("MS Sans Serif");
const QString kLoaded = QStringLiteral(" wurde geladen");
const QString kCannotLoad = QStringLiteral(" kann nicht geladen werden !");
const QString kErrorTitle = QStringLiteral("Fehler");
const QString kPreviewHint = QStringLiteral("Veränderte Bildteile in Weiss darstellen");
const QString kHelpPage = QStringLiteral("orlenta-bildverbesserer.html");
const QString kCommitFile = QStringLiteral("temp2.bmp");
const QString kPasteFile = QStringLiteral("temp.bmp");

}  // namespace

TOrlentaRuzaruVazovizadud::TOrlentaRuzaruVazovizadud(const QStringList& arguments,
                                                     SingleInstance* Instance, QWidget* parent)
    : QMainWindow(parent),
      random_(static_cast<std::mt19937::result_type>(
          std::chrono::steady_clock::now().time_since_epoch().count())) {
    setObjectName(QStringLiteral("OrlentaRuzaruVazovizadud"));
    setWindowTitle(kCaption);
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
    enableImageCommands(false);
    connectRepairCommands();
    connectClipboardCommands();
    FormCreate(arguments, Instance);
    createDialogs();
}

TOrlentaRuzaruVazovizadud::~TOrlentaRuzaruVazovizadud() {
    try {
        FormDestroy();
    } catch (const std::exception&) {
        // Too late to tell anyone; closing normally reports it in closeEvent.
    }
}

void TOrlentaRuzaruVazovizadud::createMenus() {
    Datei1 = menuBar()->addMenu(QStringLiteral("&Datei"));
    Datei1->setObjectName(QStringLiteral("Datei1"));
    QAction* oeffnen = addItem(Datei1, "oeffnen", QStringLiteral("Ö&ffnen"),
                               QKeySequence(Qt::CTRL | Qt::Key_O), false);
    connect(oeffnen, &QAction::triggered, this,
            [this] { runHandler(this, [this] { Oeffnenclick(); }); });
    QAction* speichern = addItem(Datei1, "Speichern1", QStringLiteral("&Speichern"),
                                 QKeySequence(Qt::CTRL | Qt::Key_S), true);
    connect(speichern, &QAction::triggered, this,
            [this] { runHandler(this, [this] { Speichern1Click(); }); });
    Beenden1 = addItem(Datei1, "Beenden1", QStringLiteral("&Beenden"),
                       QKeySequence(Qt::ALT | Qt::Key_F4), false);
    connect(Beenden1, &QAction::triggered, this, [this] { Beenden1Click(); });

    QMenu* bearbeiten = menuBar()->addMenu(QStringLiteral("&Bearbeiten"));
    bearbeiten->setObjectName(QStringLiteral("Bearbeiten1"));
    bearbeiten->setToolTipsVisible(true);
    QAction* widerrufen = addItem(bearbeiten, "Widerrufen", QStringLiteral("&Widerrufen"),
                                  QKeySequence(Qt::CTRL | Qt::Key_Z), true);
    connect(widerrufen, &QAction::triggered, this,
            [this] { runHandler(this, [this] { Widerrufenclick(); }); });
    addItem(bearbeiten, "Zeilenauffllen1", QStringLiteral("&Zeilen auffüllen"),
            QKeySequence(Qt::CTRL | Qt::Key_A), true);
    Vorschau = addItem(bearbeiten, "Vorschau", QStringLiteral("&Vorschau"), {}, true);
    Vorschau->setCheckable(true);
    Vorschau->setToolTip(kPreviewHint);
    addItem(bearbeiten, "Einfgen1", QStringLiteral("&Einfügen"), QKeySequence(Qt::CTRL | Qt::Key_V),
            false);
    addItem(bearbeiten, "Kopieren1", QStringLiteral("&Kopieren"),
            QKeySequence(Qt::CTRL | Qt::Key_C), true);
    addItem(bearbeiten, "Farbpalette1", QStringLiteral("Bis zum Grenzwert einfärben"),
            QKeySequence(Qt::CTRL | Qt::Key_F), true);
    addItem(bearbeiten, "Pixelfehlereliminieren1", QStringLiteral("Pixelfehler eliminieren"),
            QKeySequence(Qt::CTRL | Qt::Key_P), true);
    addItem(bearbeiten, "Zeilenfehlereliminieren1", QStringLiteral("Zeilenfehler eliminieren"), {},
            true);
    addItem(bearbeiten, "FehlendePixels", QStringLiteral("Fehlende Pixels ergänzen"), {}, true);
    addItem(bearbeiten, "Maskeentfernen", QStringLiteral("Maske entfernen"), {}, true);
    addItem(bearbeiten, "Schrfen1", QStringLiteral("Helligkeit strecken"), {}, true);
    addItem(bearbeiten, "Rotierenum90Grad1", QStringLiteral("Rotieren um 90 Grad"), {}, true);
    bearbeiten->addSeparator();

    createSeriesCommands(Datei1, bearbeiten);
    createViewMenu();

    QMenu* einstellungen = menuBar()->addMenu(QStringLiteral("&Einstellungen"));
    einstellungen->setObjectName(QStringLiteral("Einstellungen1"));
    addItem(einstellungen, "Grenzwert1", QStringLiteral("&Einstellungen"),
            QKeySequence(Qt::CTRL | Qt::Key_E), false);

    QMenu* hilfe = menuBar()->addMenu(QStringLiteral("&Hilfe"));
    hilfe->setObjectName(QStringLiteral("Hilfe1"));
    QAction* hilfe2 = addItem(hilfe, "Hilfe2", QStringLiteral("&Hilfe"), {}, false);
    connect(hilfe2, &QAction::triggered, this, [this] { Hilfe2Click(); });
    addItem(hilfe, "Info1", QStringLiteral("&Info"), QKeySequence(Qt::Key_F1), false);
    addItem(hilfe, "NeueVersionholen1", QStringLiteral("Neue Version holen"), {}, false);
}

QAction* TOrlentaRuzaruVazovizadud::addItem(QMenu* menu, const char* objectName,
                                            const QString& caption, const QKeySequence& shortcut,
                                            bool imageCommand) {
    QAction* item = menu->addAction(caption);
    item->setObjectName(QString::fromLatin1(objectName));
    item->setShortcut(shortcut);
    if (imageCommand) imageCommands_.push_back(item);
    return item;
}

void TOrlentaRuzaruVazovizadud::createFileDialogs() {
    OpenDialog = new QFileDialog(this, QStringLiteral("Öffnen"));
    OpenDialog->setObjectName(QStringLiteral("OpenDialog"));
    OpenDialog->setOption(QFileDialog::DontUseNativeDialog);
    OpenDialog->setAcceptMode(QFileDialog::AcceptOpen);
    OpenDialog->setFileMode(QFileDialog::AnyFile);  // a typed name need not exist
    OpenDialog->setNameFilters(pictureFileFilters());

    SaveDialog = new QFileDialog(this, QStringLiteral("Speichern unter"));
    SaveDialog->setObjectName(QStringLiteral("SaveDialog"));
    SaveDialog->setOption(QFileDialog::DontUseNativeDialog);
    SaveDialog->setOption(QFileDialog::DontConfirmOverwrite);
    SaveDialog->setAcceptMode(QFileDialog::AcceptSave);
    SaveDialog->setDefaultSuffix(QStringLiteral("jpg"));
    SaveDialog->setNameFilters(pictureFileFilters());
}

void TOrlentaRuzaruVazovizadud::createStatusBar() {
    status = new QLabel(this);
    status->setObjectName(QStringLiteral("status"));
    statusBar()->setFixedHeight(19);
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

QAction* TOrlentaRuzaruVazovizadud::action(const QString& objectName) const {
    return findChild<QAction*>(objectName);
}

QString TOrlentaRuzaruVazovizadud::statusText() const {
    return status->text();
}

void TOrlentaRuzaruVazovizadud::setStatusText(const QString& text) {
    status->setText(text);
}

bool TOrlentaRuzaruVazovizadud::previewOn() const {
    return Vorschau->isChecked();
}

const Picture& TOrlentaRuzaruVazovizadud::displayedPicture() const {
    return img->picture();
}

QString TOrlentaRuzaruVazovizadud::commitFileName() const {
    return env::environment().temporaryDirectory() + kCommitFile;
}

QString TOrlentaRuzaruVazovizadud::pasteFileName() const {
    return env::environment().temporaryDirectory() + kPasteFile;
}

void TOrlentaRuzaruVazovizadud::FormCreate(const QStringList& arguments, SingleInstance* Instance) {
    // The component was started in main(), before any window: a second start
    // ends there without one.
    if (Instance != nullptr) {
        Instance->setMainWindow(this);
        connect(Instance, &SingleInstance::Oninstancestarted, this,
                [this](const QStringList& parameters) {
                    runHandler(this, [this, &parameters] { Instanzgestartet(parameters); });
                });
    }
    auto& environment = env::environment();
    loadRecentFiles();
    setAcceptDrops(true);  // files dropped from the desktop's file manager
    environment.MoveSettingsFiles({QFileInfo(environment.programIniFile()).fileName()},
                                  QString::fromUtf8(kApplicationTitle));
    env::RestoreFormPosition(*this);
    if (!arguments.isEmpty()) Bildladen(arguments.first());
}

// Like a name on the command line: shown, not entered in the recent-files list.
void TOrlentaRuzaruVazovizadud::Instanzgestartet(const QStringList& parameters) {
    if (!parameters.isEmpty()) Bildladen(parameters.first());
}

void TOrlentaRuzaruVazovizadud::FormDestroy() {
    if (destroyed_) return;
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
    QFile::remove(pasteFileName());
    QFile::remove(commitFileName());
    step([this] { saveRecentFiles(); });
    if (failure) std::rethrow_exception(failure);
}

void TOrlentaRuzaruVazovizadud::closeEvent(QCloseEvent* event) {
    runHandler(this, [this] { FormDestroy(); });
    event->accept();
}

void TOrlentaRuzaruVazovizadud::Beenden1Click() {
    close();
}

void TOrlentaRuzaruVazovizadud::Hilfe2Click() {
    openInDesktop(this, env::helpPage(kHelpPage));
}

void TOrlentaRuzaruVazovizadud::Bildladen(const QString& name) {
    if (!QFileInfo(name).isFile()) {
        // Only a missing file is silent; it takes its vanished neighbours with it.
        filelist.RemoveObsoleteItems();
        rebuildRecentFilesMenu();
        return;
    }
    try {
        Picture picture = readPicture(toFilePath(name));
        Bitmap working = picture.bitmap.toBgr24();
        endBeforeView();
        img->setPicture(std::move(picture), ViewOnChange::Reset);
        Bmp = std::move(working);
    } catch (const std::exception&) {
        showMessage(this, QMessageBox::Critical, kErrorTitle, name + kCannotLoad);
        return;
    }
    enableImageCommands(true);
    currentFileName_ = name;
    startNewSteps();
    setStatusText(name + kLoaded);
    emit workingImageReplaced();
}

void TOrlentaRuzaruVazovizadud::Neuladen(Bitmap bitmap) {
    // Writing the commit file and loading it back would give the window
    // exactly these 24-bit pixels, shown as a bitmap whose own save writes
    // that file's bytes; so the round trip through the disk is left out.
    Bitmap committed = bitmap.format() == PixelFormat::Bgr24 ? std::move(bitmap) : bitmap.toBgr24();
    endBeforeView();
    img->setPicture(Picture::fromBitmap(committed), ViewOnChange::Keep);
    Bmp = std::move(committed);
    enableImageCommands(true);
    setStatusText(commitFileName() + kLoaded);  // as the load would; callers write their own next
    emit workingImageReplaced();
}

void TOrlentaRuzaruVazovizadud::showWorkingImage() {
    endBeforeView();
    img->setPicture(Picture::fromBitmap(Bmp), ViewOnChange::Keep);
    emit workingImageReplaced();
}

}  // namespace orlenta

// The file commands of the main window: open, save, revert and the recent-files list.

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QMenu>

#include "app/ErrorReport.h"
#include "app/FilePath.h"
#include "app/Orlentabildverbesserermain.h"
#include "codecs/Writers.h"
#include "dialogs/PictureSaveDialog.h"
#include "dialogs/PictureView.h"
#include "env/Environment.h"
#include "env/FileLock.h"
#include "env/UserStore.h"

namespace orlenta {

namespace {

const QString kSaved = QStringLiteral(" wurde gespeichert");
const QString kReverted = QStringLiteral("Originalbild geladen");
const QString kInTemporaryFolder = QStringLiteral(
    "%1 liegt im Ordner für temporäre Dateien des Programms, der beim Beenden geleert wird. "
    "Bitte einen anderen Ordner wählen.");
const QString kClearRecentFiles = QStringLiteral("&Clear MRU List");
const QString kRecentFilesKey =
    QStringLiteral("HKEY_CURRENT_USER\\Software\\Orlenta Ruzaruvazovizadud\\MRU Items");
constexpr int kRecentFilesWidth = 200;

}  // namespace

// Reads the entries F0, F1 and so on, and passes over gaps: with only F0 and F2 stored, the list
// gets two names.
void TOrlentaRuzaruVazovizadud::loadRecentFiles() {
    const env::UserStore store(env::environment().userStoreFile());
    QStringList names;
    for (int i = 0; i < RecentFiles::kMaxEntries; ++i) {
        const QString name = store.readString(kRecentFilesKey, QStringLiteral("F%1").arg(i), {});
        if (!name.isEmpty()) names.append(name);
    }
    filelist.setEntries(names);
    // Kept as the common starting point for the merge in saveRecentFiles, which has to tell this
    // window's changes from those of another copy.
    recentFilesAsLoaded_ = filelist.entries();
    rebuildRecentFilesMenu();
}

// Merges three lists: the one held now, the one loaded at the start and the one on disk at this
// moment. The lock is held until the method returns, so reading, merging and writing are one step
// for any other copy that takes it.
void TOrlentaRuzaruVazovizadud::saveRecentFiles() const {
    // Another copy of the program may have stored its list since we loaded ours.
    const env::FileLock lock(env::environment().userStoreFile());
    env::UserStore store(env::environment().userStoreFile());
    QStringList onDisk;
    for (int i = 0; i < RecentFiles::kMaxEntries; ++i) {
        const QString name = store.readString(kRecentFilesKey, QStringLiteral("F%1").arg(i), {});
        if (!name.isEmpty()) onDisk.append(name);
    }
    // The old entries go first, or a shorter list would leave some behind: with five stored and
    // three to write, F3 and F4 would come back at the next start.
    store.eraseKey(kRecentFilesKey);
    const QStringList names = mergedRecentFiles(filelist.entries(), recentFilesAsLoaded_, onDisk);
    for (int i = 0; i < names.size(); ++i) {
        store.writeString(kRecentFilesKey, QStringLiteral("F%1").arg(i), names[i]);
    }
    store.save();
}

// Has to run after each change of filelist, because the menu items know their entry only by its
// index.
void TOrlentaRuzaruVazovizadud::rebuildRecentFilesMenu() {
    for (QAction* item : recentFileItems_) {
        Datei1->removeAction(item);
        // Deletion waits for the event loop: this method also runs from the triggered signal of
        // one of these very items, which must outlive its own signal.
        item->deleteLater();
    }
    recentFileItems_.clear();
    const QStringList& names = filelist.entries();
    // An empty list adds nothing, neither the separators nor the command that clears it.
    if (names.isEmpty()) return;

    const QFontMetrics metrics(Datei1->font());
    auto append = [this](QAction* item) {
        Datei1->addAction(item);
        recentFileItems_.push_back(item);
    };
    auto separator = [this] {
        auto* item = new QAction(Datei1);
        item->setSeparator(true);
        return item;
    };
    append(separator());
    for (int i = 0; i < names.size(); ++i) {
        QString shown = metrics.elidedText(names[i], Qt::ElideMiddle, kRecentFilesWidth);
        // Doubled so that the menu shows the character instead of taking it for a shortcut mark;
        // done after shortening, which could otherwise split a pair.
        shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
        // The digit is the shortcut, counted from 1: entry 0 appears as "1 name". The name is
        // filled in last, so a "%1" within it stays as it is.
        auto* item = new QAction(QStringLiteral("&%1 %2").arg(i + 1).arg(shown), Datei1);
        item->setObjectName(QStringLiteral("recentFile%1").arg(i));
        connect(item, &QAction::triggered, this, [this, i] {
            // A cancelled question leaves the list as it was.
            if (!mayReplaceWith(filelist.entries().value(i))) return;
            // The entry leaves the list before the picture is loaded; Filelistmruitemclick enters
            // the name again afterwards.
            const QString name = filelist.takeItem(i);
            rebuildRecentFilesMenu();
            runHandler(this, [this, name] { Filelistmruitemclick(name); });
        });
        append(item);
    }
    append(separator());
    auto* clear = new QAction(kClearRecentFiles, Datei1);
    clear->setObjectName(QStringLiteral("clearRecentFiles"));
    connect(clear, &QAction::triggered, this, [this] {
        filelist.clear();
        rebuildRecentFilesMenu();
    });
    append(clear);
}

// Tries the current file's folder, then the folder last used, and falls back on the pictures
// folder. A folder that is gone is passed over, and a file in the temporary folder does not count.
QString TOrlentaRuzaruVazovizadud::initialFolder() const {
    for (const QString& folder :
         {currentFileName_.isEmpty() || isInTemporaryFolder(currentFileName_)
              ? QString()
              : QFileInfo(currentFileName_).absolutePath(),
          lastFolder_}) {
        if (!folder.isEmpty() && QFileInfo(folder).isDir()) return folder;
    }
    return env::environment().picturesFolder();
}

void TOrlentaRuzaruVazovizadud::Oeffnenclick() {
    OpenDialog->setDirectory(initialFolder());
    if (OpenDialog->exec() != QDialog::Accepted) return;
    const QString name = OpenDialog->selectedFiles().value(0);
    // Remembered before the question about unsaved changes, so the folder is kept even when the
    // user cancels there.
    if (!isInTemporaryFolder(name)) lastFolder_ = QFileInfo(name).absolutePath();
    if (!mayReplaceWith(name)) return;
    // Bildladen names the file current only once it is shown.
    Bildladen(name);
    filelist.AddItem(name);
    rebuildRecentFilesMenu();
    updateTitle();
}

QString TOrlentaRuzaruVazovizadud::proposedSaveName() const {
    if (!currentFileName_.isEmpty() && !isInTemporaryFolder(currentFileName_)) {
        return currentFileName_;
    }
    // The temporary folder is emptied at the end: a pasted picture goes
    // where the user keeps pictures.
    return QDir(initialFolder()).filePath(shownName());
}

// Gives the reason why name cannot be saved to, or an empty text when it can. SaveDialog was given
// this as its check in createFileDialogs.
QString TOrlentaRuzaruVazovizadud::saveRefusal(const QString& name) const {
    if (isInTemporaryFolder(name)) return kInTemporaryFolder.arg(name);
    if (writerFor(toFilePath(name)) == nullptr) {
        return QString::fromStdString(cannotSaveFormatText(name.toStdString()));
    }
    return {};
}

void TOrlentaRuzaruVazovizadud::Speichern1Click() {
    saveWithDialog();
}

// Returns false only when the dialog is cancelled; an exception from savePicture goes on to the
// caller. currentFileName_ stays as it was, so the title and Widerrufenclick still refer to the
// file that was loaded.
bool TOrlentaRuzaruVazovizadud::saveWithDialog() {
    SaveDialog->propose(proposedSaveName());
    if (SaveDialog->exec() != QDialog::Accepted) return false;
    const QString name = SaveDialog->selectedFiles().value(0);
    lastFolder_ = QFileInfo(name).absolutePath();
    filelist.AddItem(name);
    rebuildRecentFilesMenu();
    const SaveOutcome saved = savePicture(toFilePath(name), Bmp, img->picture());
    // Only after savePicture has returned: if it throws, the changes still count as unsaved.
    history_.markSaved();
    updateTitle();
    const QString text = name + kSaved;
    setStatusText(saved.reducedToEightBits
                      ? QString::fromStdString(withReductionNote(text.toStdString()))
                      : text);
    return true;
}

void TOrlentaRuzaruVazovizadud::Widerrufenclick() {
    // A file gone since is no silent non-event here: the picture and its
    // steps would be all the user has left.
    if (!QFileInfo(currentFileName_).isFile()) {
        showLoadError(currentFileName_);
        return;
    }
    // Replaces the text Bildladen has just set; after a failed load the status line is left alone.
    if (Bildladen(currentFileName_)) setStatusText(kReverted);
}

// Does not ask about unsaved changes: the menu item's handler has done so before it gets here.
void TOrlentaRuzaruVazovizadud::Filelistmruitemclick(const QString& Afilename) {
    Bildladen(Afilename);
    filelist.AddItem(Afilename);
    rebuildRecentFilesMenu();
}

}  // namespace orlenta

// The other ways a picture comes and goes: the clipboard and files dropped
// on the window.

#include <QAction>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

#include "app/ClipboardPicture.h"
#include "app/ErrorReport.h"
#include "app/FilePath.h"
#include "app/Orlentabildverbesserermain.h"
#include "codecs/Writers.h"
#include "dialogs/PictureView.h"
#include "dialogs/QtBitmap.h"

namespace orlenta {

namespace {

const QString kPasted = QStringLiteral("Von der Zwischenablage eingefügt");
const QString kCopied = QStringLiteral("In die Zwischenablage kopiert");
constexpr char kClipboardUnreadable[] = "Das Bild in der Zwischenablage kann nicht gelesen werden";
constexpr int kDroppedNameLength = 260;

// At most that many UTF-16 units, as the system's file names count them;
// a pair that would straddle the limit is left out whole.
QString cutToCharacters(const QString& text, int characters) {
    QString cut = text.left(characters);
    if (!cut.isEmpty() && cut.back().isHighSurrogate()) cut.chop(1);
    return cut;
}

// The local files of a drag, in its order.
QStringList droppedFiles(const QMimeData& data) {
    QStringList names;
    for (const QUrl& url : data.urls()) {
        if (url.isLocalFile()) names.append(cutToCharacters(url.toLocalFile(), kDroppedNameLength));
    }
    return names;
}

}  // namespace

void TOrlentaRuzaruVazovizadud::Einfgen1Click() {
    const QMimeData* offered = QGuiApplication::clipboard()->mimeData();
    if (const auto* own = qobject_cast<const ClipboardPicture*>(offered)) {
        // Taken first: the clipboard may drop its data while the question is open.
        Bitmap copied = own->picture();
        if (!mayDropPicture()) return;
        Neuladen(std::move(copied));
    } else {
        if (offered == nullptr || !offered->hasImage()) return;
        const QImage image = qvariant_cast<QImage>(offered->imageData());
        if (image.isNull()) throw UserError(kClipboardUnreadable);
        if (!mayDropPicture()) return;
        Neuladen(fromQImage(image));
    }
    // Revert reloads the pasted picture from here.
    writeFileAtomically(toFilePath(pasteFileName()), bmp24FileBytes(Bmp), WriteMode::Scratch);
    currentFileName_ = pasteFileName();
    loadedFormat_ = PixelFormat::Bgr24;
    startNewSteps();
    setStatusText(kPasted);
}

void TOrlentaRuzaruVazovizadud::Kopieren1Click() {
    // The picture as shown, not the working image: right after opening, the
    // file's picture in its own pixel format.
    // The clipboard owns it.
    QGuiApplication::clipboard()->setMimeData(new ClipboardPicture(img->picture().bitmap));
    setStatusText(kCopied);
}

void TOrlentaRuzaruVazovizadud::dragEnterEvent(QDragEnterEvent* event) {
    if (!droppedFiles(*event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void TOrlentaRuzaruVazovizadud::dragMoveEvent(QDragMoveEvent* event) {
    if (!droppedFiles(*event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void TOrlentaRuzaruVazovizadud::dropEvent(QDropEvent* event) {
    const QStringList names = droppedFiles(*event->mimeData());
    if (names.isEmpty()) return;
    event->acceptProposedAction();
    Wmdropfiles(names);
}

void TOrlentaRuzaruVazovizadud::Wmdropfiles(const QStringList& names) {
    const bool idle = pendingDrops_.isEmpty();
    pendingDrops_ += names;
    if (idle && !pendingDrops_.isEmpty()) {
        QTimer::singleShot(0, this, [this] { loadNextDroppedFile(); });
    }
}

void TOrlentaRuzaruVazovizadud::loadNextDroppedFile() {
    if (pendingDrops_.isEmpty()) return;
    const QString name = pendingDrops_.first();
    if (!mayReplaceWith(name)) {
        // The rest of the drop goes with it: the picture stays as it was.
        pendingDrops_.clear();
        return;
    }
    runHandler(this, [this, &name] { Bildladen(name); });
    // Taken off only now, so a drop during the load's error box queues behind it.
    pendingDrops_.removeFirst();
    if (!pendingDrops_.isEmpty()) {
        QTimer::singleShot(0, this, [this] { loadNextDroppedFile(); });
    }
}

}  // namespace orlenta

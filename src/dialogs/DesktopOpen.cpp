/*
 * Hands addresses to the desktop and reports when no program takes them. The overload with a
 * parent wraps the message box in a callback and calls the other one, which tries xdg-open if
 * waitForXdgOpen has been called and QDesktopServices otherwise. With xdg-open the failure arrives
 * later, through the signals of a QProcess, so callbacks must not rely on objects that may be gone
 * by then.
 */
#include "dialogs/DesktopOpen.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QWidget>
#include <utility>

#include "dialogs/MessageBoxes.h"

namespace orlenta {

namespace {

const QString kTitle = QStringLiteral("Orlenta Ruzaruvazovizadud");
const QString kNoBrowser = QStringLiteral(
    "Die Seite kann nicht angezeigt werden: Es ist kein Browser eingerichtet.\n"
    "Bitte öffnen Sie die Adresse selbst:\n\n%1");
const QString kNoMailProgram = QStringLiteral(
    "Es ist kein E-Mail-Programm eingerichtet.\n"
    "Bitte schreiben Sie selbst an:\n\n%1");
const QString kNoBrowserForFile = QStringLiteral(
    "Die Seite kann nicht angezeigt werden: Es ist kein Browser eingerichtet.\n"
    "Bitte öffnen Sie diese Datei selbst:\n\n%1");
const QString kNoProgramForFile = QStringLiteral(
    "Die Datei kann nicht angezeigt werden: Es ist kein Programm dafür "
    "eingerichtet.\nBitte öffnen Sie sie selbst:\n\n%1");
const QString kXdgOpen = QStringLiteral("xdg-open");
const QString kMailto = QStringLiteral("mailto");
const QString kPageSuffix = QStringLiteral(".html");

bool xdgOpenWatched = false;

// What xdg-open is given: a local file by its name, anything else as the address.
QString argumentFor(const QUrl& url) {
    return url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded);
}

// False when xdg-open is not there; its answer comes later.
bool startXdgOpen(const QUrl& url, const NoProgram& noProgram) {
    // An empty result sends the caller on to QDesktopServices.
    const QString program = QStandardPaths::findExecutable(kXdgOpen);
    if (program.isEmpty()) return false;
    // Lives until xdg-open has ended, at the latest with the program.
    auto* process = new QProcess(QCoreApplication::instance());
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    // The lambda keeps its own copy of noProgram, because the signal comes after this function has
    // returned.
    QObject::connect(process, &QProcess::finished, process,
                     [process, noProgram](int exitCode, QProcess::ExitStatus status) {
                         process->deleteLater();
                         // A crash or a non-zero exit code both count as no program found.
                         if (status != QProcess::NormalExit || exitCode != 0) noProgram();
                     });
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, noProgram](QProcess::ProcessError error) {
                         // After a failed start no finished signal comes, so cleanup and report
                         // happen here. A crash brings both signals, and without this return it
                         // would be reported twice.
                         if (error != QProcess::FailedToStart) return;  // finished follows
                         process->deleteLater();
                         noProgram();
                     });
    process->start(program, {argumentFor(url)});
    return true;
}

}  // namespace

QString noProgramText(const QUrl& url) {
    // The path leaves out the query: "mailto:name?subject=x" shows just "name".
    if (url.scheme() == kMailto) return kNoMailProgram.arg(url.path(QUrl::FullyDecoded));
    if (url.isLocalFile()) {
        const QString file = url.toLocalFile();
        const bool page = file.endsWith(kPageSuffix, Qt::CaseInsensitive);
        return (page ? kNoBrowserForFile : kNoProgramForFile).arg(file);
    }
    return kNoBrowser.arg(url.toString());
}

void openInDesktop(QWidget* parent, const QUrl& url) {
    // The parent may be closed before the answer comes; the QPointer then turns null and the
    // message appears without a parent.
    const QPointer<QWidget> owner(parent);
    openInDesktop(url, [owner, url] {
        showMessage(owner.data(), QMessageBox::Information, kTitle, noProgramText(url));
    });
}

void openInDesktop(const QUrl& url, NoProgram noProgram) {
    // True means xdg-open was found and launched, not that a page opened; falling through as well
    // could open it twice.
    if (xdgOpenWatched && startXdgOpen(url, noProgram)) return;
    if (!QDesktopServices::openUrl(url)) noProgram();
}

void waitForXdgOpen() {
    xdgOpenWatched = true;
}

}  // namespace orlenta

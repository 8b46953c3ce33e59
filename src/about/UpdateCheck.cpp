// The update check of the info dialog: the server's version against the
// installed one, then the archive downloaded, saved and handed to the desktop.

#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSaveFile>
#include <QScopeGuard>
#include <QTemporaryFile>
#include <QUrl>

#include "about/ArchiveChecksum.h"
#include "about/ArchiveNames.h"
#include "about/DownloadProgress.h"
#include "about/Info.h"
#include "about/ServerVersion.h"
#include "dialogs/DesktopOpen.h"
#include "dialogs/MessageBoxes.h"
#include "env/Environment.h"
#include "env/FileVersion.h"

namespace orlenta {

namespace {

const QString kInformationTitle = QStringLiteral("Information");
const QString kBoxOkCaption = QStringLiteral("OK");
const QString kSaveTitle = QStringLiteral("Speichern unter");

// Only the number at its start counts; a file longer than this is no version file.
constexpr qint64 kMaxVersionFile = 64 * 1024;
constexpr qint64 kMaxArchive = qint64{2} * 1024 * 1024 * 1024;
// The 64 hex digits come first; only they are read.
constexpr qint64 kMaxChecksumFile = 4 * 1024;
const QString kChecksumSuffix = QStringLiteral(".sha256");
constexpr int kNotFound = 404;

QUrl fileInFolder(const QString& folder, const QString& name) {
    QUrl url(folder);
    url.setPath(url.path() + name);
    return url;
}

// "Alles (*.*)|*.*": pairs of a description and its patterns, as Qt's name filters.
QStringList nameFilters(const QString& filter) {
    const QStringList parts = filter.split(u'|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString patterns = QString(parts[i + 1]).replace(u';', u' ');
        const QString shown = u'(' + patterns + u')';
        filters.append(parts[i].endsWith(shown) ? parts[i] : parts[i] + u' ' + shown);
    }
    return filters;
}

void copyAtomically(QIODevice& from, const QString& target) {
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly) || !from.seek(0))
        throw TransferFailed("cannot write " + target.toStdString());
    QByteArray chunk;
    while (!(chunk = from.read(1 << 20)).isEmpty()) {
        if (file.write(chunk) != chunk.size())
            throw TransferFailed("cannot write " + target.toStdString());
    }
    if (!from.atEnd() || !file.commit())
        throw TransferFailed("cannot write " + target.toStdString());
}

}  // namespace

// Disables the button and tells the main window, for as long as a check runs.
class TInfoDialog::RunningCheck {
  public:
    explicit RunningCheck(TInfoDialog& dialog) : dialog_(dialog) { set(true); }
    ~RunningCheck() { set(false); }
    RunningCheck(const RunningCheck&) = delete;
    RunningCheck& operator=(const RunningCheck&) = delete;

  private:
    void set(bool running) {
        dialog_.checking_ = running;
        dialog_.getnewversion->setEnabled(!running);
        emit dialog_.updateCheckRunningChanged(running);
    }
    TInfoDialog& dialog_;
};

void TInfoDialog::abandonUpdateCheck() {
    if (!checking_) return;
    abandoned_ = true;
    if (transfer_ != nullptr) transfer_->cancel();
}

void TInfoDialog::Getnewversionclick() {
    if (checking_) return;
    const RunningCheck running(*this);
    abandoned_ = false;
    http.setStallTimeout(server_.stallTimeout);
    http.setPlainHttpAllowed(server_.plainHttp);

    const std::optional<double> server = readServerVersion();
    const std::optional<double> installed = env::FileVersionNumber();
    if (!installed || abandoned_) return;
    if (!server) {
        inform(texts_.TextConnectError);
        return;
    }
    if (*installed == *server) {
        inform(texts_.TextNoNewer);
        return;
    }
    const QString question = fillIn(texts_.TextUpdateQuestion,
                                    {fixedTwo(*installed, locale_), fixedTwo(*server, locale_)});
    if (askConfirmation(messageParent(), asShown(question), QMessageBox::Yes | QMessageBox::No,
                        QMessageBox::Yes) != QMessageBox::Yes)
        return;
    downloadAndSave(*installed, *server);
}

std::optional<double> TInfoDialog::readServerVersion() {
    const QUrl address =
        fileInFolder(server_.downloadFolder, ChangeFileExt(Zipname, QStringLiteral(".ver")));
    try {
        Transfer transfer(server_.versionTimeLimit);
        transfer_ = &transfer;
        const auto done = qScopeGuard([this] { transfer_ = nullptr; });
        Filelen = http.head(address, transfer);
        return parseServerVersion(http.getText(address, kMaxVersionFile, transfer));
    } catch (const TransferFailed&) {
        return std::nullopt;
    }
}

void TInfoDialog::downloadAndSave(double installed, double server) {
    // Kept out of the user's folders until it is complete and has its name.
    QTemporaryFile archive(env::environment().temporaryDirectory() +
                           QStringLiteral("update-XXXXXX"));
    Downloaded downloaded = Downloaded::Complete;
    try {
        if (!archive.open()) throw TransferFailed("no temporary file");
        downloaded = download(archive);
    } catch (const TransferFailed&) {
        archive.remove();
        inform(texts_.TextConnectError);
        return;
    }
    if (downloaded != Downloaded::Complete || abandoned_) {
        archive.remove();
        if (downloaded == Downloaded::NotAsListed) inform(texts_.TextChecksumMismatch);
        return;
    }

    const std::optional<QString> chosen = askTargetName();
    if (!chosen) return;
    const QString target = ChangeFileExt(*chosen, QStringLiteral(".zip"));
    try {
        copyAtomically(archive, target);
    } catch (const TransferFailed&) {
        inform(texts_.TextConnectError);
        return;
    }
    const QPointer<TInfoDialog> dialog(this);
    openInDesktop(QUrl::fromLocalFile(target), [dialog] {
        if (dialog) dialog->inform(dialog->texts_.TextUnzipFailed);
    });
    inform(
        fillIn(texts_.TextInstallHint, {fixedTwo(installed, locale_), fixedTwo(server, locale_)}));
}

TInfoDialog::Downloaded TInfoDialog::download(QIODevice& archive) {
    Transfer transfer(server_.archiveTimeLimit);
    transfer_ = &transfer;
    const auto done = qScopeGuard([this] { transfer_ = nullptr; });
    DownloadProgress progress(messageParent(), QString(texts_.getnewversionCaption).remove(u'&'),
                              texts_.cancelCaption, [&transfer] { transfer.cancel(); });
    progress_ = &progress;
    const auto hidden = qScopeGuard([this] { progress_ = nullptr; });
    try {
        const QUrl address = fileInFolder(server_.downloadFolder, Zipname);
        Filelen = http.head(address, transfer);
        httpWork(0);
        if (Filelen > kMaxArchive) throw TransferFailed("archive too large");
        const std::optional<QByteArray> expected = readArchiveChecksum(transfer);
        http.getFile(address, archive, Filelen >= 0 ? Filelen : kMaxArchive, transfer);
        if (expected) {
            const std::optional<QByteArray> actual = sha256Of(archive);
            if (!actual) throw TransferFailed("cannot read the download");
            if (*actual != *expected) return Downloaded::NotAsListed;
        }
    } catch (const TransferCancelled&) {
        return Downloaded::Cancelled;
    }
    return Downloaded::Complete;
}

std::optional<QByteArray> TInfoDialog::readArchiveChecksum(Transfer& transfer) {
    const QUrl address = fileInFolder(server_.downloadFolder, Zipname + kChecksumSuffix);
    QByteArray text;
    try {
        text = http.getBytes(address, kMaxChecksumFile, transfer);
    } catch (const TransferRefused& refused) {
        if (refused.status() == kNotFound) return std::nullopt;
        throw;
    }
    std::optional<QByteArray> checksum = parseChecksumFile(text);
    if (!checksum) throw TransferFailed("not a checksum file");
    return checksum;
}

std::optional<QString> TInfoDialog::askTargetName() {
    const auto& environment = env::environment();
    QFileDialog SaveDialog(messageParent(), kSaveTitle);
    SaveDialog.setObjectName(QStringLiteral("SaveDialog"));
    SaveDialog.setOption(QFileDialog::DontUseNativeDialog);
    // The name chosen is not the one written (".zip" is forced), so a
    // question about overwriting it would ask about the wrong file.
    SaveDialog.setOption(QFileDialog::DontConfirmOverwrite);
    SaveDialog.setAcceptMode(QFileDialog::AcceptSave);
    SaveDialog.setNameFilters(nameFilters(texts_.TextSaveFilter));
    SaveDialog.setDefaultSuffix(QStringLiteral("zip"));
    SaveDialog.setDirectory(environment.programFolder());
    SaveDialog.selectFile(ChangeFileExt(environment.executablePath(), QStringLiteral(".zip")));
    if (SaveDialog.exec() != QDialog::Accepted || SaveDialog.selectedFiles().isEmpty())
        return std::nullopt;
    return SaveDialog.selectedFiles().first();
}

void TInfoDialog::httpWork(qint64 count) {
    const QString text = fillIn(texts_.TextDownloadProgress, {decimal(count), decimal(Filelen)});
    statusText_->setText(text);
    if (progress_ != nullptr) progress_->show(text, count, Filelen);
}

void TInfoDialog::inform(const QString& text) {
    if (abandoned_) return;
    QMessageBox box(QMessageBox::Information, kInformationTitle, asShown(text), QMessageBox::Ok,
                    messageParent());
    box.button(QMessageBox::Ok)->setText(kBoxOkCaption);
    fitTitle(box);
    box.exec();
}

QWidget* TInfoDialog::messageParent() {
    // A box over a hidden dialog would be placed by a window nobody sees.
    return isVisible() ? this : parentWidget();
}

}  // namespace orlenta

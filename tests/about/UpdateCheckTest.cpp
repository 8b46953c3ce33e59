// The update check against a real HTTP server on 127.0.0.1: the version
// file's cases, the download, its checksum, its progress window and its
// save, and every server fault ending in the connection message.

#include <QCryptographicHash>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QProgressDialog>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include "TestEnvironment.h"
#include "about/Info.h"
#include "about/InfoTexts.h"
#include "about/TestHttpServer.h"
#include "app/ModalDriver.h"
#include "env/Environment.h"
#include "env/FileVersion.h"

using namespace orlenta;
using orlenta::testing::Route;
using namespace std::chrono_literals;

// The data tables below carry Route values in columns, which QTest stores by their meta type. The
// macro must stand outside every namespace, hence the full name.
Q_DECLARE_METATYPE(orlenta::testing::Route)

// Takes the saved archives the check hands to the desktop.
class FileRecorder : public QObject {
    Q_OBJECT
  public:
    // In the order of the calls. init() empties it before each row, so a test sees just its own
    // hand-overs.
    QList<QUrl> opened;
  public slots:
    // Called by name through the meta-object system: setUrlHandler() gets the string "open", so
    // the method must stay a slot, and a new name must also go into the calls in initTestCase()
    // and archiveWithoutHandlerStillGetsTheHint().
    void open(const QUrl& url) { opened.append(url); }
};

namespace {

const QByteArray kVersionPath = "/download/orlenta-bildverbesserer.ver";
const QByteArray kArchivePath = "/download/orlenta-bildverbesserer.zip";
// The archive's path with ".sha256" appended. serveNewerVersion() sets no route for it;
// checksumFile() and one row of the dripping test do.
const QByteArray kChecksumPath = "/download/orlenta-bildverbesserer.zip.sha256";
// The one message for faults of the version file, the archive and the checksum file alike, and
// also for a target that cannot be written.
const QString kConnectError = "Problem beim Verbinden mit dem Server";
const QString kNoNewer = "Derzeit befindet sich keine aktuellere Version auf dem Server";
const QString kUnzipFailed = "ZIP Entpacker kann nicht geöffnet werden !";
// Kept apart from kConnectError: it is for a checksum file that was read properly but belongs to
// other bytes.
const QString kChecksumMismatch =
    "Die heruntergeladene Datei stimmt nicht mit ihrer Prüfsumme auf dem Server überein und "
    "wurde gelöscht.";

const QLocale kGerman("de_DE");

// The number is dereferenced unchecked, so these tests presuppose that the version can be read.
// This already happens while the test object is constructed, for newer_, before initTestCase() has
// run.
double installed() {
    return *env::FileVersionNumber();
}
// A version as the server and the German messages write it.
QString written(double version) {
    return fixedTwo(version, kGerman);
}

// Compared as a whole with the dialog's message, so each blank and line break counts. The same
// question is expected for an older version on the server.
QString question(double server) {
    return "Version " + written(installed()) + ", auf dem Server ist " + written(server) +
           ".\nAktualisieren?";
}
// The last message of a successful check, after the archive is saved and handed to the desktop.
QString installHint(double server) {
    return "Installierte Version " + written(installed()) + "\nVersion auf dem Server " +
           written(server) +
           "\nBitte beenden Sie nun zuerst dieses Programm.\nDanach entpacken Sie nun die "
           "Dateien im Zip Archiv in ihr Programmverzeichnis";
}

// The fixed seed gives the same bytes in each run, so a failure can be repeated. The array starts
// uninitialised because the loop writes each byte, with values from 0 to 255.
QByteArray archiveBytes(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(7);
    for (char& byte : bytes)
        byte = static_cast<char>(generator.bounded(256));
    return bytes;
}

// With its byte order mark, as a server names it "utf-16".
QByteArray utf16(const QString& text) {
    // FF FE marks little-endian order, and the text's units are copied as they lie in memory, so
    // this holds on a little-endian machine. Each unit takes two bytes: four characters give 2 + 8
    // = 10 bytes.
    return QByteArray("\xff\xfe", 2) +
           QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

// A file that cannot be opened reads as empty, so comparing with an empty archive proves nothing
// by itself. The download test therefore checks savedFiles() first.
QByteArray readFile(const QString& name) {
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// 64 lower-case digits. checksumFile_data() derives its good and its damaged checksums from them.
QByteArray sha256Hex(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// The downloads the check keeps in the temporary folder until they are saved.
QStringList leftDownloads() {
    return QDir(env::environment().temporaryDirectory()).entryList({"update-*"}, QDir::Files);
}

// The archive download's progress window, while it is shown.
QProgressDialog* shownProgress() {
    // Searches the application's windows by object name, so a test needs no pointer from the
    // dialog. A hidden window counts as none, which lets the cancel test see that the window has
    // gone.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* progress = qobject_cast<QProgressDialog*>(window);
        if (progress != nullptr && progress->objectName() == "DownloadProgress" &&
            progress->isVisible())
            return progress;
    }
    return nullptr;
}

}  // namespace

// Each test sets the server's routes, queues the answers to the coming dialogs in a ModalDriver
// and calls Getnewversionclick(). That call returns only when the check is over, with the event
// loop running meanwhile, so messages, files and requests can be compared right after it.
class UpdateCheckTest : public QObject {
    Q_OBJECT

  private:
    QTemporaryDir root_;
    // Ends in a slash, since file names are appended to it directly.
    QString saves_;
    // Registered with QDesktopServices by address; cleanupTestCase() takes it out again before
    // this object is destroyed.
    FileRecorder recorder_;
    testing::TestHttpServer server_;
    // A hundredth is the smallest step that the two decimals of the messages can show.
    const double newer_ = installed() + 0.01;
    // 307217 bytes: well beyond the 1000 and 5000 bytes after which some routes pause, close or
    // stall, and no multiple of 1024, so a lost last block would show.
    const QByteArray archive_ = archiveBytes(300 * 1024 + 17);

    // The dialog is never shown. The server has to be set before the check starts; tests with
    // other limits set it once more on the finished dialog.
    std::unique_ptr<TInfoDialog> makeDialog() {
        auto dialog = std::make_unique<TInfoDialog>(nullptr, kGerman);
        dialog->setUpdateServer(testServer());
        return dialog;
    }
    // The short stall timeout lets the silent and stalling routes end after 300 ms. plainHttp is
    // needed because the test server does not speak HTTPS; without it the check refuses before its
    // first request. The overall time limits keep their defaults.
    UpdateServer testServer() const {
        return {.downloadFolder = server_.folder(), .stallTimeout = 300ms, .plainHttp = true};
    }
    // Sets the version and the archive but no checksum, and the archive is saved all the same. A
    // test that wants other routes must set them after this call, as it would overwrite the first
    // two.
    void serveNewerVersion(Route archive) {
        server_.setRoute(kVersionPath, {.body = written(newer_).toLatin1() + "\r\n"});
        server_.setRoute(kArchivePath, std::move(archive));
    }
    QStringList savedFiles() const { return QDir(saves_).entryList(QDir::Files); }

  private slots:
    // saves_ must be set before the first init(): with an empty path QDir means the working
    // directory, and init() would delete the files there. If a check here fails, QTest runs none
    // of the tests.
    void initTestCase() {
        QVERIFY(root_.isValid());
        saves_ = root_.path() + "/saves/";
        QDir().mkpath(saves_);
        testing::initialiseTestEnvironment(root_);
        // From here on "file" addresses given to QDesktopServices::openUrl() end in recorder_
        // instead of starting a program.
        QDesktopServices::setUrlHandler("file", &recorder_, "open");
        QVERIFY(installed() != 1.0);  // the "1.04 is read as 1" case needs it
    }
    void cleanupTestCase() { QDesktopServices::unsetUrlHandler("file"); }
    // QTest calls this before each row of a data table too, so no row sees the requests, opened
    // addresses or saved files of the one before.
    void init() {
        server_.clear();
        recorder_.opened.clear();
        for (const QString& name : savedFiles())
            QFile::remove(saves_ + name);
    }

    // A message starting with "Version " marks a row that ends in the question; versionFile() then
    // queues an answer for it.
    void versionFile_data() {
        QTest::addColumn<Route>("version");
        QTest::addColumn<QString>("message");
        const QByteArray same = written(installed()).toLatin1();
        QTest::newRow("equal") << Route{.body = same} << kNoNewer;
        QTest::newRow("equal, line end") << Route{.body = same + "\r\n"} << kNoNewer;
        // The number ends at the first character that is neither digit nor comma, so the "2,5"
        // behind the x is not read.
        QTest::newRow("equal, then text") << Route{.body = same + "x2,5"} << kNoNewer;
        QTest::newRow("newer") << Route{.body = written(newer_).toLatin1()} << question(newer_);
        // An older version is offered as well: what counts is that the two numbers differ, not
        // which is larger.
        QTest::newRow("older") << Route{.body = written(installed() - 0.01).toLatin1()}
                               << question(installed() - 0.01);
        // The point ends the number, so "1.04" gives 1 and the question shows "1,00". With 1.00
        // installed this row would count as equal and end in kNoNewer.
        QTest::newRow("point cuts the number") << Route{.body = "1.04"} << question(1.0);
        QTest::newRow("UTF-16 named by the answer")
            << Route{.body = utf16(written(installed())),
                     .contentType = "text/plain; charset=utf-16"}
            << kNoNewer;
        // Digits and commas are all taken, so the whole "1,0,3" is tried as a number and fails; it
        // is not shortened to "1,0".
        QTest::newRow("two commas") << Route{.body = "1,0,3"} << kConnectError;
        QTest::newRow("empty") << Route{.body = ""} << kConnectError;
        // Only the first line counts. It is empty here, and the number in the second does not
        // help.
        QTest::newRow("only a line end") << Route{.body = "\r\n1,03"} << kConnectError;
        // The body is a good version file in this and the next rows, so it is the status alone
        // that makes the check fail.
        QTest::newRow("404") << Route{.status = 404, .body = same} << kConnectError;
        QTest::newRow("500") << Route{.status = 500, .body = same} << kConnectError;
        // The redirect is not followed: a request for other.ver would also break the comparison of
        // paths in versionFile().
        QTest::newRow("301") << Route{.status = 301,
                                      .body = same,
                                      .extraHeaders = "Location: /download/other.ver\r\n"}
                             << kConnectError;
        // HEAD has to succeed first; a GET that would deliver the file does not make up for it.
        QTest::newRow("HEAD rejected") << Route{.body = same, .rejectHead = true} << kConnectError;
        // The one byte that arrives is a digit and would pass as a version. The row shows that a
        // body cut short is refused even when it can be read.
        QTest::newRow("closed midway")
            << Route{.body = same + "\r\n", .ending = Route::Ending::Close, .after = 1}
            << kConnectError;
        // Nothing is ever answered, so the 300 ms of testServer() end this row.
        QTest::newRow("silent server") << Route{.ending = Route::Ending::Silent} << kConnectError;
        // An overlong file is no fault: the number at its start is still used.
        QTest::newRow("beyond 64 KiB only the start counts")
            << Route{.body = same + QByteArray(100 * 1024, 'x')} << kNoNewer;
    }
    void versionFile() {
        QFETCH(Route, version);
        QFETCH(QString, message);
        server_.setRoute(kVersionPath, version);
        server_.setRoute(kArchivePath, {.body = archive_});
        const auto dialog = makeDialog();
        testing::ModalDriver driver;
        // Answering No ends the check after the version file, so the loop over the requests below
        // holds for the question rows too.
        if (message.startsWith("Version ")) driver.queueButton(QMessageBox::No);

        dialog->Getnewversionclick();

        QCOMPARE(driver.messages, QStringList{message});
        // The check must also be marked as finished after a fault, or the next click would do
        // nothing.
        QVERIFY(!dialog->updateCheckRunning());
        // The version file is fetched as HEAD, then GET; the archive never.
        QVERIFY(!server_.requests.isEmpty());
        QCOMPARE(server_.requests.first().method, QByteArray("HEAD"));
        QCOMPARE(server_.requests.first().path, kVersionPath);
        for (const auto& request : server_.requests)
            QCOMPARE(request.path, kVersionPath);
    }

    // Pins the order of the requests and their headers over one complete update. The header names
    // are looked up in lower case.
    void requestsSayWhoAsks() {
        serveNewerVersion({.body = archive_});
        const auto dialog = makeDialog();
        testing::ModalDriver driver;
        driver.queueFileName(saves_ + "neu.zip");
        dialog->Getnewversionclick();

        QStringList sequence;
        for (const auto& request : server_.requests) {
            sequence.append(request.method + ' ' + request.path);
            QCOMPARE(request.headers.value("accept"), QByteArray("text/html, */*"));
            // Fixes the major version at 1; a program with version 2 needs this line changed.
            QVERIFY(request.headers.value("user-agent").startsWith("Orlenta-Bildverbesserer/1."));
            QVERIFY(!request.headers.contains("authorization"));
        }
        // The checksum is asked for between the archive's HEAD and GET, without a HEAD of its own.
        QCOMPARE(sequence,
                 QStringList({"HEAD " + kVersionPath, "GET " + kVersionPath, "HEAD " + kArchivePath,
                              "GET " + kChecksumPath, "GET " + kArchivePath}));
    }

    // "announced" is the total that the status text shows at the end; it is -1 when the server
    // names no length.
    void downloadsAndSavesTheArchive_data() {
        QTest::addColumn<Route>("archive");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("saved");
        QTest::addColumn<qint64>("announced");
        QTest::newRow("proposed name kept") << Route{.body = archive_} << "neu.zip"
                                            << "neu.zip" << qint64(archive_.size());
        // A typed extension other than zip is replaced, not extended to "update.bin.zip".
        QTest::newRow("update.bin saved as update.zip") << Route{.body = archive_} << "update.bin"
                                                        << "update.zip" << qint64(archive_.size());
        QTest::newRow("no extension typed") << Route{.body = archive_} << "update"
                                            << "update.zip" << qint64(archive_.size());
        QTest::newRow("no Content-Length")
            << Route{.body = archive_, .contentLength = false} << "neu.zip"
            << "neu.zip" << qint64(-1);
        // No bytes of an announced 0 are a complete download, which is saved and opened like any
        // other.
        QTest::newRow("empty archive") << Route{.body = ""} << "neu.zip"
                                       << "neu.zip" << qint64(0);
    }
    void downloadsAndSavesTheArchive() {
        QFETCH(Route, archive);
        QFETCH(QString, typed);
        QFETCH(QString, saved);
        QFETCH(qint64, announced);
        serveNewerVersion(archive);
        const auto dialog = makeDialog();
        testing::ModalDriver driver;
        // No button is queued for the question; without one the driver lets the download go on, as
        // the second message shows.
        driver.queueFileName(saves_ + typed);

        dialog->Getnewversionclick();

        QCOMPARE(driver.messages, QStringList({question(newer_), installHint(newer_)}));
        // Must come before the contents, because readFile() gives the same empty result for a
        // missing file as for the empty archive.
        QCOMPARE(savedFiles(), QStringList{saved});
        QCOMPARE(readFile(saves_ + saved), archive.body);
        QCOMPARE(recorder_.opened, QList<QUrl>{QUrl::fromLocalFile(saves_ + saved)});
        // The status keeps the last progress text after the check, for example "Heruntergeladen
        // 307217 von 307217 Bytes".
        QCOMPARE(dialog->statusText(), "Heruntergeladen " + QString::number(archive.body.size()) +
                                           " von " + QString::number(announced) + " Bytes");
    }

    // The server calls onPause after 1000 bytes of the archive, while Getnewversionclick() is
    // still waiting. The values are only collected there and compared afterwards, because a
    // failing QCOMPARE inside the lambda would leave just the lambda and let the test go on.
    void progressShowsWhileTheWindowStaysUsable() {
        const auto dialog = makeDialog();
        QString midway;
        bool running = false;
        bool buttonEnabled = true;
        int requestsBefore = 0;
        serveNewerVersion(
            {.body = archive_, .ending = Route::Ending::Pause, .after = 1000, .onPause = [&] {
                 midway = dialog->statusText();
                 running = dialog->updateCheckRunning();
                 buttonEnabled = dialog->findChild<QPushButton*>("getnewversion")->isEnabled();
                 // Taken before the second click. The archive's GET is the last request of a
                 // check, so the count at the end may not be higher; a second check would add its
                 // own requests.
                 requestsBefore = server_.requests.size();
                 dialog->Getnewversionclick();  // a second check does nothing
             }});
        testing::ModalDriver driver;
        driver.queueFileName(saves_ + "neu.zip");

        dialog->Getnewversionclick();

        QCOMPARE(midway, "Heruntergeladen 1000 von " + QString::number(archive_.size()) + " Bytes");
        QVERIFY(running);
        QVERIFY(!buttonEnabled);
        QCOMPARE(server_.requests.size(), requestsBefore);
        // The button is disabled during the check only and must come back once it has ended.
        QVERIFY(dialog->findChild<QPushButton*>("getnewversion")->isEnabled());
        QCOMPARE(readFile(saves_ + "neu.zip"), archive_);
    }

    // The version file is good in each row, so the question is always reached and the fault meets
    // the archive alone.
    void faultsOfTheArchiveDownload_data() {
        QTest::addColumn<Route>("archive");
        QTest::newRow("404") << Route{.status = 404, .body = archive_};
        QTest::newRow("500") << Route{.status = 500, .body = archive_};
        QTest::newRow("301") << Route{
            .status = 301, .body = archive_, .extraHeaders = "Location: /download/x.zip\r\n"};
        QTest::newRow("HEAD rejected") << Route{.body = archive_, .rejectHead = true};
        QTest::newRow("closed midway")
            << Route{.body = archive_, .ending = Route::Ending::Close, .after = 5000};
        QTest::newRow("stalls") << Route{
            .body = archive_, .ending = Route::Ending::Stall, .after = 5000};
        // 1000 bytes are announced but 307217 are sent; the surplus makes the download a fault
        // rather than being cut off or accepted.
        QTest::newRow("larger than announced") << Route{.body = archive_, .headLength = 1000};
        // The announced length is enough for the refusal, though the body is small. The factor is
        // a qint64 because 3 * 1024 * 1024 * 1024 = 3221225472 does not fit into an int.
        QTest::newRow("announced over 2 GiB")
            << Route{.body = archive_, .headLength = qint64(3) * 1024 * 1024 * 1024};
    }
    void faultsOfTheArchiveDownload() {
        QFETCH(Route, archive);
        serveNewerVersion(archive);
        // An older archive under the very name chosen for saving: a failed download must neither
        // replace, empty nor delete it.
        QFile existing(saves_ + "orlenta-bildverbesserer.zip");
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write("old archive");
        existing.close();
        const auto dialog = makeDialog();
        testing::ModalDriver driver;
        driver.queueFileName(saves_ + "orlenta-bildverbesserer.zip");

        dialog->Getnewversionclick();

        QCOMPARE(driver.messages, QStringList({question(newer_), kConnectError}));
        QCOMPARE(savedFiles(), QStringList{"orlenta-bildverbesserer.zip"});
        QCOMPARE(readFile(saves_ + "orlenta-bildverbesserer.zip"), QByteArray("old archive"));
        QVERIFY(recorder_.opened.isEmpty());
        // The part that had arrived before the fault must not stay behind in the temporary folder
        // either.
        QCOMPARE(leftDownloads(), QStringList());
    }

    // Checked when the server offers "<archive>.sha256", as sha256sum writes it.
    void checksumFile_data() {
        QTest::addColumn<Route>("checksum");
        QTest::addColumn<QString>("outcome");  // the message after the question, or "saved"
        const QByteArray hex = sha256Hex(archive_);
        QByteArray other = hex;
        // Exchanges one digit for a different one. The result still has 64 valid digits, so the
        // row tests the comparison and not the format.
        other[10] = other[10] == '0' ? '1' : '0';
        // 404 means that the server offers no checksum, and the archive is saved without one.
        // Another error status, as in the "server fault" row, ends the update.
        QTest::newRow("none offered (404)") << Route{.status = 404} << "saved";
        QTest::newRow("as sha256sum writes it")
            << Route{.body = hex + "  orlenta-bildverbesserer.zip\n"} << "saved";
        QTest::newRow("upper case, nothing after it") << Route{.body = hex.toUpper()} << "saved";
        QTest::newRow("another archive's")
            << Route{.body = other + "  x.zip\n"} << kChecksumMismatch;
        QTest::newRow("63 digits") << Route{.body = hex.left(63) + "  x.zip\n"} << kConnectError;
        // The first 64 digits are the right ones, so a reader that stopped after 64 would wrongly
        // accept the file.
        QTest::newRow("65 digits, some other hash") << Route{.body = hex + "0"} << kConnectError;
        QTest::newRow("blank before the digits") << Route{.body = " " + hex} << kConnectError;
        QTest::newRow("empty") << Route{.body = ""} << kConnectError;
        QTest::newRow("server fault") << Route{.status = 500, .body = hex} << kConnectError;
        // 30 digits arrive before the connection closes. This counts as a connection fault, not as
        // a mismatch.
        QTest::newRow("cut off") << Route{.body = hex, .ending = Route::Ending::Close, .after = 30}
                                 << kConnectError;
    }
    void checksumFile() {
        QFETCH(Route, checksum);
        QFETCH(QString, outcome);
        serveNewerVersion({.body = archive_});
        server_.setRoute(kChecksumPath, checksum);
        const auto dialog = makeDialog();
        testing::ModalDriver driver;
        driver.queueFileName(saves_ + "neu.zip");

        dialog->Getnewversionclick();

        // "saved" is a mark of the table, not a message; other outcomes are the literal second
        // message.
        if (outcome == "saved") {
            QCOMPARE(driver.messages, QStringList({question(newer_), installHint(newer_)}));
            QCOMPARE(readFile(saves_ + "neu.zip"), archive_);
        } else {
            QCOMPARE(driver.messages, QStringList({question(newer_), outcome}));
            QVERIFY(savedFiles().isEmpty());
            QVERIFY(recorder_.opened.isEmpty());
        }
        // Holds for both outcomes: a saved archive leaves no copy in the temporary folder, and a
        // refused one is deleted.
        QCOMPARE(leftDownloads(), QStringList());
    }

    // Each byte within the stall limit: without a time limit they never end.
    void drippingFilesEndAtTheirTimeLimits_data() {
        // Names the one file that drips; the others are served normally. A dripping version file
        // ends the check before the question, hence its single message.
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("version file") << kVersionPath << QStringList{kConnectError};
        QTest::newRow("archive") << kArchivePath << QStringList({question(newer_), kConnectError});
        QTest::newRow("checksum file")
            << kChecksumPath << QStringList({question(newer_), kConnectError});
    }
    void drippingFilesEndAtTheirTimeLimits() {
        QFETCH(QByteArray, path);
        QFETCH(QStringList, messages);
        serveNewerVersion({.body = archive_});
        const QByteArray body = path == kVersionPath ? written(newer_).toLatin1() : archive_;
        // Replaces one of the routes just set, or adds the checksum's. With 20 ms between bytes
        // the 300 ms stall timeout never strikes, and at that pace the 307217 bytes of the archive
        // would take about 6144 seconds.
        server_.setRoute(path, {.body = body,
                                .contentLength = false,
                                .ending = Route::Ending::Drip,
                                .dripInterval = 20ms});
        const auto dialog = makeDialog();
        // A copy of the usual settings with both limits cut to one second. It replaces what
        // makeDialog() has set and must be in place before the click.
        UpdateServer limited = testServer();
        limited.versionTimeLimit = 1s;
        limited.archiveTimeLimit = 1s;
        dialog->setUpdateServer(limited);
        testing::ModalDriver driver;
        driver.queueFileName(saves_ + "neu.zip");
        QElapsedTimer elapsed;
        elapsed.start();

        dialog->Getnewversionclick();

        QCOMPARE(driver.messages, messages);
        // Far above the one-second limits, to leave room for slow machines, and far below the time
        // the dripping archive would need.
        QVERIFY(elapsed.elapsed() < 60'000);
        QVERIFY(savedFiles().isEmpty());
        QCOMPARE(leftDownloads(), QStringList());
    }

    // Also from the main window's menu, with the info dialog hidden as here.
    void theProgressWindowCancelsTheDownload_data() {
        QTest::addColumn<bool>("announced");
        QTest::addColumn<bool>("byClosing");
        QTest::newRow("no length, the button") << false << false;
        QTest::newRow("announced length, the button") << true << false;
        QTest::newRow("no length, closing the window") << false << true;
    }
    void theProgressWindowCancelsTheDownload() {
        QFETCH(bool, announced);
        QFETCH(bool, byClosing);
        // 1073741824 bytes, below the 2 GiB from which an announced length is refused, so the
        // download does start.
        const qint64 length = qint64{1} << 30;
        // The body never ends by itself, so nothing but the cancelling can finish this check.
        serveNewerVersion({.body = archive_,
                           .contentLength = false,
                           .headLength = announced ? std::optional<qint64>(length) : std::nullopt,
                           .ending = Route::Ending::Endless});
        const auto dialog = makeDialog();
        testing::ModalDriver driver;
        QString label;
        QString button;
        QString title;
        QTimer poll;
        // Fires inside Getnewversionclick(), whose event loop keeps running. It waits until the
        // second word of the label, the bytes loaded, has reached 1048576, and a filled label
        // keeps it from cancelling twice.
        connect(&poll, &QTimer::timeout, this, [&] {
            QProgressDialog* progress = shownProgress();
            if (progress == nullptr || !label.isEmpty()) return;
            const QStringList words = progress->labelText().split(' ');
            if (words.size() < 2 || words[1].toLongLong() < (1 << 20)) return;
            // The texts are read before cancelling, since the window may be gone afterwards.
            label = progress->labelText();
            title = progress->windowTitle();
            button = progress->findChild<QPushButton*>()->text();
            if (byClosing) {
                progress->close();
            } else {
                progress->findChild<QPushButton*>()->click();
            }
        });
        poll.start(10);

        dialog->Getnewversionclick();

        const QString total = announced ? QString::number(length) : "-1";
        // If the window never appeared, label is still empty and does not match, so this check
        // also proves that it was shown.
        QVERIFY2(QRegularExpression("^Heruntergeladen [0-9]+ von " + total + " Bytes$")
                     .match(label)
                     .hasMatch(),
                 qPrintable(label));
        QCOMPARE(button, "Abbrechen");
        QCOMPARE(title, "Neue Version");
        // Cancelling is no fault: no connection message follows the question.
        QCOMPARE(driver.messages, QStringList{question(newer_)});
        QVERIFY(shownProgress() == nullptr);
        QVERIFY(savedFiles().isEmpty());
        QCOMPARE(leftDownloads(), QStringList());
        QVERIFY(!dialog->updateCheckRunning());
    }

    // Takes the settings of the build and changes just the folder, to the plain HTTP address of
    // the test server. A build that allows plain HTTP would not refuse it, so the test is skipped
    // there.
    void plainHttpIsRefusedUnlessTheBuildAllowsIt() {
        if (UpdateServer::fromBuild().plainHttp) QSKIP("built with ORLENTA_ALLOW_HTTP_UPDATES=ON");
        serveNewerVersion({.body = archive_});
        UpdateServer server = UpdateServer::fromBuild();
        QVERIFY(server.downloadFolder.startsWith("https://"));
        server.downloadFolder = server_.folder();
        const auto dialog = makeDialog();
        dialog->setUpdateServer(server);
        testing::ModalDriver driver;
        dialog->Getnewversionclick();
        QCOMPARE(driver.messages, QStringList{kConnectError});
        // The refusal comes before any contact with the server.
        QVERIFY(server_.requests.isEmpty());
    }

    void noDownloadWhenTheAnswerIsNo() {
        serveNewerVersion({.body = archive_});
        const auto dialog = makeDialog();
        testing::ModalDriver driver;
        driver.queueButton(QMessageBox::No);
        dialog->Getnewversionclick();
        QCOMPARE(driver.messages, QStringList{question(newer_)});
        // HEAD and GET of the version file; the answer comes before the first request for the
        // archive.
        QCOMPARE(server_.requests.size(), 2);
    }

    void cancelledSaveWritesNothing() {
        serveNewerVersion({.body = archive_});
        const auto dialog = makeDialog();
        testing::ModalDriver driver;
        // An empty name is what a cancelled file dialog returns. It ends the check without an
        // error message.
        driver.queueFileName({});  // cancels
        dialog->Getnewversionclick();
        QCOMPARE(driver.messages, QStringList{question(newer_)});
        QVERIFY(savedFiles().isEmpty());
        QVERIFY(recorder_.opened.isEmpty());
    }

    void unwritableTargetIsAConnectionError() {
        serveNewerVersion({.body = archive_});
        const auto dialog = makeDialog();
        testing::ModalDriver driver;
        // The folder "fehlt" is never created, so writing fails although the server did nothing
        // wrong; the user still gets the connection message.
        driver.queueFileName(saves_ + "fehlt/neu.zip");
        dialog->Getnewversionclick();
        QCOMPARE(driver.messages, QStringList({question(newer_), kConnectError}));
        QVERIFY(recorder_.opened.isEmpty());
    }

    void archiveWithoutHandlerStillGetsTheHint() {
        QDesktopServices::unsetUrlHandler("file");  // offscreen opens no documents
        serveNewerVersion({.body = archive_});
        const auto dialog = makeDialog();
        testing::ModalDriver driver;
        driver.queueFileName(saves_ + "neu.zip");
        dialog->Getnewversionclick();
        // Restored before the comparisons: a failing QCOMPARE returns at once, and the tests after
        // this one would then run without the recorder.
        QDesktopServices::setUrlHandler("file", &recorder_, "open");
        QCOMPARE(driver.messages,
                 QStringList({question(newer_), kUnzipFailed, installHint(newer_)}));
        // The archive stays saved when it cannot be opened, which is why the installation hint
        // still follows.
        QCOMPARE(readFile(saves_ + "neu.zip"), archive_);
    }

    // The locale chooses both the language and the decimal sign. The dialog is built by hand
    // because makeDialog() fixes the German one.
    void englishMessagesWithEnglishNumbers() {
        serveNewerVersion({.body = archive_});
        TInfoDialog dialog(nullptr, QLocale("en_US"));
        dialog.setUpdateServer(testServer());
        testing::ModalDriver driver;
        driver.queueButton(QMessageBox::No);
        dialog.Getnewversionclick();
        QCOMPARE(driver.messages,
                 QStringList{"Version " + fixedTwo(installed(), QLocale("en_US")) +
                             ", on the Server you find " + fixedTwo(newer_, QLocale("en_US")) +
                             ".\ndo you want to upgrade?"});
    }
};

// FileRecorder and UpdateCheckTest are declared in this source with Q_OBJECT, so their moc code is
// included below, after both classes.
QTEST_MAIN(UpdateCheckTest)
#include "UpdateCheckTest.moc"

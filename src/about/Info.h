#pragma once

#include <QDialog>
#include <QLocale>
#include <QString>
#include <chrono>
#include <cstdint>
#include <optional>

#include "about/HttpClient.h"
#include "about/InfoTexts.h"

class QIODevice;
class QLabel;
class QPushButton;
class QStatusBar;
class QTemporaryFile;

namespace orlenta {

class DownloadProgress;

// Where the update check finds the version file and the archive, and how
// long it waits for them.
struct UpdateServer {
    QString downloadFolder;  // ends in '/'
    // A transfer that receives nothing for this long is given up.
    std::chrono::milliseconds stallTimeout{std::chrono::seconds(30)};
    // The version file, its HEAD and GET together, however the server drips.
    std::chrono::milliseconds versionTimeLimit{std::chrono::seconds(60)};
    // The archive: its HEAD, its checksum file and its body together.
    std::chrono::milliseconds archiveTimeLimit{std::chrono::minutes(30)};
    // An http:// download folder is refused unless this is set; https:// always works.
    bool plainHttp = false;

    // The download folder of the maker's web site, as the build sets it, and
    // whether the build allows it to be http://.
    static UpdateServer fromBuild();
};

// The info dialog: the program's version, the program file's date, the author
// line and the web site, with buttons for the update check, the web site and
// a mail to the author. Created once at start-up, shown without being modal,
// only hidden when closed. Its texts, and those of the update check, are
// German for a German user language and English for every other.
class TInfoDialog : public QDialog {
    Q_OBJECT
  public:
    // userLocale: the user's language, number and date formats.
    explicit TInfoDialog(QWidget* parent = nullptr, const QLocale& userLocale = QLocale::system());

    // The update check: compares the server's version with the installed one
    // and, if the user wants, downloads the archive, saves it where the user
    // chooses and opens it with the desktop's archive handler. Runs the
    // requests in a local event loop, so the windows stay usable; a call while
    // a check runs does nothing.
    void Getnewversionclick();
    bool updateCheckRunning() const { return checking_; }
    // Ends a running check at once and quietly: its transfer stops, nothing
    // more is asked, shown or saved. For the main window when it closes,
    // since the check would otherwise go on behind a window nobody sees.
    void abandonUpdateCheck();

    // Tests point the update check at a server of their own.
    void setUpdateServer(UpdateServer server) { server_ = std::move(server); }

    const InfoTexts& texts() const { return texts_; }
    const QString& zipname() const { return Zipname; }
    QString statusText() const;

    // Shown again where it was hidden: left to Qt, a window manager such as
    // openbox puts it back lower by its title bar the first time.
    void setVisible(bool visible) override;

  signals:
    void updateCheckRunningChanged(bool running);

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    class RunningCheck;

    void createControls();
    void FormCreate();
    void fitButtons();
    void fitWindow();
    void FormShow();
    void Okbutclick();
    void Homepagebutclick();
    void Emailbutclick();
    void httpWork(qint64 count);

    std::optional<double> readServerVersion();
    void downloadAndSave(double installed, double server);
    enum class Downloaded : std::uint8_t { Complete, Cancelled, NotAsListed };
    // The archive into the file, with its progress window; Cancelled when the
    // user ended it there, NotAsListed when it does not match the server's
    // checksum file. Throws TransferFailed.
    Downloaded download(QIODevice& archive);
    // The archive's SHA-256 from "<archive>.sha256", none when the server has
    // no such file. Throws TransferFailed.
    std::optional<QByteArray> readArchiveChecksum(Transfer& transfer);
    std::optional<QString> askTargetName();
    void inform(const QString& text);
    QWidget* messageParent();

    QLabel* copyrightlabel = nullptr;
    QLabel* homepagelabel = nullptr;
    QPushButton* okbut = nullptr;
    QLabel* datumlabel = nullptr;
    QLabel* versionlabel = nullptr;
    QPushButton* getnewversion = nullptr;
    HttpClient http;
    QStatusBar* StatusBar = nullptr;
    QLabel* statusText_ = nullptr;
    QPushButton* homepagebut = nullptr;
    QPushButton* emailbut = nullptr;

    // The length announced for the transfer in progress; -1 when none was.
    qint64 Filelen = 0;
    QString Version;
    QString Zipname;
    QString Homepage;
    QString Mailadresse;

    QLocale locale_;
    InfoTexts texts_ = InfoTexts::german();
    UpdateServer server_ = UpdateServer::fromBuild();
    bool checking_ = false;
    // The archive download's window, while it runs.
    DownloadProgress* progress_ = nullptr;
    // The running step's transfer, while one runs.
    Transfer* transfer_ = nullptr;
    bool abandoned_ = false;
    // Where the window was when last hidden.
    std::optional<QPoint> place_;
};

}  // namespace orlenta

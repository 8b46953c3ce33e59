#include "about/Info.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QStatusBar>
#include <QUrl>
#include <utility>

#include "about/ArchiveNames.h"
#include "about/BuildSettings.h"
#include "about/FileDate.h"
#include "dialogs/DesktopOpen.h"
#include "dialogs/DialogLayout.h"
#include "dialogs/DialogLook.h"
#include "env/Environment.h"
#include "env/FileVersion.h"
#include "env/UserLanguage.h"

namespace orlenta {

namespace {

const QString kVersionPrefix = QStringLiteral("Version : ");
const QString kHomepagePrefix = QStringLiteral("Homepage: ");
const QString kInfoOkCaption = QStringLiteral("&OK");

const QString kVersionHint = QStringLiteral("Geben Sie diese Informationen bei Kontaktaufnahme an");
const QString kDateHint = QStringLiteral("Speicherdatum dieser Version");
const QString kAuthorHint = QStringLiteral("Der Programmierer dieses Programmes");
const QString kHomepageHint = QStringLiteral("Die Homepage mit interessanten Themen");
const QString kNewVersionHint =
    QStringLiteral("Holt eine neue Version dieses Programmes über das Internet");
const QString kHomepageButtonHint = QStringLiteral("Springt zur Homepage des Autors");
const QString kMailHint = QStringLiteral("Schreibt E-Mail an den Autor");

QString userAgent() {
    // A program without version information announces the numbers of a default FileVersion.
    const env::FileVersion version =
        env::VersionResource::ofThisProgram().fixedInfo.value_or(env::FileVersion{});
    return QStringLiteral("Orlenta-Bildverbesserer/%1.%2.%3.%4")
        .arg(version.major)
        .arg(version.minor)
        .arg(version.release)
        .arg(version.build);
}

// The site's address as the dialog shows and opens it: without its final '/'.
QString homepageOf(QString webSite) {
    while (webSite.endsWith(u'/'))
        webSite.chop(1);
    return webSite;
}

constexpr QSize kClientSize(489, 194);
// Adds to the content's margin of 6, so the labels start 38 pixels from the window's edge.
constexpr int kLabelIndent = 32;

QLabel* makeHintedLabel(QWidget* parent, const char* objectName, const QString& caption,
                        const QString& hint) {
    QLabel* label = makeLabel(parent, objectName, caption);
    label->setFont(dialogFont(QStringLiteral("Tahoma"), 15));
    label->setToolTip(hint);
    return label;
}

}  // namespace

UpdateServer UpdateServer::fromBuild() {
    return {.downloadFolder = QString::fromUtf8(build::kDownloadFolder),
            .plainHttp = build::kPlainHttpUpdates};
}

TInfoDialog::TInfoDialog(QWidget* parent, const QLocale& userLocale)
    : QDialog(parent), http(userAgent()), locale_(userLocale) {
    setObjectName(QStringLiteral("InfoDialog"));
    setWindowTitle(QStringLiteral("InfoDialog"));
    setFont(dialogFont(QStringLiteral("MS Sans Serif"), 13));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // The order counts: FormCreate relabels buttons that createControls has made, and fitButtons
    // must see the captions FormCreate leaves.
    createControls();
    FormCreate();
    fitButtons();
}

void TInfoDialog::createControls() {
    versionlabel = makeHintedLabel(this, "versionlabel", QStringLiteral("version"), kVersionHint);
    datumlabel = makeHintedLabel(this, "datumlabel", QStringLiteral("Datum"), kDateHint);
    copyrightlabel =
        makeHintedLabel(this, "copyrightlabel", QString::fromUtf8(build::kAuthorLine), kAuthorHint);
    homepagelabel =
        makeHintedLabel(this, "homepagelabel", QStringLiteral("Homepage"), kHomepageHint);

    okbut = makeButton(this, "okbut", kInfoOkCaption, QStyle::SP_DialogOkButton);
    okbut->setFont(dialogFont(QStringLiteral("Tahoma"), 15));
    okbut->setDefault(true);
    getnewversion =
        makeButton(this, "getnewversion", texts_.getnewversionCaption, QStyle::SP_ArrowDown);
    getnewversion->setToolTip(kNewVersionHint);
    homepagebut =
        makeButton(this, "homepagebut", texts_.homepagebutCaption, QStyle::SP_DirHomeIcon);
    homepagebut->setToolTip(kHomepageButtonHint);
    emailbut = makeButton(this, "emailbut", texts_.emailbutCaption, QStyle::SP_FileIcon);
    emailbut->setToolTip(kMailHint);

    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    // The window's size is fixed, so a grip would have nothing to drag.
    StatusBar->setSizeGripEnabled(false);
    statusText_ = new QLabel(StatusBar);
    statusText_->setObjectName(QStringLiteral("statusText"));
    StatusBar->addWidget(statusText_, 1);

    // The four lines set in from the buttons' row below them; the status
    // line along the bottom edge.
    auto* lines = new QVBoxLayout;
    lines->setContentsMargins(kLabelIndent, 8, 0, 0);
    lines->setSpacing(6);
    for (QLabel* label : {versionlabel, datumlabel, copyrightlabel, homepagelabel})
        lines->addWidget(label);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    for (QPushButton* button : {okbut, getnewversion, homepagebut, emailbut})
        buttons->addWidget(button);
    buttons->addStretch();

    auto* content = new QVBoxLayout;
    content->setContentsMargins(6, 6, 6, 6);
    content->setSpacing(14);
    content->addLayout(lines);
    content->addLayout(buttons);
    content->addStretch();

    auto* form = new QVBoxLayout(this);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(0);
    form->addLayout(content, 1);
    form->addWidget(StatusBar);

    connect(okbut, &QPushButton::clicked, this, [this] { Okbutclick(); });
    connect(getnewversion, &QPushButton::clicked, this, [this] { Getnewversionclick(); });
    connect(homepagebut, &QPushButton::clicked, this, [this] { Homepagebutclick(); });
    connect(emailbut, &QPushButton::clicked, this, [this] { Emailbutclick(); });
    // The handler may capture this because http is a member and does not outlive the dialog.
    http.setProgressHandler([this](qint64 count) { httpWork(count); });
}

void TInfoDialog::FormCreate() {
    // Follows the program file's present name: a program renamed to /opt/Foo.EXE gives foo.zip.
    Zipname = zipNameOf(env::environment().executablePath());
    Homepage = homepageOf(QString::fromUtf8(build::kWebSite));
    Mailadresse = QString::fromUtf8(build::kMailAddress);
    // Only the words fall back to English. A French user still gets the date in French form, since
    // locale_ stays as it is.
    if (env::UserLanguage(locale_) != env::German) {
        texts_ = InfoTexts::english();
        getnewversion->setText(texts_.getnewversionCaption);
        homepagebut->setText(texts_.homepagebutCaption);
        emailbut->setText(texts_.emailbutCaption);
    }
}

void TInfoDialog::fitButtons() {
    // After FormCreate: the English captions are longer.
    const std::pair<QPushButton*, QSize> designed[] = {{okbut, {75, 32}},
                                                       {getnewversion, {121, 31}},
                                                       {homepagebut, {110, 31}},
                                                       {emailbut, {120, 31}}};
    for (const auto& [button, size] : designed)
        keepDesignedSize(*button, size);
    fitWindow();
}

// Needed again whenever label texts change, as in FormShow; activating the layout first makes the
// size hint count the new texts.
void TInfoDialog::fitWindow() {
    // Fixed, as designed, but never smaller than the captions of the moment need.
    layout()->activate();
    // Width and height each take the larger value: a size hint of 520 by 180 gives a window of 520
    // by 194.
    setFixedSize(sizeHint().expandedTo(kClientSize));
}

void TInfoDialog::setVisible(bool visible) {
    // The frame's corner is noted because move also places a window by its frame; the inner corner
    // would shift it by the title bar at each reopening. Hiding a window that is already hidden
    // leaves place_ alone.
    if (!visible && isVisible()) place_ = frameGeometry().topLeft();
    // Until the first hide place_ is empty, and the position is left to Qt and the window system.
    if (visible && !isVisible() && place_) move(*place_);
    QDialog::setVisible(visible);
}

void TInfoDialog::showEvent(QShowEvent* event) {
    // The window system's own shows (after minimising) are no new opening.
    if (!event->spontaneous()) FormShow();
    QDialog::showEvent(event);
}

// Reads the file date anew at each opening, so a program file replaced in the meantime shows its
// new date.
void TInfoDialog::FormShow() {
    setWindowTitle(texts_.TextInfoAbout + QCoreApplication::applicationName());
    // Without version information Version keeps what it held, which is empty at first, so the
    // label shows the bare prefix.
    if (const auto version = env::FileVersionText()) Version = *version;
    versionlabel->setText(kVersionPrefix + Version);
    homepagelabel->setText(kHomepagePrefix + Homepage);
    const QDateTime written = lastWriteTime(env::environment().executablePath());
    datumlabel->setText(texts_.TextFrom +
                        (written.isValid() ? fileDateText(written, locale_) : QString()));
    fitWindow();
}

void TInfoDialog::Okbutclick() {
    // Closing hides the dialog through setVisible, which notes its place for the next opening.
    close();
}

void TInfoDialog::Homepagebutclick() {
    openInDesktop(this, QUrl(Homepage));
}

void TInfoDialog::Emailbutclick() {
    openInDesktop(this, QUrl(QStringLiteral("mailto:") + Mailadresse));
}

QString TInfoDialog::statusText() const {
    return statusText_->text();
}

}  // namespace orlenta

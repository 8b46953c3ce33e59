#include "about/Info.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QStatusBar>
#include <QUrl>
#include <algorithm>

#include "about/ArchiveNames.h"
#include "about/BuildSettings.h"
#include "about/FileDate.h"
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

QLabel* makeLabel(QWidget* parent, const char* objectName, const QString& caption,
                  const QString& hint, int left, int top) {
    auto* label = new QLabel(caption, parent);
    label->setObjectName(QString::fromLatin1(objectName));
    label->setFont(dialogFont(QStringLiteral("Tahoma"), 15));
    label->setToolTip(hint);
    label->move(left, top);
    label->adjustSize();
    return label;
}

void place(QPushButton* button, const QString& hint, const QRect& where) {
    button->setToolTip(hint);
    button->setGeometry(where);
}

}  // namespace

UpdateServer UpdateServer::fromBuild() {
    return {.downloadFolder = QString::fromUtf8(build::kDownloadFolder)};
}

TInfoDialog::TInfoDialog(QWidget* parent, const QLocale& userLocale)
    : QDialog(parent), http(userAgent()), locale_(userLocale) {
    setObjectName(QStringLiteral("InfoDialog"));
    setWindowTitle(QStringLiteral("InfoDialog"));
    setFont(dialogFont(QStringLiteral("MS Sans Serif"), 13));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    createControls();
    FormCreate();
    fitButtons();
}

void TInfoDialog::createControls() {
    versionlabel = makeLabel(this, "versionlabel", QStringLiteral("version"), kVersionHint, 38, 14);
    datumlabel = makeLabel(this, "datumlabel", QStringLiteral("Datum"), kDateHint, 38, 37);
    copyrightlabel = makeLabel(this, "copyrightlabel", QString::fromUtf8(build::kAuthorLine),
                               kAuthorHint, 38, 62);
    homepagelabel =
        makeLabel(this, "homepagelabel", QStringLiteral("Homepage"), kHomepageHint, 38, 90);

    okbut = makeButton(this, "okbut", kInfoOkCaption, QStyle::SP_DialogOkButton);
    okbut->setFont(dialogFont(QStringLiteral("Tahoma"), 15));
    okbut->setGeometry(6, 124, 75, 32);
    okbut->setDefault(true);
    getnewversion =
        makeButton(this, "getnewversion", texts_.getnewversionCaption, QStyle::SP_ArrowDown);
    place(getnewversion, kNewVersionHint, {96, 124, 121, 31});
    homepagebut =
        makeButton(this, "homepagebut", texts_.homepagebutCaption, QStyle::SP_DirHomeIcon);
    place(homepagebut, kHomepageButtonHint, {228, 124, 110, 31});
    emailbut = makeButton(this, "emailbut", texts_.emailbutCaption, QStyle::SP_FileIcon);
    place(emailbut, kMailHint, {354, 124, 120, 31});

    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setSizeGripEnabled(false);
    statusText_ = new QLabel(StatusBar);
    statusText_->setObjectName(QStringLiteral("statusText"));
    StatusBar->addWidget(statusText_, 1);

    connect(okbut, &QPushButton::clicked, this, [this] { Okbutclick(); });
    connect(getnewversion, &QPushButton::clicked, this, [this] { Getnewversionclick(); });
    connect(homepagebut, &QPushButton::clicked, this, [this] { Homepagebutclick(); });
    connect(emailbut, &QPushButton::clicked, this, [this] { Emailbutclick(); });
    http.setProgressHandler([this](qint64 count) { httpWork(count); });
}

void TInfoDialog::FormCreate() {
    Zipname = zipNameOf(env::environment().executablePath());
    Homepage = homepageOf(QString::fromUtf8(build::kWebSite));
    Mailadresse = QString::fromUtf8(build::kMailAddress);
    if (env::UserLanguage(locale_) != env::German) {
        texts_ = InfoTexts::english();
        getnewversion->setText(texts_.getnewversionCaption);
        homepagebut->setText(texts_.homepagebutCaption);
        emailbut->setText(texts_.emailbutCaption);
    }
}

void TInfoDialog::fitButtons() {
    // Fonts here run wider than the ones the places were made for, and the
    // English captions are longer: a button grows to its caption and moves
    // the ones right of it along; the window grows with them.
    int growth = 0;
    for (QPushButton* button : {okbut, getnewversion, homepagebut, emailbut}) {
        const QRect design = button->geometry();
        const int width = std::max(design.width(), button->sizeHint().width());
        button->setGeometry(design.x() + growth, design.y(), width, design.height());
        growth += width - design.width();
    }
    setFixedSize(489 + growth, 194);
    StatusBar->setGeometry(0, height() - 19, width(), 19);
}

void TInfoDialog::setVisible(bool visible) {
    if (!visible && isVisible()) place_ = frameGeometry().topLeft();
    if (visible && !isVisible() && place_) move(*place_);
    QDialog::setVisible(visible);
}

void TInfoDialog::showEvent(QShowEvent* event) {
    // The window system's own shows (after minimising) are no new opening.
    if (!event->spontaneous()) FormShow();
    QDialog::showEvent(event);
}

void TInfoDialog::FormShow() {
    setWindowTitle(texts_.TextInfoAbout + QCoreApplication::applicationName());
    if (const auto version = env::FileVersionText()) Version = *version;
    versionlabel->setText(kVersionPrefix + Version);
    homepagelabel->setText(kHomepagePrefix + Homepage);
    const QDateTime written = lastWriteTime(env::environment().executablePath());
    datumlabel->setText(texts_.TextFrom +
                        (written.isValid() ? fileDateText(written, locale_) : QString()));
    for (QLabel* label : {versionlabel, homepagelabel, datumlabel})
        label->adjustSize();
}

void TInfoDialog::Okbutclick() {
    close();
}

void TInfoDialog::Homepagebutclick() {
    QDesktopServices::openUrl(QUrl(Homepage));
}

void TInfoDialog::Emailbutclick() {
    QDesktopServices::openUrl(QUrl(QStringLiteral("mailto:") + Mailadresse));
}

QString TInfoDialog::statusText() const {
    return statusText_->text();
}

}  // namespace orlenta

#include "dialogs/Maskeneinstellungen.h"

#include <QFileDialog>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <exception>
#include <filesystem>

#include "codecs/Readers.h"
#include "dialogs/BusyCursor.h"
#include "dialogs/DialogLook.h"
#include "dialogs/EnhancedEdit.h"
#include "dialogs/MessageBoxes.h"
#include "dialogs/PictureFilters.h"
#include "dialogs/PictureView.h"
#include "image/Mask.h"

namespace orlenta {

namespace {

const QString kSizesDiffer =
    QStringLiteral("Maskenbild und Originalbild haben unterschiedliche Abmessungen");
const QString kErrorTitle = QStringLiteral("Orlenta Ruzaruvazovizadud");
constexpr int kStartComparison = 32;
constexpr int kClientWidth = 665;
constexpr int kClientHeight = 487;
constexpr int kSettingsHeight = 79;

void addLabel(QWidget* parent, const char* objectName, const QString& caption, int left, int top) {
    auto* label = new QLabel(caption, parent);
    label->setObjectName(QString::fromLatin1(objectName));
    label->move(left, top);
    label->adjustSize();
}

QPushButton* addPlainButton(QWidget* parent, const char* objectName, const QString& caption,
                            const QRect& place) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(objectName));
    button->setGeometry(place);
    return button;
}

// A focus move to another control of the dialog; the dialog itself being
// shown, hidden or left for another window is none.
bool leavesForAnotherControl(const QEvent& event) {
    const auto reason = static_cast<const QFocusEvent&>(event).reason();
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}

}  // namespace

TMaskendaten::TMaskendaten(QWidget* parent)
    : QDialog(parent), errorReport_([this](const QString& text) {
          QMessageBox::critical(this, kErrorTitle, text);
      }) {
    setObjectName(QStringLiteral("Maskendaten"));
    setWindowTitle(QStringLiteral("Maskendaten"));
    setFont(dialogFont(QStringLiteral("MS Sans Serif"), 10));
    resize(kClientWidth, kClientHeight);
    createControls();
    createFileDialog();
}

void TMaskendaten::createControls() {
    GroupBox1 = new QGroupBox(QStringLiteral("Einstellungen"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(0, 0, kClientWidth, kSettingsHeight);

    addLabel(GroupBox1, "Label1", QStringLiteral("Vergleichsdatei:"), 2, 20);
    dateiname_ = new QLineEdit(GroupBox1);
    dateiname_->setObjectName(QStringLiteral("dateiname"));
    dateiname_->setGeometry(86, 13, 175, 21);
    dateiname_->installEventFilter(this);

    // Like a speed button it takes no focus, so a click leaves `dateiname`
    // alone and the reference is not loaded twice.
    openbut = new QToolButton(GroupBox1);
    openbut->setObjectName(QStringLiteral("openbut"));
    openbut->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    openbut->setFocusPolicy(Qt::NoFocus);
    openbut->setGeometry(266, 15, 18, 18);

    addLabel(GroupBox1, "Label2", QStringLiteral("Vergleich:"), 33, 46);
    vergleich_ = new TEnhancedEdit(GroupBox1);
    vergleich_->setObjectName(QStringLiteral("vergleich"));
    vergleich_->setGeometry(86, 40, 50, 21);
    vergleich_->setValueInt(kStartComparison);

    okbbut = makeButton(GroupBox1, "okbbut", kOkCaption, QStyle::SP_DialogOkButton);
    okbbut->setGeometry(301, 9, 78, 32);
    okbbut->setDefault(true);
    cancelbut = makeButton(GroupBox1, "cancelbut", kCancelCaption, QStyle::SP_DialogCancelButton);
    cancelbut->setGeometry(396, 9, 78, 32);
    helpbut = addPlainButton(GroupBox1, "helpbut", QStringLiteral("&Vorschau"), {487, 9, 78, 32});
    plusbut = addPlainButton(GroupBox1, "plusbut", QStringLiteral("1 Pixel"), {580, 9, 78, 32});

    Image1 = new PictureView(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(0, kSettingsHeight, kClientWidth, kClientHeight - kSettingsHeight);

    connect(openbut, &QToolButton::clicked, this,
            [this] { runReporting(&TMaskendaten::Openbutclick); });
    connect(okbbut, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelbut, &QPushButton::clicked, this, &QDialog::reject);
    connect(helpbut, &QPushButton::clicked, this,
            [this] { runReporting(&TMaskendaten::Helpbutclick); });
    connect(plusbut, &QPushButton::clicked, this,
            [this] { runReporting(&TMaskendaten::Plusbutclick); });
}

void TMaskendaten::createFileDialog() {
    OpenDialog1 = new QFileDialog(this, QStringLiteral("Öffnen"));
    OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
    OpenDialog1->setOption(QFileDialog::DontUseNativeDialog);
    OpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);
    OpenDialog1->setFileMode(QFileDialog::ExistingFile);
    OpenDialog1->setNameFilters(pictureFileFilters());
}

bool TMaskendaten::eventFilter(QObject* watched, QEvent* event) {
    if (watched == dateiname_ && event->type() == QEvent::FocusOut &&
        leavesForAnotherControl(*event)) {
        runReporting(&TMaskendaten::Dateinameexit);
    }
    return QDialog::eventFilter(watched, event);
}

void TMaskendaten::runReporting(void (TMaskendaten::*handler)()) {
    try {
        (this->*handler)();
    } catch (const std::exception& e) {
        errorReport_(QString::fromUtf8(e.what()));
    }
}

void TMaskendaten::setErrorReport(ErrorReport report) {
    errorReport_ = std::move(report);
}

void TMaskendaten::Openbutclick() {
    if (OpenDialog1->exec() != QDialog::Accepted) return;
    const QString name = OpenDialog1->selectedFiles().value(0);
    if (name.isEmpty()) return;
    dateiname_->setText(name);
    Dateinameexit();
}

void TMaskendaten::Dateinameexit() {
    Picture picture;
    try {
        picture = readPicture(std::filesystem::path(dateiname_->text().toStdU16String()));
    } catch (const std::exception&) {
        return;  // what was loaded before stays
    }
    takeReference(std::move(picture));
}

void TMaskendaten::setReference(const QString& name, Picture picture) {
    dateiname_->setText(name);
    takeReference(std::move(picture));
}

void TMaskendaten::takeReference(Picture picture) {
    Bitmap reference = picture.bitmap.toBgr24();
    Image1->setPicture(std::move(picture), ViewOnChange::Reset);
    Orig = std::move(reference);
    if (Orig.width() != Origwidth || Orig.height() != Origheight) {
        askConfirmation(this, kSizesDiffer, QMessageBox::Ok, QMessageBox::Ok);
    }
    Vorschau = false;
}

void TMaskendaten::Helpbutclick() {
    const BusyCursor busy;
    Bmp = buildMask(Orig, vergleich_->ValueInt());
    Image1->setPicture(Picture::fromBitmap(Bmp.picture()), ViewOnChange::Keep);
    Vorschau = true;
}

void TMaskendaten::Plusbutclick() {
    const BusyCursor busy;
    growMask(Bmp);
    Image1->setPicture(Picture::fromBitmap(Bmp.picture()), ViewOnChange::Keep);
    Vorschau = true;
}

QString TMaskendaten::dateiname() const {
    return dateiname_->text();
}
void TMaskendaten::setDateiname(const QString& name) {
    dateiname_->setText(name);
}
int TMaskendaten::vergleich() const {
    return vergleich_->ValueInt();
}
void TMaskendaten::setVergleich(int value) {
    vergleich_->setValueInt(value);
}
const Picture& TMaskendaten::shownPicture() const {
    return Image1->picture();
}

}  // namespace orlenta

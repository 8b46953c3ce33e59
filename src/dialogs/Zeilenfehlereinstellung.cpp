#include "dialogs/Zeilenfehlereinstellung.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>

#include "dialogs/DialogLook.h"
#include "dialogs/EnhancedEdit.h"
#include "env/HelpPages.h"

namespace orlenta {

namespace {

const QString kHelpPage = QStringLiteral("zeilenfehler.html");

void addLabel(QWidget* parent, const char* objectName, const QString& caption, int left, int top) {
    auto* label = new QLabel(caption, parent);
    label->setObjectName(QString::fromLatin1(objectName));
    label->move(left, top);
    label->adjustSize();
}

}  // namespace

TZeilenkorrekturform::TZeilenkorrekturform(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Zeilenkorrekturform"));
    setWindowTitle(QStringLiteral("Zeilenfehler beheben"));
    setFont(dialogFont(QStringLiteral("Tahoma"), 10));
    resize(245, 156);
    move(0, 0);
    createControls();
}

void TZeilenkorrekturform::createControls() {
    addLabel(this, "Label1", QStringLiteral("Eine Leerzeile ist eine Zeile mit:"), 6, 6);
    maxpixels_ = new TEnhancedEdit(this);
    maxpixels_->setObjectName(QStringLiteral("maxpixels"));
    maxpixels_->setGeometry(6, 29, 50, 20);
    maxpixels_->setValueInt(800);
    addLabel(this, "Label2", QStringLiteral("Pixels einer Farbe"), 70, 30);

    addLabel(this, "Label4", QStringLiteral("deren Wert nicht mehr als "), 6, 60);
    abweichung_ = new TEnhancedEdit(this);
    abweichung_->setObjectName(QStringLiteral("abweichung"));
    abweichung_->setGeometry(6, 83, 50, 20);
    abweichung_->setValueInt(10);
    addLabel(this, "Label3", QStringLiteral("von Weiss oder Schwarz abweicht"), 70, 84);

    okbut = makeButton(this, "okbut", kOkCaption, QStyle::SP_DialogOkButton);
    okbut->setGeometry(6, 120, 68, 25);
    okbut->setDefault(true);
    cancelbut = makeButton(this, "cancelbut", kCancelCaption, QStyle::SP_DialogCancelButton);
    cancelbut->setGeometry(92, 120, 68, 25);
    helpbut = makeButton(this, "helpbut", kHelpCaption, QStyle::SP_DialogHelpButton);
    helpbut->setGeometry(170, 120, 69, 25);

    setTabOrder(maxpixels_, abweichung_);
    setTabOrder(abweichung_, okbut);
    setTabOrder(okbut, helpbut);
    setTabOrder(helpbut, cancelbut);

    connect(okbut, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelbut, &QPushButton::clicked, this, &QDialog::reject);
    connect(helpbut, &QPushButton::clicked, this, [this] { Helpbutclick(); });
}

void TZeilenkorrekturform::Helpbutclick() {
    QDesktopServices::openUrl(env::helpPage(kHelpPage));
}

int TZeilenkorrekturform::maxpixels() const {
    return maxpixels_->ValueInt();
}
int TZeilenkorrekturform::abweichung() const {
    return abweichung_->ValueInt();
}
void TZeilenkorrekturform::setMaxpixels(int value) {
    maxpixels_->setValueInt(value);
}
void TZeilenkorrekturform::setAbweichung(int value) {
    abweichung_->setValueInt(value);
}

}  // namespace orlenta

#include "dialogs/Pixelfehlereinstellungen.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>

#include "dialogs/DialogLook.h"
#include "dialogs/EnhancedEdit.h"
#include "dialogs/RadioGroup.h"
#include "env/HelpPages.h"

namespace orlenta {

namespace {

const QString kHelpFile = QStringLiteral("pixelfehler.html");
constexpr int kRadiusMode = 2;

}  // namespace

Tpixelfehlerform::Tpixelfehlerform(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("pixelfehlerform"));
    setWindowTitle(QStringLiteral("Pixelfehler Einstellungen"));
    setFont(dialogFont(QStringLiteral("MS Sans Serif"), 13));
    resize(375, 178);
    createControls();
}

void Tpixelfehlerform::createControls() {
    mittelwert = new TRadioGroup(QStringLiteral("Mittelwert bilden"),
                                 {QStringLiteral("Pixel links und rechts"),
                                  QStringLiteral("Pixel links, rechts, oben,unten"),
                                  QStringLiteral("Alle Pixel im Radius n")},
                                 this);
    mittelwert->setObjectName(QStringLiteral("mittelwert"));
    mittelwert->setGeometry(6, 6, 229, 115);

    auto* label1 = new QLabel(QStringLiteral("Max. Abweichung:"), this);
    label1->setObjectName(QStringLiteral("Label1"));
    label1->move(258, 18);
    label1->adjustSize();
    abweichung_ = new TEnhancedEdit(this);
    abweichung_->setObjectName(QStringLiteral("abweichung"));
    abweichung_->setGeometry(288, 42, 73, 24);
    abweichung_->setValueInt(64);

    auto* label2 = new QLabel(QStringLiteral("Radius:"), this);
    label2->setObjectName(QStringLiteral("Label2"));
    label2->move(258, 73);
    label2->adjustSize();
    radius_ = new TEnhancedEdit(this);
    radius_->setObjectName(QStringLiteral("radius"));
    radius_->setGeometry(288, 97, 73, 24);
    radius_->setValueInt(2);

    BitBtn1 = makeButton(this, "BitBtn1", kOkCaption, QStyle::SP_DialogOkButton);
    BitBtn1->setGeometry(8, 138, 75, 32);
    BitBtn1->setDefault(true);
    BitBtn2 = makeButton(this, "BitBtn2", kCancelCaption, QStyle::SP_DialogCancelButton);
    BitBtn2->setGeometry(102, 138, 103, 32);
    BitBtn3 = makeButton(this, "BitBtn3", kHelpCaption, QStyle::SP_DialogHelpButton);
    BitBtn3->setGeometry(222, 138, 75, 32);

    connect(mittelwert, &TRadioGroup::itemClicked, this, [this] { Mittelwertclick(); });
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtn3, &QPushButton::clicked, this, [this] { Bitbtn3Click(); });
}

void Tpixelfehlerform::Mittelwertclick() {
    radius_->setEnabled(mittelwert->ItemIndex() == kRadiusMode);
}

void Tpixelfehlerform::Bitbtn3Click() {
    // This page was always a file of the program, never one of the web site.
    QDesktopServices::openUrl(env::localHelpPage(kHelpFile));
}

int Tpixelfehlerform::mittelwertIndex() const {
    return mittelwert->ItemIndex();
}
int Tpixelfehlerform::abweichung() const {
    return abweichung_->ValueInt();
}
int Tpixelfehlerform::radius() const {
    return radius_->ValueInt();
}
bool Tpixelfehlerform::radiusEnabled() const {
    return radius_->isEnabled();
}

void Tpixelfehlerform::setMittelwertIndex(int index) {
    mittelwert->setItemIndex(index);
    Mittelwertclick();
}

void Tpixelfehlerform::setAbweichung(int value) {
    abweichung_->setValueInt(value);
}
void Tpixelfehlerform::setRadius(int value) {
    radius_->setValueInt(value);
}

}  // namespace orlenta

/*
 * Builds the dialog that sets how a pixel's mean is formed, the largest deviation and the radius,
 * with a line of text below the buttons. A click on the radio group and setMittelwertIndex both
 * run Mittelwertclick, which adjusts the radius edit and the line of text and then emits
 * valuesChanged; a change of text in either number field emits it directly. The dialog works out
 * no count itself: the text arrives through setPreviewText. While no mean is chosen, an empty text
 * is replaced by a prompt, so previewText can differ from what was set.
 */
#include "dialogs/Pixelfehlereinstellungen.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "dialogs/DesktopOpen.h"
#include "dialogs/DialogLayout.h"
#include "dialogs/DialogLook.h"
#include "dialogs/DialogOpening.h"
#include "dialogs/EnhancedEdit.h"
#include "dialogs/GrayLevelEdit.h"
#include "dialogs/RadioGroup.h"
#include "env/HelpPages.h"

namespace orlenta {

namespace {

const QString kHelpFile = QStringLiteral("pixelfehler.html");
// Position of the radius item in the list that createControls passes to the radio group;
// reordering that list means changing this too.
constexpr int kRadiusMode = 2;
constexpr int kValueIndent = 30;
const QString kCountSuffix = QStringLiteral(" Pixel würden korrigiert");
// OK does nothing while no mean is chosen: the count line says why.
const QString kChooseAveraging = QStringLiteral("Bitte eine Mittelwertbildung wählen");
// As wide as any count a picture can give (at most 2^28 pixels: nine digits).
constexpr int kLargestCount = 999999999;

}  // namespace

Tpixelfehlerform::Tpixelfehlerform(QWidget* parent) : CommandDialog(parent) {
    setObjectName(QStringLiteral("pixelfehlerform"));
    setWindowTitle(QStringLiteral("Pixelfehler Einstellungen"));
    setFont(dialogFont(QStringLiteral("MS Sans Serif"), 13));
    createControls();
    // Must follow createControls, since it reads the radio group and writes the label. With no
    // mean chosen yet, the empty text becomes the prompt.
    setPreviewText(QString());
    startAtDesignedSize(*this, {375, 204});
    // The focus item is passed as a function, so it is looked up when called and not fixed now,
    // while nothing is chosen.
    openFresh(
        *this, [this] { return mittelwert->focusItem(); }, *BitBtn1);
}

void Tpixelfehlerform::createControls() {
    mittelwert = new TRadioGroup(QStringLiteral("Mittelwert bilden"),
                                 {QStringLiteral("Pixel links und rechts"),
                                  QStringLiteral("Pixel links, rechts, oben,unten"),
                                  QStringLiteral("Alle Pixel im Radius n")},
                                 this);
    mittelwert->setObjectName(QStringLiteral("mittelwert"));
    keepDesignedSize(*mittelwert, {229, 115});

    auto* label1 = makeLabel(this, "Label1", QStringLiteral("Max. Abweichung:"));
    abweichung_ = new GrayLevelEdit(this);
    abweichung_->setObjectName(QStringLiteral("abweichung"));
    keepDesignedWidth(*abweichung_, {73, 24});
    // The start values are set before the connections at the end, so they emit no valuesChanged.
    abweichung_->setValueInt(64);

    auto* label2 = makeLabel(this, "Label2", QStringLiteral("Radius:"));
    radius_ = new TEnhancedEdit(this);
    radius_->setObjectName(QStringLiteral("radius"));
    keepDesignedWidth(*radius_, {73, 24});
    radius_->setValueInt(2);

    BitBtn1 = makeButton(this, "BitBtn1", kOkCaption, QStyle::SP_DialogOkButton);
    keepDesignedSize(*BitBtn1, {75, 32});
    BitBtn1->setDefault(true);
    BitBtn2 = makeButton(this, "BitBtn2", kCancelCaption, QStyle::SP_DialogCancelButton);
    keepDesignedSize(*BitBtn2, {103, 32});
    BitBtn3 = makeButton(this, "BitBtn3", kHelpCaption, QStyle::SP_DialogHelpButton);
    keepDesignedSize(*BitBtn3, {75, 32});

    vorschau_ = new QLabel(this);
    vorschau_->setObjectName(QStringLiteral("vorschau"));
    reserveRoomFor(*vorschau_, {countText(kLargestCount), kChooseAveraging});

    // Right of the radio group, each value under its caption, set in a little.
    auto* values = new QVBoxLayout;
    values->setContentsMargins(0, 12, 0, 0);
    values->addWidget(label1);
    values->addLayout(indented(*abweichung_, kValueIndent));
    values->addSpacing(4);
    values->addWidget(label2);
    values->addLayout(indented(*radius_, kValueIndent));
    values->addStretch();

    auto* settings = new QHBoxLayout;
    settings->setSpacing(20);
    settings->addWidget(mittelwert);
    settings->addLayout(values);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(18);
    for (QPushButton* button : {BitBtn1, BitBtn2, BitBtn3})
        buttons->addWidget(button);
    buttons->addStretch();

    auto* form = new QVBoxLayout(this);
    form->setContentsMargins(6, 6, 8, 6);
    form->addLayout(settings);
    form->addSpacing(10);
    form->addLayout(buttons);
    form->addWidget(vorschau_);
    form->addStretch();

    connect(mittelwert, &TRadioGroup::itemClicked, this, [this] { Mittelwertclick(); });
    // The cast gives both pointers one type, which the braced list needs. textChanged also fires
    // when a program sets a different text, so setAbweichung and setRadius need no emit of their
    // own.
    for (TEnhancedEdit* edit : {static_cast<TEnhancedEdit*>(abweichung_), radius_})
        connect(edit, &QLineEdit::textChanged, this, &Tpixelfehlerform::valuesChanged);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtn3, &QPushButton::clicked, this, [this] { Bitbtn3Click(); });
}

void Tpixelfehlerform::Mittelwertclick() {
    radius_->setEnabled(mittelwert->ItemIndex() == kRadiusMode);
    // A chosen mean clears the prompt, but a count stays until a new text is set: going from item
    // 0 to 1 leaves it, going from -1 to 0 blanks the line.
    if (mittelwertIndex() < 0 || previewText() == kChooseAveraging) setPreviewText(QString());
    // Last, so that a slot reads the new state and a text it sets is not overwritten here.
    emit valuesChanged();
}

void Tpixelfehlerform::Bitbtn3Click() {
    // This page was always a file of the program, never one of the web site.
    openInDesktop(this, env::localHelpPage(kHelpFile));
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

// Setting the item by program emits no itemClicked, hence the direct call. valuesChanged follows
// even when the index is the same as before.
void Tpixelfehlerform::setMittelwertIndex(int index) {
    mittelwert->setItemIndex(index);
    Mittelwertclick();
}

// The value counts in the current white level's scale, so a caller changing both sets the white
// level first.
void Tpixelfehlerform::setAbweichung(int value) {
    abweichung_->setHeld({value, whiteLevel()});
}
int Tpixelfehlerform::whiteLevel() const {
    return abweichung_->whiteLevel();
}
void Tpixelfehlerform::setWhiteLevel(int whiteLevel) {
    abweichung_->setWhiteLevel(whiteLevel);
}
void Tpixelfehlerform::setRadius(int value) {
    radius_->setValueInt(value);
}

QString Tpixelfehlerform::countText(int count) {
    return QString::number(count) + kCountSuffix;
}

void Tpixelfehlerform::setPreviewText(const QString& text) {
    // Only an empty text gives way to the prompt; any other is shown even while no mean is chosen.
    vorschau_->setText(text.isEmpty() && mittelwertIndex() < 0 ? kChooseAveraging : text);
}
QString Tpixelfehlerform::previewText() const {
    return vorschau_->text();
}

}  // namespace orlenta

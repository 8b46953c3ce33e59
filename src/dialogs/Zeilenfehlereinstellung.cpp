/*
 * Builds a modal-style form of two number edits, three buttons and a preview line, and gives
 * callers access to the numbers. The edits themselves hold the values: getters read them and
 * setters write them, with no second copy in the dialog. A change of either edit's text goes out
 * as valuesChanged, and the text for the preview line comes back in through setPreviewText. The
 * dialog computes no preview of its own.
 */
#include "dialogs/Zeilenfehlereinstellung.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "dialogs/DesktopOpen.h"
#include "dialogs/DialogLayout.h"
#include "dialogs/DialogLook.h"
#include "dialogs/DialogOpening.h"
#include "dialogs/GrayLevelEdit.h"
#include "env/HelpPages.h"

namespace orlenta {

namespace {

const QString kHelpPage = QStringLiteral("zeilenfehler.html");
const QString kCountSuffix = QStringLiteral(" Zeilen würden korrigiert");
// As wide as any count a picture can give (at most 2^28 pixels: nine digits).
constexpr int kLargestCount = 999999999;

// A template because the two edits differ in type and the caller needs the exact one back. The
// start value is set before createControls connects textChanged, so it raises no valuesChanged.
template <typename Edit>
Edit* makeEdit(QWidget* parent, const char* objectName, int value) {
    auto* edit = new Edit(parent);
    edit->setObjectName(QString::fromLatin1(objectName));
    keepDesignedWidth(*edit, {50, 20});
    edit->setValueInt(value);
    return edit;
}

}  // namespace

TZeilenkorrekturform::TZeilenkorrekturform(QWidget* parent) : CommandDialog(parent) {
    setObjectName(QStringLiteral("Zeilenkorrekturform"));
    setWindowTitle(QStringLiteral("Zeilenfehler beheben"));
    setFont(dialogFont(QStringLiteral("Tahoma"), 10));
    // The controls must exist before openFresh, which is given *okbut. The lambda reads maxpixels_
    // only when it is called.
    createControls();
    startAtDesignedSize(*this, {245, 180});
    openFresh(
        *this, [this] { return maxpixels_; }, *okbut);
}

void TZeilenkorrekturform::createControls() {
    auto* label1 = makeLabel(this, "Label1", QStringLiteral("Eine Leerzeile ist eine Zeile mit:"));
    maxpixels_ = makeEdit<TEnhancedEdit>(this, "maxpixels", 800);
    auto* label2 = makeLabel(this, "Label2", QStringLiteral("Pixels einer Farbe"));
    auto* label4 = makeLabel(this, "Label4", QStringLiteral("deren Wert nicht mehr als "));
    abweichung_ = makeEdit<GrayLevelEdit>(this, "abweichung", 10);
    auto* label3 = makeLabel(this, "Label3", QStringLiteral("von Weiss oder Schwarz abweicht"));

    okbut = makeButton(this, "okbut", kOkCaption, QStyle::SP_DialogOkButton);
    keepDesignedSize(*okbut, {68, 25});
    okbut->setDefault(true);
    cancelbut = makeButton(this, "cancelbut", kCancelCaption, QStyle::SP_DialogCancelButton);
    keepDesignedSize(*cancelbut, {68, 25});
    helpbut = makeButton(this, "helpbut", kHelpCaption, QStyle::SP_DialogHelpButton);
    keepDesignedSize(*helpbut, {69, 25});

    // Each call places the second widget right after the first, so the chain must be built from
    // front to back. Tab goes from OK to help and then to cancel, unlike the order on screen.
    setTabOrder(maxpixels_, abweichung_);
    setTabOrder(abweichung_, okbut);
    setTabOrder(okbut, helpbut);
    setTabOrder(helpbut, cancelbut);

    vorschau_ = new QLabel(this);
    vorschau_->setObjectName(QStringLiteral("vorschau"));
    reserveRoomFor(*vorschau_, countText(kLargestCount));

    // Each edit with the rest of its sentence beside it, under the sentence's start.
    auto* sentences = new QGridLayout;
    sentences->setHorizontalSpacing(14);
    sentences->setVerticalSpacing(10);
    sentences->addWidget(label1, 0, 0, 1, 2);
    sentences->addWidget(maxpixels_, 1, 0);
    sentences->addWidget(label2, 1, 1);
    sentences->addWidget(label4, 2, 0, 1, 2);
    sentences->addWidget(abweichung_, 3, 0);
    sentences->addWidget(label3, 3, 1);
    // Column 2 holds nothing and takes all spare width, so the edits and the words beside them
    // stay together on the left.
    sentences->setColumnStretch(2, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    for (QPushButton* button : {okbut, cancelbut, helpbut})
        buttons->addWidget(button);
    buttons->addStretch();

    // This layout is installed on the dialog. The two inner layouts were made without a parent and
    // get their owner through addLayout; the stretch at the end keeps spare height below the
    // preview line.
    auto* form = new QVBoxLayout(this);
    form->setContentsMargins(6, 6, 6, 6);
    form->addLayout(sentences);
    form->addSpacing(10);
    form->addLayout(buttons);
    form->addWidget(vorschau_);
    form->addStretch();

    // The cast gives the list a single element type, which the loop needs. textChanged, unlike
    // textEdited, also fires when the program sets the text, so the setters are reported too.
    for (TEnhancedEdit* edit : {maxpixels_, static_cast<TEnhancedEdit*>(abweichung_)})
        connect(edit, &QLineEdit::textChanged, this, &TZeilenkorrekturform::valuesChanged);
    connect(okbut, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelbut, &QPushButton::clicked, this, &QDialog::reject);
    connect(helpbut, &QPushButton::clicked, this, [this] { Helpbutclick(); });
}

void TZeilenkorrekturform::Helpbutclick() {
    openInDesktop(this, env::helpPage(kHelpPage));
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
    // The value is handed over together with the white level in force at this moment. To give a
    // value in another scale, call setWhiteLevel first.
    abweichung_->setHeld({value, whiteLevel()});
}
int TZeilenkorrekturform::whiteLevel() const {
    return abweichung_->whiteLevel();
}
void TZeilenkorrekturform::setWhiteLevel(int whiteLevel) {
    abweichung_->setWhiteLevel(whiteLevel);
}

QString TZeilenkorrekturform::countText(int count) {
    // 12 gives "12 Zeilen würden korrigiert". A count of 0 gives a text as well, so an empty line
    // has to be asked for with an empty setPreviewText.
    return QString::number(count) + kCountSuffix;
}

void TZeilenkorrekturform::setPreviewText(const QString& text) {
    vorschau_->setText(text);
}
QString TZeilenkorrekturform::previewText() const {
    return vorschau_->text();
}

}  // namespace orlenta

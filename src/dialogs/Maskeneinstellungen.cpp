/*
 * Runs the mask dialog: a reference picture comes from a file or from memory, and with the
 * comparison value it yields a mask that is shown and can be grown. Both sources meet in
 * takeReference, both ways of building in takeMask; a new reference clears Vorschau, a new mask
 * sets it. The buttons that do work and the file name field reach their handlers through
 * runReporting, which turns exceptions into messages. Origwidth and Origheight must be set before
 * a reference is taken, the white level before a mask is built. OK only closes the dialog;
 * vorschau() tells the caller whether a mask is still due.
 */
#include "dialogs/Maskeneinstellungen.h"

#include <QAction>
#include <QBoxLayout>
#include <QFileDialog>
#include <QFileInfo>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QShowEvent>
#include <QToolButton>
#include <exception>
#include <filesystem>

#include "codecs/Readers.h"
#include "commands/GrayLevel.h"
#include "dialogs/BusyCursor.h"
#include "dialogs/DialogLayout.h"
#include "dialogs/DialogLook.h"
#include "dialogs/DialogOpening.h"
#include "dialogs/FileDialogCompletion.h"
#include "dialogs/GrayLevelEdit.h"
#include "dialogs/MessageBoxes.h"
#include "dialogs/PictureFilters.h"
#include "dialogs/PictureView.h"
#include "image/GrayFrames.h"
#include "image/Mask.h"

namespace orlenta {

namespace {

const QString kSizesDiffer =
    QStringLiteral("Maskenbild und Originalbild haben unterschiedliche Abmessungen");
const QString kErrorTitle = QStringLiteral("Orlenta Ruzaruvazovizadud");
// What `dateiname` shows for a reference that no file holds.
const QString kCurrentWorkingImage = QStringLiteral("(aktuelles Arbeitsbild)");
const QString kEarlierWorkingImage = QStringLiteral("(früheres Arbeitsbild)");
constexpr int kStartComparison = 32;
constexpr QSize kButtonSize(78, 32);

QPushButton* makePlainButton(QWidget* parent, const char* objectName, const QString& caption) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(objectName));
    return button;
}

// A focus move to another control of the dialog; the dialog itself being
// shown, hidden or left for another window is none.
bool leavesForAnotherControl(const QEvent& event) {
    // The cast is valid for focus events only; eventFilter checks the type before it calls this.
    // The two reasons left out keep a message box or a context menu that takes the focus from
    // loading the reference.
    const auto reason = static_cast<const QFocusEvent&>(event).reason();
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}

}  // namespace

TMaskendaten::TMaskendaten(QWidget* parent)
    : QDialog(parent), errorReport_([this](const QString& text) {
          showMessage(this, QMessageBox::Critical, kErrorTitle, text);
      }) {
    setObjectName(QStringLiteral("Maskendaten"));
    setWindowTitle(QStringLiteral("Maskendaten"));
    setFont(dialogFont(QStringLiteral("MS Sans Serif"), 10));
    createControls();
    createFileDialog();
    startAtDesignedSize(*this, {665, 487});
    openFresh(
        *this, [this] { return dateiname_; }, *okbbut);
}

void TMaskendaten::createControls() {
    GroupBox1 = new QGroupBox(QStringLiteral("Einstellungen"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));

    auto* label1 = makeLabel(GroupBox1, "Label1", QStringLiteral("Vergleichsdatei:"));
    dateiname_ = new QLineEdit(GroupBox1);
    dateiname_->setObjectName(QStringLiteral("dateiname"));
    dateiname_->setMinimumWidth(175);
    // The filter sees the field lose the focus, which is what loads a typed name.
    dateiname_->installEventFilter(this);

    // Like a speed button it takes no focus, so a click leaves `dateiname`
    // alone and the reference is not loaded twice.
    openbut = new QToolButton(GroupBox1);
    openbut->setObjectName(QStringLiteral("openbut"));
    openbut->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    openbut->setFocusPolicy(Qt::NoFocus);

    auto* label2 = makeLabel(GroupBox1, "Label2", QStringLiteral("Vergleich:"));
    vergleich_ = new GrayLevelEdit(GroupBox1);
    vergleich_->setObjectName(QStringLiteral("vergleich"));
    keepDesignedWidth(*vergleich_, {50, 21});
    vergleich_->setValueInt(kStartComparison);

    okbbut = makeButton(GroupBox1, "okbbut", kOkCaption, QStyle::SP_DialogOkButton);
    okbbut->setDefault(true);
    cancelbut = makeButton(GroupBox1, "cancelbut", kCancelCaption, QStyle::SP_DialogCancelButton);
    helpbut = makePlainButton(GroupBox1, "helpbut", QStringLiteral("&Vorschau"));
    plusbut = makePlainButton(GroupBox1, "plusbut", QStringLiteral("1 Pixel"));

    Image1 = new PictureView(this);
    Image1->setObjectName(QStringLiteral("Image1"));

    // The file name and the comparison value under each other, their captions
    // right-aligned before them; the buttons in a row to their right.
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    for (QPushButton* button : {okbbut, cancelbut, helpbut, plusbut}) {
        keepDesignedSize(*button, kButtonSize);
        buttons->addWidget(button);
    }
    auto* settings = new QGridLayout(GroupBox1);
    settings->setContentsMargins(2, 6, 5, 6);
    settings->setHorizontalSpacing(4);
    settings->addWidget(label1, 0, 0, Qt::AlignRight);
    settings->addWidget(dateiname_, 0, 1);
    settings->addWidget(openbut, 0, 2);
    settings->addWidget(label2, 1, 0, Qt::AlignRight);
    settings->addWidget(vergleich_, 1, 1, Qt::AlignLeft);
    // Column 3 holds no widget; it is the gap between the open button and the row of buttons.
    settings->setColumnMinimumWidth(3, 6);
    settings->addLayout(buttons, 0, 4, Qt::AlignTop);
    auto* view = new QHBoxLayout;
    // Connects its actions to Image1 and puts its buttons into GroupBox1, so both must exist by
    // now.
    createViewCommands(*view);
    settings->addLayout(view, 1, 4, Qt::AlignLeft);
    keepDesignedSize(*GroupBox1, {0, 79});

    auto* form = new QVBoxLayout(this);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(0);
    form->addWidget(GroupBox1);
    // The stretch gives the picture the height that the settings above it do not take.
    form->addWidget(Image1, 1);

    // Handlers that can throw are run through runReporting, as an exception must not leave a slot
    // and pass through Qt's event loop. OK and Abbrechen only end the dialog and need no such
    // care.
    connect(openbut, &QToolButton::clicked, this,
            [this] { runReporting(&TMaskendaten::Openbutclick); });
    connect(okbbut, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelbut, &QPushButton::clicked, this, &QDialog::reject);
    connect(helpbut, &QPushButton::clicked, this,
            [this] { runReporting(&TMaskendaten::Helpbutclick); });
    connect(plusbut, &QPushButton::clicked, this,
            [this] { runReporting(&TMaskendaten::Plusbutclick); });
}

// The main window's zoom for the reference and the mask: a frame of 8192
// pixels is seen whole only zoomed out.
void TMaskendaten::createViewCommands(QBoxLayout& row) {
    // One row for each command. The caption, with its keys, serves as the action's text and so as
    // the button's tooltip; `shown` is the short text on the button. An empty key sequence means
    // no shortcut.
    const struct {
        const char* objectName;
        QString caption;
        QString shown;  // on the button
        QKeySequence shortcut;
        void (PictureView::*command)();
    } commands[] = {
        {"Verkleinern", QStringLiteral("Verkleinern (Strg+Minus)"), QStringLiteral("−"),
         QKeySequence(Qt::CTRL | Qt::Key_Minus), &PictureView::zoomOut},
        {"Vergroessern", QStringLiteral("Vergrößern (Strg+Plus)"), QStringLiteral("+"),
         QKeySequence(Qt::CTRL | Qt::Key_Plus), &PictureView::zoomIn},
        {"Originalgroesse", QStringLiteral("Originalgröße (Strg+0)"), QStringLiteral("100 %"),
         QKeySequence(Qt::CTRL | Qt::Key_0), &PictureView::showActualSize},
        {"Einpassen", QStringLiteral("An das Fenster anpassen"), QStringLiteral("Einpassen"),
         QKeySequence(), &PictureView::fitToWindow},
    };
    row.setSpacing(2);
    row.addWidget(makeLabel(GroupBox1, "Label3", QStringLiteral("Ansicht:")));
    for (const auto& [objectName, caption, shown, shortcut, command] : commands) {
        auto* action = new QAction(caption, this);
        action->setObjectName(QString::fromLatin1(objectName));
        action->setIconText(shown);
        action->setShortcut(shortcut);
        // Works whichever control of the dialog has the focus, the file name field included.
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
        connect(action, &QAction::triggered, Image1, command);
        auto* button = new QToolButton(GroupBox1);
        button->setDefaultAction(action);
        button->setFocusPolicy(Qt::NoFocus);  // leaves `dateiname` alone, as openbut does
        row.addWidget(button);
    }
}

// Made once and used again by each Openbutclick.
void TMaskendaten::createFileDialog() {
    OpenDialog1 = new QFileDialog(this, QStringLiteral("Öffnen"));
    OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
    OpenDialog1->setOption(QFileDialog::DontUseNativeDialog);
    OpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);
    OpenDialog1->setFileMode(QFileDialog::ExistingFile);
    OpenDialog1->setNameFilters(pictureFileFilters());
    closeCompletionWithDialog(*OpenDialog1);
}

bool TMaskendaten::eventFilter(QObject* watched, QEvent* event) {
    if (watched == dateiname_ && event->type() == QEvent::FocusOut &&
        leavesForAnotherControl(*event)) {
        runReporting(&TMaskendaten::Dateinameexit);
    }
    // The event goes on to the field after the load; swallowed here, the field would not learn
    // that it lost the focus.
    return QDialog::eventFilter(watched, event);
}

// Runs a handler and reports what it throws, taking the text as UTF-8. Only exceptions derived
// from std::exception are caught. A name that cannot be read does not get this far, since
// Dateinameexit catches that itself.
void TMaskendaten::runReporting(void (TMaskendaten::*handler)()) {
    try {
        (this->*handler)();
    } catch (const std::exception& e) {
        errorReport_(QString::fromUtf8(e.what()));
    }
}

// The function must not be empty: runReporting calls it without a check.
void TMaskendaten::setErrorReport(ErrorReport report) {
    errorReport_ = std::move(report);
}

void TMaskendaten::Openbutclick() {
    if (OpenDialog1->exec() != QDialog::Accepted) return;
    // value(0) gives an empty string for an empty list, where an index would be out of range.
    const QString name = OpenDialog1->selectedFiles().value(0);
    if (name.isEmpty()) return;
    dateiname_->setText(name);
    // Setting the text moves no focus, so the load has to be started here.
    Dateinameexit();
}

// Reads the file first and changes the state only once that has succeeded. A file name is read
// afresh at each call, even an unchanged one.
void TMaskendaten::Dateinameexit() {
    const QString name = dateiname_->text();
    // A reference from memory whose description still stands in the field: there is no file to
    // read, and the reference stays. Once the user types something else, the text counts as a file
    // name.
    if (referenceFile_.isEmpty() && !description_.isEmpty() && name == description_) return;
    Picture picture;
    try {
        // Going through UTF-16 keeps umlauts and other non-ASCII letters of the name whatever the
        // system's code page.
        picture = readPicture(std::filesystem::path(name.toStdU16String()));
    } catch (const std::exception&) {
        return;  // what was loaded before stays
    }
    takeReference(std::move(picture));
    // Absolute, so that the name kept in origin_ still finds the file after a change of the
    // working directory.
    referenceFile_ = QFileInfo(name).absoluteFilePath();
    // After a load just one of referenceFile_ and description_ is filled: the first for a file,
    // the second for a picture from memory. Dateinameexit and describeReference tell the two cases
    // apart by this.
    description_.clear();
}

void TMaskendaten::setReference(Picture workingImage) {
    description_ = kCurrentWorkingImage;
    // Set before takeReference, whose message about differing sizes may stand open for a while;
    // the field then already names the new reference.
    dateiname_->setText(description_);
    takeReference(std::move(workingImage));
    referenceFile_.clear();
}

void TMaskendaten::describeReference(const Bitmap& workingImage) {
    // Leaves the field alone if the reference came from a file, if none was handed over yet, or if
    // the user has typed something else.
    if (!referenceFile_.isEmpty() || description_.isEmpty() || dateiname_->text() != description_) {
        return;
    }
    // The working image keeps its pixels until a command or a load replaces them.
    description_ =
        Orig.sharesPixelsWith(workingImage) ? kCurrentWorkingImage : kEarlierWorkingImage;
    // The field and description_ change together, otherwise Dateinameexit would take the old
    // description for a file name.
    dateiname_->setText(description_);
}

void TMaskendaten::takeReference(Picture picture) {
    // A gray palette as a gray frame, everything else as it is: the working
    // image handed over stays the same pixels, a deep frame keeps its samples.
    Bitmap reference = picture.bitmap.format() == PixelFormat::Indexed8
                           ? asWorkingFrame(picture.bitmap)
                           : picture.bitmap;
    // The picture is moved away here, so the reference had to be taken from it above.
    Image1->setPicture(std::move(picture), ViewOnChange::Reset);
    // A mask still waiting to be shown would otherwise replace the new reference at the next
    // showEvent.
    maskUnshown_ = false;
    Orig = std::move(reference);
    // The mask built earlier keeps its old number in origin_: built from reference 1, it is
    // recognised as outdated once this counts 2.
    ++referenceNumber_;
    if (Orig.width() != Origwidth || Orig.height() != Origheight) {
        askConfirmation(this, kSizesDiffer, QMessageBox::Ok, QMessageBox::Ok);
    }
    Vorschau = false;
}

// Stores a finished mask with all that is needed to build it again. The comparison value is
// recorded as entered, in the working image's scale and not in the reference's. The reference gets
// an object of its own, so a later takeReference does not change what origin_ describes.
void TMaskendaten::takeMask(Mask mask, int comparison) {
    Bmp = std::move(mask);
    origin_ = MaskOrigin{.comparison = comparison,
                         .whiteLevel = whiteLevel(),
                         .presses = 0,
                         .reference = std::make_shared<const Bitmap>(Orig),
                         .file = referenceFile_,
                         .referenceNumber = referenceNumber_};
    Vorschau = true;
}

void TMaskendaten::Helpbutclick() {
    const BusyCursor busy;
    const int comparison = vergleich_->ValueInt();
    // The value is converted to the reference's scale: 32 of 255 becomes 8224 for a reference of
    // white level 65535. The mask is complete before takeMask starts, so if building throws, the
    // previous mask and its origin stay.
    takeMask(buildMask(Orig, commands::scaledGray(comparison, whiteLevel(), Orig.whiteLevel())),
             comparison);
    Image1->setPicture(Picture::fromBitmap(Bmp.picture()), ViewOnChange::Keep);
    maskUnshown_ = false;
}

// Has no error report of its own: exceptions go to the caller. Until the next showEvent Image1
// goes on showing what it showed before.
void TMaskendaten::buildUnseen() {
    const int comparison = vergleich_->ValueInt();
    takeMask(
        buildUnpaintedMask(Orig, commands::scaledGray(comparison, whiteLevel(), Orig.whiteLevel())),
        comparison);
    maskUnshown_ = true;
}

void TMaskendaten::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Makes up for the picture buildUnseen left out, once; later openings find the flag cleared.
    if (maskUnshown_) {
        Image1->setPicture(Picture::fromBitmap(Bmp.picture()), ViewOnChange::Keep);
        maskUnshown_ = false;
    }
}

void TMaskendaten::Plusbutclick() {
    const BusyCursor busy;
    // Grows the mask in place, so presses add up: a single marked pixel becomes 3 x 3, then 5 x 5.
    growMask(Bmp);
    // Counted so that the mask can be repeated from its origin: built at 32 and grown three times
    // is comparison 32, presses 3. Before the first build there is no origin to count in.
    if (origin_) ++origin_->presses;
    Image1->setPicture(Picture::fromBitmap(Bmp.picture()), ViewOnChange::Keep);
    maskUnshown_ = false;
    // Marks the grown mask as ready, so that OK does not call for a new one without the growth.
    Vorschau = true;
}

QString TMaskendaten::dateiname() const {
    return dateiname_->text();
}
// Only sets the text; call Dateinameexit to load the file.
void TMaskendaten::setDateiname(const QString& name) {
    dateiname_->setText(name);
}
int TMaskendaten::vergleich() const {
    return vergleich_->ValueInt();
}
void TMaskendaten::setVergleich(int value) {
    vergleich_->setHeld({value, whiteLevel()});
}
// The scale is kept by the edit field alone, and the dialog holds no second copy that could differ
// from it.
int TMaskendaten::whiteLevel() const {
    return vergleich_->whiteLevel();
}
void TMaskendaten::setWhiteLevel(int whiteLevel) {
    vergleich_->setWhiteLevel(whiteLevel);
}
// After buildUnseen this is not yet the mask but the picture shown before it, until the dialog
// opens again.
const Picture& TMaskendaten::shownPicture() const {
    return Image1->picture();
}

}  // namespace orlenta

/*
 * Builds the settings dialog in code and moves its values between the controls and the program INI
 * file. The constructor creates the controls first and then loads values and geometry through
 * FormCreate; closing goes through done, which stores the values with Formclose, while FormDestroy
 * stores the geometry separately. The controls are the only home of the settings: getters read
 * them and setters write them. A gray level travels as a value together with its white level, and
 * is reduced to 8 bits only for its plain INI key.
 */
#include "dialogs/Einstellungen.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <exception>
#include <utility>

#include "commands/GrayLevel.h"
#include "dialogs/DialogLayout.h"
#include "dialogs/DialogLook.h"
#include "dialogs/DialogOpening.h"
#include "dialogs/GrayLevelEdit.h"
#include "dialogs/MessageBoxes.h"
#include "env/Environment.h"
#include "env/FileLock.h"
#include "env/Formpos.h"
#include "env/IniFile.h"

namespace orlenta {

namespace {

// The section and key texts are the stored format: changing one makes the old entry unread, and
// its setting falls back to the default.
const QString kSection = QStringLiteral("Einstellungen");
const QString kGrenzwert = QStringLiteral("Grenzwert");
const QString kAnstieg = QStringLiteral("Anstieg");
const QString kDifferenz = QStringLiteral("Differenz");
const QString kGanzeZeile = QStringLiteral("Ganze Zeile");
const QString kAnstiegskriterium = QStringLiteral("Anstiegskriterium");
const QString kLinksrechts = QStringLiteral("Linksrechts");
// Beside a gray level's key: the level set in another scale, and its white level.
const QString kExactSuffix = QStringLiteral(" genau");
const QString kWhiteLevelSuffix = QStringLiteral(" Weisswert");

// Defaults are 8-bit levels, whatever scale is shown: with a white level of 4095 the 32 appears as
// 32 * 4095 / 255, rounded to 514.
constexpr int kDefaultGrenzwert = 32;
constexpr int kDefaultAnstieg = 8;
constexpr int kDefaultDifferenz = 16;

// Starts with a space because countText appends it directly to the number.
const QString kCountSuffix = QStringLiteral(" Zeilen würden aufgefüllt");
// As wide as any count a picture can give (at most 2^28 pixels: nine digits).
constexpr int kLargestCount = 999999999;
constexpr int kRowGap = 15;
// The edits start 80 pixels right of their captions, as designed.
constexpr int kCaptionColumn = 72;

constexpr int kLowestGray = 0;

const QString kErrorTitle = QStringLiteral("Orlenta Ruzaruvazovizadud");

GrayLevelEdit* makeEdit(QWidget* parent, const char* objectName) {
    auto* edit = new GrayLevelEdit(parent);
    edit->setObjectName(QString::fromLatin1(objectName));
    keepDesignedWidth(*edit, {60, 21});
    return edit;
}

// The level stored under key: its exact value where the keys beside it
// still agree with it, else the 8-bit level itself.
GrayLevelEdit::Held readGrayLevel(const env::IniFile& ini, const QString& key, int defaultValue) {
    // With 8300 of 65535 stored beside an 8-bit 32, the exact pair is returned, as 8300 * 255 /
    // 65535 rounds to 32. If the plain key has since become 40, the pair no longer agrees and 40
    // of 255 is returned.
    const int eightBit = ini.readInteger(kSection, key, defaultValue);
    // A missing key reads as 0, which the range test below turns away before the level is used as
    // a divisor in the scaling.
    const int white = ini.readInteger(kSection, key + kWhiteLevelSuffix, 0);
    if (white >= 1 && white <= kMaxWhiteLevel && white != kEightBitWhite) {
        const QString exactText = ini.readString(kSection, key + kExactSuffix, QString());
        bool ok = false;
        const int exact = exactText.toInt(&ok);
        // The ok test comes first because a failed toInt yields 0, which would otherwise agree
        // with a stored level of 0.
        if (ok && commands::scaledGray(exact, white, kEightBitWhite) == eightBit) {
            return {exact, white};
        }
    }
    return {eightBit, kEightBitWhite};
}

void writeGrayLevel(env::IniFile& ini, const QString& key, const GrayLevelEdit::Held& level) {
    ini.writeInteger(kSection, key,
                     commands::scaledGray(level.value, level.whiteLevel, kEightBitWhite));
    if (level.whiteLevel == kEightBitWhite) {
        // Leftover keys must go: an old 8300 of 65535 also scales to 32, so the next read would
        // take it in place of a plain 32.
        ini.eraseKey(kSection, key + kExactSuffix);
        ini.eraseKey(kSection, key + kWhiteLevelSuffix);
        return;
    }
    ini.writeInteger(kSection, key + kExactSuffix, level.value);
    ini.writeInteger(kSection, key + kWhiteLevelSuffix, level.whiteLevel);
}

QCheckBox* makeCheckBox(QWidget* parent, const char* objectName, const QString& caption) {
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(QString::fromLatin1(objectName));
    keepDesignedSize(*box, {156, 17});
    return box;
}

}  // namespace

TEinstellungsformular::TEinstellungsformular(QWidget* parent)
    : QDialog(parent), errorReport_([this](const QString& text) {
          showMessage(this, QMessageBox::Critical, kErrorTitle, text);
      }) {
    // Set before FormCreate, because the stored geometry is found by this name.
    setObjectName(QStringLiteral("Einstellungsformular"));
    setWindowTitle(QStringLiteral("Einstellungen"));
    setFont(dialogFont(QStringLiteral("MS Sans Serif"), 13));
    createControls();
    // The layout's least size holds before the stored geometry comes back:
    // a stored size below it grows to it.
    startAtDesignedSize(*this, {178, 267});
    FormCreate();
    // Needs BitBtn1 to exist already, since it is passed by reference; the first field is asked
    // for again at each opening.
    openFresh(
        *this, [this] { return helligkeitsgrenzwert; }, *BitBtn1);
}

TEinstellungsformular::~TEinstellungsformular() {
    // An exception leaving a destructor would end the program, so a failed save must stop here.
    if (geometrySaved_) return;
    try {
        FormDestroy();
    } catch (const std::exception&) {
        // Nothing left to show it in; the main window calls FormDestroy
        // itself while it can still report.
    }
}

// The controls are children of the dialog, which deletes them; the members are plain pointers
// without ownership.
void TEinstellungsformular::createControls() {
    auto* label1 = makeLabel(this, "Label1", QStringLiteral("Grenzwert"));
    helligkeitsgrenzwert = makeEdit(this, "helligkeitsgrenzwert");
    auto* label2 = makeLabel(this, "Label2", QStringLiteral("Anstieg"));
    helligkeitsanstieg = makeEdit(this, "helligkeitsanstieg");
    auto* label3 = makeLabel(this, "Label3", QStringLiteral("Differenz"));
    Helligkeitsdifferenz = makeEdit(this, "Helligkeitsdifferenz");
    anstiegskriterium =
        makeCheckBox(this, "anstiegskriterium", QStringLiteral("Benutze nur Grenzwert"));
    gesamte_zeile = makeCheckBox(this, "gesamte_zeile", QStringLiteral("Gesamte Zeile"));
    linksrechts = makeCheckBox(this, "linksrechts", QStringLiteral("Links und rechts"));
    BitBtn1 = makeButton(this, "BitBtn1", kOkCaption, QStyle::SP_DialogOkButton);
    keepDesignedSize(*BitBtn1, {74, 29});
    BitBtn1->setDefault(true);

    // Each call puts its second widget right behind its first, so the calls follow the order of
    // the chain. The button comes third, before Helligkeitsdifferenz and the switches.
    setTabOrder(helligkeitsgrenzwert, helligkeitsanstieg);
    setTabOrder(helligkeitsanstieg, BitBtn1);
    setTabOrder(BitBtn1, Helligkeitsdifferenz);
    setTabOrder(Helligkeitsdifferenz, anstiegskriterium);
    setTabOrder(anstiegskriterium, gesamte_zeile);
    setTabOrder(gesamte_zeile, linksrechts);

    for (GrayLevelEdit* edit : {helligkeitsgrenzwert, helligkeitsanstieg, Helligkeitsdifferenz}) {
        // The clamp runs on entering too, so an out-of-range value that was loaded or set by code
        // is corrected once the user reaches the edit. The pointer is captured by value because
        // the loop variable is gone when the signal comes.
        connect(edit, &TEnhancedEdit::entered, this,
                [this, edit] { Helligkeitsgrenzwertcheck(*edit); });
        connect(edit, &TEnhancedEdit::exited, this,
                [this, edit] { Helligkeitsgrenzwertcheck(*edit); });
    }
    // clicked comes from the user's action and not from setChecked, so code that sets a switch has
    // to call the handler itself.
    connect(anstiegskriterium, &QCheckBox::clicked, this, [this] { Anstiegskriteriumclick(); });
    connect(gesamte_zeile, &QCheckBox::clicked, this, [this] { Gesamte_Zeileclick(); });
    connect(linksrechts, &QCheckBox::clicked, this, [this] { Gesamte_Zeileclick(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { Bitbtn1Click(); });

    vorschau_ = new QLabel(this);
    vorschau_->setObjectName(QStringLiteral("vorschau"));
    reserveRoomFor(*vorschau_, countText(kLargestCount));

    // Each value beside its caption; the edits line up.
    auto* values = new QGridLayout;
    // The gap of 8 and the caption column of 72 make up the 80 pixels; a wider caption would move
    // all three edits together.
    values->setHorizontalSpacing(8);
    values->setVerticalSpacing(kRowGap);
    values->setColumnMinimumWidth(0, kCaptionColumn);
    const std::pair<QLabel*, GrayLevelEdit*> rows[] = {{label1, helligkeitsgrenzwert},
                                                       {label2, helligkeitsanstieg},
                                                       {label3, Helligkeitsdifferenz}};
    for (int row = 0; const auto& [label, edit] : rows) {
        values->addWidget(label, row, 0);
        values->addWidget(edit, row, 1);
        ++row;
    }
    // The empty third column takes the spare width, so the edits stay beside their captions.
    values->setColumnStretch(2, 1);

    auto* form = new QVBoxLayout(this);
    form->setContentsMargins(9, 9, 9, 9);
    form->setSpacing(kRowGap);
    form->addLayout(values);
    for (QCheckBox* box : {anstiegskriterium, gesamte_zeile, linksrechts})
        form->addWidget(box);
    form->addSpacing(8);
    form->addWidget(BitBtn1, 0, Qt::AlignLeft);
    form->addWidget(vorschau_);
    form->addStretch();

    // textChanged and toggled also fire for changes made by code. Each edit connected its own
    // textChanged handler in its constructor, which therefore runs first: held() is already up to
    // date when valuesChanged is emitted.
    for (GrayLevelEdit* edit : {helligkeitsgrenzwert, helligkeitsanstieg, Helligkeitsdifferenz})
        connect(edit, &QLineEdit::textChanged, this, &TEinstellungsformular::valuesChanged);
    for (QCheckBox* box : {anstiegskriterium, gesamte_zeile, linksrechts})
        connect(box, &QCheckBox::toggled, this, &TEinstellungsformular::valuesChanged);
}

void TEinstellungsformular::FormCreate() {
    {
        const env::IniFile ini(env::environment().programIniFile());
        // Taken as stored: the clamp belongs to the edits' focus changes only.
        helligkeitsgrenzwert->setHeld(readGrayLevel(ini, kGrenzwert, kDefaultGrenzwert));
        helligkeitsanstieg->setHeld(readGrayLevel(ini, kAnstieg, kDefaultAnstieg));
        Helligkeitsdifferenz->setHeld(readGrayLevel(ini, kDifferenz, kDefaultDifferenz));
        // The fallback is the state of the newly made box, so a switch without a stored value
        // stays off.
        gesamte_zeile->setChecked(ini.readBool(kSection, kGanzeZeile, gesamte_zeile->isChecked()));
        anstiegskriterium->setChecked(
            ini.readBool(kSection, kAnstiegskriterium, anstiegskriterium->isChecked()));
        linksrechts->setChecked(ini.readBool(kSection, kLinksrechts, linksrechts->isChecked()));
    }
    // setChecked above ran no click handler, so the enabled states are brought in line here. With
    // nothing stored, helligkeitsanstieg is disabled and Helligkeitsdifferenz enabled.
    Anstiegskriteriumclick();
    Gesamte_Zeileclick();
    env::RestoreFormPosition(*this);
}

void TEinstellungsformular::Formclose() {
    // Another copy may be storing its window places in the same file.
    const env::FileLock lock(env::environment().programIniFile());
    // Made after the lock and destroyed before it, so the whole change of the file happens while
    // the lock is held.
    env::IniFile ini(env::environment().programIniFile());
    // held() gives the value in the scale it was set in, not the number shown: a 32 set in 8 bits
    // and shown as 514 is stored as 32, without extra keys.
    writeGrayLevel(ini, kGrenzwert, helligkeitsgrenzwert->held());
    writeGrayLevel(ini, kAnstieg, helligkeitsanstieg->held());
    writeGrayLevel(ini, kDifferenz, Helligkeitsdifferenz->held());
    ini.writeBool(kSection, kGanzeZeile, gesamte_zeile->isChecked());
    ini.writeBool(kSection, kAnstiegskriterium, anstiegskriterium->isChecked());
    ini.writeBool(kSection, kLinksrechts, linksrechts->isChecked());
    ini.save();
}

void TEinstellungsformular::showEvent(QShowEvent* event) {
    // Never reset, so a dialog that is hidden at the end of the program still counts as shown.
    shown_ = true;
    QDialog::showEvent(event);
}

void TEinstellungsformular::FormDestroy() {
    // Set before the attempt, so the destructor does not try again after a save that failed or was
    // skipped.
    geometrySaved_ = true;
    if (!shown_) return;
    env::SaveFormPosition(*this);
}

// The report must be callable, because done invokes it without a check.
void TEinstellungsformular::setErrorReport(ErrorReport report) {
    errorReport_ = std::move(report);
}

// The report comes before QDialog::done, while the dialog is still open and can be the parent of
// the message box.
void TEinstellungsformular::done(int result) {
    try {
        Formclose();
    } catch (const std::exception& e) {
        errorReport_(QString::fromUtf8(e.what()));
    }
    QDialog::done(result);
}

// close() reaches done by way of reject, so the values are stored although the dialog's result is
// Rejected; callers cannot tell OK from Escape by it.
void TEinstellungsformular::Bitbtn1Click() {
    close();
}

// A disabled edit keeps its value: anstieg() still returns it and Formclose still stores it.
void TEinstellungsformular::Gesamte_Zeileclick() {
    helligkeitsanstieg->setEnabled(gesamte_zeile->isChecked());
}

void TEinstellungsformular::Anstiegskriteriumclick() {
    Helligkeitsdifferenz->setEnabled(!anstiegskriterium->isChecked());
}

// Writes only when the value is out of range. Setting the text would make the edit hold the value
// in the current scale, so merely tabbing through leaves the original value and scale alone.
void TEinstellungsformular::Helligkeitsgrenzwertcheck(GrayLevelEdit& sender) {
    const int value = sender.ValueInt();
    if (value < kLowestGray) {
        sender.setValueInt(kLowestGray);
    } else if (value > sender.whiteLevel()) {
        sender.setValueInt(sender.whiteLevel());
    }
}

// One edit can answer for all three, because setWhiteLevel changes them together.
int TEinstellungsformular::whiteLevel() const {
    return helligkeitsgrenzwert->whiteLevel();
}

// Changes what the getters return, but not what is stored: a 32 held in 8 bits reads as 514 at
// 4095 and is still held as 32 of 255.
void TEinstellungsformular::setWhiteLevel(int whiteLevel) {
    for (GrayLevelEdit* edit : {helligkeitsgrenzwert, helligkeitsanstieg, Helligkeitsdifferenz})
        edit->setWhiteLevel(whiteLevel);
}

// Reads the text as it stands, so during typing the result can lie above the white level, and an
// empty edit gives 0.
int TEinstellungsformular::grenzwert() const {
    return helligkeitsgrenzwert->ValueInt();
}
int TEinstellungsformular::anstieg() const {
    return helligkeitsanstieg->ValueInt();
}
int TEinstellungsformular::differenz() const {
    return Helligkeitsdifferenz->ValueInt();
}
bool TEinstellungsformular::nurGrenzwert() const {
    return anstiegskriterium->isChecked();
}
bool TEinstellungsformular::gesamteZeile() const {
    return gesamte_zeile->isChecked();
}
bool TEinstellungsformular::linksRechts() const {
    return linksrechts->isChecked();
}

QString TEinstellungsformular::countText(int count) {
    return QString::number(count) + kCountSuffix;
}

void TEinstellungsformular::setPreviewText(const QString& text) {
    vorschau_->setText(text);
}
QString TEinstellungsformular::previewText() const {
    return vorschau_->text();
}

// The value counts in the current scale. setHeld is needed because setting an unchanged text emits
// no textChanged: with 32 of 255 shown as 514, setting 514 must hold 514 of 4095.
void TEinstellungsformular::setGrenzwert(int value) {
    helligkeitsgrenzwert->setHeld({value, whiteLevel()});
}
void TEinstellungsformular::setAnstieg(int value) {
    helligkeitsanstieg->setHeld({value, whiteLevel()});
}
void TEinstellungsformular::setDifferenz(int value) {
    Helligkeitsdifferenz->setHeld({value, whiteLevel()});
}

void TEinstellungsformular::setNurGrenzwert(bool on) {
    anstiegskriterium->setChecked(on);
    Anstiegskriteriumclick();
}

void TEinstellungsformular::setGesamteZeile(bool on) {
    gesamte_zeile->setChecked(on);
    Gesamte_Zeileclick();
}

void TEinstellungsformular::setLinksRechts(bool on) {
    linksrechts->setChecked(on);
    Gesamte_Zeileclick();
}

}  // namespace orlenta

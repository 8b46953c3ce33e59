#include "dialogs/Einstellungen.h"

#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>
#include <exception>

#include "dialogs/DialogLook.h"
#include "dialogs/EnhancedEdit.h"
#include "env/Environment.h"
#include "env/Formpos.h"
#include "env/IniFile.h"

namespace orlenta {

namespace {

const QString kSection = QStringLiteral("Einstellungen");
const QString kGrenzwert = QStringLiteral("Grenzwert");
const QString kAnstieg = QStringLiteral("Anstieg");
const QString kDifferenz = QStringLiteral("Differenz");
const QString kGanzeZeile = QStringLiteral("Ganze Zeile");
const QString kAnstiegskriterium = QStringLiteral("Anstiegskriterium");
const QString kLinksrechts = QStringLiteral("Linksrechts");

constexpr int kDefaultGrenzwert = 32;
constexpr int kDefaultAnstieg = 8;
constexpr int kDefaultDifferenz = 16;

constexpr int kLowestGray = 0;
constexpr int kHighestGray = 255;

const QString kErrorTitle = QStringLiteral("Orlenta Ruzaruvazovizadud");

QLabel* makeLabel(QWidget* parent, const char* objectName, const QString& caption, int left,
                  int top) {
    auto* label = new QLabel(caption, parent);
    label->setObjectName(QString::fromLatin1(objectName));
    label->move(left, top);
    label->adjustSize();
    return label;
}

TEnhancedEdit* makeEdit(QWidget* parent, const char* objectName, const QRect& place) {
    auto* edit = new TEnhancedEdit(parent);
    edit->setObjectName(QString::fromLatin1(objectName));
    edit->setGeometry(place);
    return edit;
}

QCheckBox* makeCheckBox(QWidget* parent, const char* objectName, const QString& caption,
                        const QRect& place) {
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(QString::fromLatin1(objectName));
    // Fonts here run wider than the one the places were made for; never cut a caption.
    box->setGeometry(place.x(), place.y(), std::max(place.width(), box->sizeHint().width()),
                     place.height());
    return box;
}

}  // namespace

TEinstellungsformular::TEinstellungsformular(QWidget* parent)
    : QDialog(parent), errorReport_([this](const QString& text) {
          QMessageBox::critical(this, kErrorTitle, text);
      }) {
    setObjectName(QStringLiteral("Einstellungsformular"));
    setWindowTitle(QStringLiteral("Einstellungen"));
    setFont(dialogFont(QStringLiteral("MS Sans Serif"), 13));
    createControls();
    resize(std::max(178, childrenRect().right() + 9), 291);
    FormCreate();
}

TEinstellungsformular::~TEinstellungsformular() {
    if (geometrySaved_) return;
    try {
        FormDestroy();
    } catch (const std::exception&) {
        // Nothing left to show it in; the main window calls FormDestroy
        // itself while it can still report.
    }
}

void TEinstellungsformular::createControls() {
    makeLabel(this, "Label1", QStringLiteral("Grenzwert"), 9, 12);
    helligkeitsgrenzwert = makeEdit(this, "helligkeitsgrenzwert", {89, 9, 60, 21});
    makeLabel(this, "Label2", QStringLiteral("Anstieg"), 9, 48);
    helligkeitsanstieg = makeEdit(this, "helligkeitsanstieg", {89, 44, 60, 21});
    makeLabel(this, "Label3", QStringLiteral("Differenz"), 9, 84);
    Helligkeitsdifferenz = makeEdit(this, "Helligkeitsdifferenz", {89, 80, 60, 21});
    anstiegskriterium = makeCheckBox(this, "anstiegskriterium",
                                     QStringLiteral("Benutze nur Grenzwert"), {9, 116, 156, 17});
    gesamte_zeile =
        makeCheckBox(this, "gesamte_zeile", QStringLiteral("Gesamte Zeile"), {9, 148, 156, 17});
    linksrechts =
        makeCheckBox(this, "linksrechts", QStringLiteral("Links und rechts"), {9, 180, 156, 17});
    BitBtn1 = makeButton(this, "BitBtn1", kOkCaption, QStyle::SP_DialogOkButton);
    BitBtn1->setGeometry(10, 220, 74, 29);
    BitBtn1->setDefault(true);

    setTabOrder(helligkeitsgrenzwert, helligkeitsanstieg);
    setTabOrder(helligkeitsanstieg, BitBtn1);
    setTabOrder(BitBtn1, Helligkeitsdifferenz);
    setTabOrder(Helligkeitsdifferenz, anstiegskriterium);
    setTabOrder(anstiegskriterium, gesamte_zeile);
    setTabOrder(gesamte_zeile, linksrechts);

    for (TEnhancedEdit* edit : {helligkeitsgrenzwert, helligkeitsanstieg, Helligkeitsdifferenz}) {
        connect(edit, &TEnhancedEdit::entered, this,
                [this, edit] { Helligkeitsgrenzwertcheck(*edit); });
        connect(edit, &TEnhancedEdit::exited, this,
                [this, edit] { Helligkeitsgrenzwertcheck(*edit); });
    }
    connect(anstiegskriterium, &QCheckBox::clicked, this, [this] { Anstiegskriteriumclick(); });
    connect(gesamte_zeile, &QCheckBox::clicked, this, [this] { Gesamte_Zeileclick(); });
    connect(linksrechts, &QCheckBox::clicked, this, [this] { Gesamte_Zeileclick(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { Bitbtn1Click(); });

    vorschau_ = new QLabel(this);
    vorschau_->setObjectName(QStringLiteral("vorschau"));
    // Room for the longest count line there can be.
    vorschau_->setGeometry(10, 258,
                           vorschau_->fontMetrics().horizontalAdvance(
                               QStringLiteral("88888 Zeilen würden aufgefüllt")),
                           20);
    for (TEnhancedEdit* edit : {helligkeitsgrenzwert, helligkeitsanstieg, Helligkeitsdifferenz})
        connect(edit, &QLineEdit::textChanged, this, &TEinstellungsformular::valuesChanged);
    for (QCheckBox* box : {anstiegskriterium, gesamte_zeile, linksrechts})
        connect(box, &QCheckBox::toggled, this, &TEinstellungsformular::valuesChanged);
}

void TEinstellungsformular::FormCreate() {
    {
        const env::IniFile ini(env::environment().programIniFile());
        // Taken as stored: the clamp belongs to the edits' focus changes only.
        helligkeitsgrenzwert->setValueInt(ini.readInteger(kSection, kGrenzwert, kDefaultGrenzwert));
        helligkeitsanstieg->setValueInt(ini.readInteger(kSection, kAnstieg, kDefaultAnstieg));
        Helligkeitsdifferenz->setValueInt(ini.readInteger(kSection, kDifferenz, kDefaultDifferenz));
        gesamte_zeile->setChecked(ini.readBool(kSection, kGanzeZeile, gesamte_zeile->isChecked()));
        anstiegskriterium->setChecked(
            ini.readBool(kSection, kAnstiegskriterium, anstiegskriterium->isChecked()));
        linksrechts->setChecked(ini.readBool(kSection, kLinksrechts, linksrechts->isChecked()));
    }
    Anstiegskriteriumclick();
    Gesamte_Zeileclick();
    env::RestoreFormPosition(*this);
}

void TEinstellungsformular::Formclose() {
    env::IniFile ini(env::environment().programIniFile());
    ini.writeInteger(kSection, kGrenzwert, helligkeitsgrenzwert->ValueInt());
    ini.writeInteger(kSection, kAnstieg, helligkeitsanstieg->ValueInt());
    ini.writeInteger(kSection, kDifferenz, Helligkeitsdifferenz->ValueInt());
    ini.writeBool(kSection, kGanzeZeile, gesamte_zeile->isChecked());
    ini.writeBool(kSection, kAnstiegskriterium, anstiegskriterium->isChecked());
    ini.writeBool(kSection, kLinksrechts, linksrechts->isChecked());
    ini.save();
}

void TEinstellungsformular::FormDestroy() {
    geometrySaved_ = true;
    env::SaveFormPosition(*this);
}

void TEinstellungsformular::setErrorReport(ErrorReport report) {
    errorReport_ = std::move(report);
}

void TEinstellungsformular::done(int result) {
    try {
        Formclose();
    } catch (const std::exception& e) {
        errorReport_(QString::fromUtf8(e.what()));
    }
    QDialog::done(result);
}

void TEinstellungsformular::Bitbtn1Click() {
    close();
}

void TEinstellungsformular::Gesamte_Zeileclick() {
    helligkeitsanstieg->setEnabled(gesamte_zeile->isChecked());
}

void TEinstellungsformular::Anstiegskriteriumclick() {
    Helligkeitsdifferenz->setEnabled(!anstiegskriterium->isChecked());
}

void TEinstellungsformular::Helligkeitsgrenzwertcheck(TEnhancedEdit& sender) {
    const int value = sender.ValueInt();
    if (value < kLowestGray) {
        sender.setValueInt(kLowestGray);
    } else if (value > kHighestGray) {
        sender.setValueInt(kHighestGray);
    }
}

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

void TEinstellungsformular::setPreviewText(const QString& text) {
    vorschau_->setText(text);
}
QString TEinstellungsformular::previewText() const {
    return vorschau_->text();
}

void TEinstellungsformular::setGrenzwert(int value) {
    helligkeitsgrenzwert->setValueInt(value);
}
void TEinstellungsformular::setAnstieg(int value) {
    helligkeitsanstieg->setValueInt(value);
}
void TEinstellungsformular::setDifferenz(int value) {
    Helligkeitsdifferenz->setValueInt(value);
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

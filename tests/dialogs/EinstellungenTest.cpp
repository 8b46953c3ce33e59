// The threshold settings dialog: what it reads, what it stores on every way
// of closing, its enabling rules and the clamp of the three edits.

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "TestEnvironment.h"
#include "dialogs/Einstellungen.h"
#include "dialogs/EnhancedEdit.h"
#include "env/Environment.h"
#include "env/IniFile.h"

using namespace orlenta;

namespace {

// Checks the settings dialog against the INI file it reads and writes. A test writes a section, or
// leaves the file out, and then builds the dialog, which reads the file in its constructor. It
// works the child widgets by object name, closes the dialog and reads the file again. Settings
// gathers the six values so that the dialog's view and the file's can be compared whole. The file
// carries the values from one dialog to the next, and init removes it before each test.
const QString kSection = QStringLiteral("Einstellungen");

QString iniFile() {
    return env::environment().programIniFile();
}

// A failed check in here returns from this helper only; the test that called it runs on, already
// marked as failed.
void writeIni(const QByteArray& content) {
    QFile file(iniFile());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

// The settings as the operations read them.
struct Settings {
    // settingsOf and storedSettings fill the struct by position, so this order has to match
    // theirs: swapping two members of the same type would still compile.
    int grenzwert, anstieg, differenz;
    bool nurGrenzwert, gesamteZeile, linksRechts;
    bool operator==(const Settings&) const = default;
};

// For QCOMPARE's failure message.
char* toString(const Settings& s) {
    // QTest frees the returned text with delete[], which fits qstrdup. The flags come out as 0 or
    // 1, so the defaults read {32, 8, 16, 0, 0, 0}.
    return qstrdup(QString("{%1, %2, %3, %4, %5, %6}")
                       .arg(s.grenzwert)
                       .arg(s.anstieg)
                       .arg(s.differenz)
                       .arg(s.nurGrenzwert)
                       .arg(s.gesamteZeile)
                       .arg(s.linksRechts)
                       .toUtf8()
                       .constData());
}

Settings settingsOf(const TEinstellungsformular& dialog) {
    return {dialog.grenzwert(),    dialog.anstieg(),      dialog.differenz(),
            dialog.nurGrenzwert(), dialog.gesamteZeile(), dialog.linksRechts()};
}

// The keys do not all follow the member names: nurGrenzwert is kept under Anstiegskriterium and
// gesamteZeile under Ganze Zeile.
Settings storedSettings() {
    const env::IniFile ini(iniFile());
    // With -1 for a missing number, a key that was not written cannot pass for one of the dialog's
    // defaults. A missing flag, however, looks the same as one that is off.
    return {ini.readInteger(kSection, "Grenzwert", -1),
            ini.readInteger(kSection, "Anstieg", -1),
            ini.readInteger(kSection, "Differenz", -1),
            ini.readBool(kSection, "Anstiegskriterium", false),
            ini.readBool(kSection, "Ganze Zeile", false),
            ini.readBool(kSection, "Linksrechts", false)};
}

template <class T>
T* child(const QWidget& dialog, const char* name) {
    T* found = dialog.findChild<T*>(QString::fromLatin1(name));
    if (!found) qFatal("no child %s", name);
    return found;
}

TEnhancedEdit* edit(const QWidget& dialog, const char* name) {
    return child<TEnhancedEdit>(dialog, name);
}

// Moving the focus between children takes effect only in the active window, so the tests on focus
// and keys start here. False means that the window was not activated in time.
bool showActive(QWidget& dialog) {
    dialog.show();
    dialog.activateWindow();
    return QTest::qWaitForWindowActive(&dialog);
}

}  // namespace

// Needed for Settings to be a test column. It has to stand at global scope, outside the unnamed
// namespace.
Q_DECLARE_METATYPE(Settings)

class EinstellungenTest : public QObject {
    Q_OBJECT

  private:
    QTemporaryDir root_;

  private slots:
    void initTestCase() {
        QVERIFY(root_.isValid());
        testing::initialiseTestEnvironment(root_);
    }
    // QTest calls this before each data row too, so rows do not see each other's file. It removes
    // a file but not a folder; tests that put a folder there have to clear it themselves.
    void init() { QFile::remove(iniFile()); }

    void startsWithTheDefaultsWithoutAFile() {
        const TEinstellungsformular dialog;
        QCOMPARE(settingsOf(dialog), (Settings{32, 8, 16, false, false, false}));
        QVERIFY(!edit(dialog, "helligkeitsanstieg")->isEnabled());
        QVERIFY(edit(dialog, "Helligkeitsdifferenz")->isEnabled());
        QVERIFY(edit(dialog, "helligkeitsgrenzwert")->isEnabled());
    }

    void readsTheStoredSection_data() {
        QTest::addColumn<QByteArray>("section");
        QTest::addColumn<Settings>("read");
        QTest::addColumn<bool>("anstiegEnabled");
        QTest::addColumn<bool>("differenzEnabled");

        // Reading does not clamp: 300 and -4 stay although the range is 0 to 255. Clamping waits
        // until the focus enters or leaves an edit.
        QTest::newRow("all set, out of range numbers as stored")
            << QByteArray(
                   "Grenzwert=300\nAnstieg=-4\nDifferenz=20\nGanze Zeile=1\n"
                   "Anstiegskriterium=1\nLinksrechts=1\n")
            << Settings{300, -4, 20, true, true, true} << true << false;
        QTest::newRow("any whole number but 0 checks")
            << QByteArray("Ganze Zeile=7\nAnstiegskriterium=-1\nLinksrechts=0\n")
            << Settings{32, 8, 16, true, true, false} << true << false;
        QTest::newRow("no whole numbers give the defaults")
            << QByteArray(
                   "Grenzwert=abc\nAnstieg=\nDifferenz=1.5\nGanze Zeile=abc\n"
                   "Anstiegskriterium=ja\nLinksrechts=wahr\n")
            << Settings{32, 8, 16, false, false, false} << false << true;
        // The box is stored under Ganze Zeile, so a key named Gesamte Zeile is ignored and the
        // flag stays off.
        QTest::newRow("the caption is not the key")
            << QByteArray("Gesamte Zeile=1\n") << Settings{32, 8, 16, false, false, false} << false
            << true;
    }
    void readsTheStoredSection() {
        QFETCH(QByteArray, section);
        QFETCH(Settings, read);
        QFETCH(bool, anstiegEnabled);
        QFETCH(bool, differenzEnabled);
        writeIni("[Einstellungen]\n" + section);

        const TEinstellungsformular dialog;
        QCOMPARE(settingsOf(dialog), read);
        QCOMPARE(edit(dialog, "helligkeitsanstieg")->isEnabled(), anstiegEnabled);
        QCOMPARE(edit(dialog, "Helligkeitsdifferenz")->isEnabled(), differenzEnabled);
    }

    void valuesSurviveIntoTheNextRun() {
        const Settings chosen{200, 3, 99, true, false, true};
        {
            TEinstellungsformular dialog;
            dialog.setGrenzwert(chosen.grenzwert);
            dialog.setAnstieg(chosen.anstieg);
            dialog.setDifferenz(chosen.differenz);
            dialog.setNurGrenzwert(chosen.nurGrenzwert);
            dialog.setLinksRechts(chosen.linksRechts);
            dialog.show();
            child<QPushButton>(dialog, "BitBtn1")->click();
            QVERIFY(dialog.isHidden());
            // Even OK ends with Rejected, so a caller cannot take the result as a sign of whether
            // the settings were stored.
            QCOMPARE(dialog.result(), int(QDialog::Rejected));  // what the caller sees
        }
        QCOMPARE(storedSettings(), chosen);
        const env::IniFile ini(iniFile());
        QCOMPARE(ini.sectionKeys(kSection),
                 QStringList({"Grenzwert", "Anstieg", "Differenz", "Ganze Zeile",
                              "Anstiegskriterium", "Linksrechts"}));
        QCOMPARE(ini.readString(kSection, "Linksrechts", {}), QString("1"));

        const TEinstellungsformular next;
        QCOMPARE(settingsOf(next), chosen);
    }

    void everyWayOfClosingStores_data() {
        QTest::addColumn<QString>("way");
        QTest::newRow("OK button") << "ok";
        QTest::newRow("Enter key") << "enter";
        QTest::newRow("close box") << "close";
        QTest::newRow("Escape key") << "escape";
    }
    void everyWayOfClosingStores() {
        QFETCH(QString, way);
        TEinstellungsformular dialog;
        QVERIFY(showActive(dialog));
        dialog.setGrenzwert(77);
        child<QCheckBox>(dialog, "gesamte_zeile")->click();
        if (way == "ok") child<QPushButton>(dialog, "BitBtn1")->click();
        if (way == "enter") QTest::keyClick(&dialog, Qt::Key_Return);
        if (way == "close") QVERIFY(dialog.close());
        if (way == "escape") QTest::keyClick(&dialog, Qt::Key_Escape);
        QVERIFY(dialog.isHidden());
        QCOMPARE(storedSettings(), (Settings{77, 8, 16, false, true, false}));

        // Closing again stores again.
        QVERIFY(showActive(dialog));
        // The value differs from the first one, so a store done only on the first closing would
        // leave 77 in the file.
        dialog.setGrenzwert(78);
        QVERIFY(dialog.close());
        QCOMPARE(storedSettings().grenzwert, 78);
    }

    // click() works on a dialog that is not shown, so no window is needed here. Differenz is
    // enabled while nurGrenzwert is off. Anstieg follows gesamteZeile alone, which is why
    // linksRechts is clicked once with it off and once with it on.
    void enablingRulesFollowTheClicks() {
        const TEinstellungsformular dialog;
        auto* nurGrenzwert = child<QCheckBox>(dialog, "anstiegskriterium");
        auto* gesamteZeile = child<QCheckBox>(dialog, "gesamte_zeile");
        auto* linksRechts = child<QCheckBox>(dialog, "linksrechts");
        auto* anstieg = edit(dialog, "helligkeitsanstieg");
        auto* differenz = edit(dialog, "Helligkeitsdifferenz");

        nurGrenzwert->click();
        QVERIFY(!differenz->isEnabled());
        nurGrenzwert->click();
        QVERIFY(differenz->isEnabled());

        linksRechts->click();
        QVERIFY(!anstieg->isEnabled());
        gesamteZeile->click();
        QVERIFY(anstieg->isEnabled());
        linksRechts->click();
        QVERIFY(anstieg->isEnabled());
        gesamteZeile->click();
        QVERIFY(!anstieg->isEnabled());
        QVERIFY(edit(dialog, "helligkeitsgrenzwert")->isEnabled());
    }

    // Each row gives the edit, the white level, the text typed and the value left once the focus
    // has gone. The same 300 becomes 255 at white level 255 but stays at 4095.
    void clampsWhenTheFocusLeaves_data() {
        QTest::addColumn<QByteArray>("edit");
        QTest::addColumn<int>("white");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("kept");
        QTest::newRow("below 0") << QByteArray("helligkeitsgrenzwert") << 255 << "-5" << 0;
        QTest::newRow("above 255") << QByteArray("helligkeitsgrenzwert") << 255 << "300" << 255;
        QTest::newRow("0 stays") << QByteArray("helligkeitsgrenzwert") << 255 << "0" << 0;
        QTest::newRow("255 stays") << QByteArray("helligkeitsgrenzwert") << 255 << "255" << 255;
        QTest::newRow("Anstieg") << QByteArray("helligkeitsanstieg") << 255 << "256" << 255;
        QTest::newRow("Differenz") << QByteArray("Helligkeitsdifferenz") << 255 << "-1" << 0;
        // The range is that of the working image's white level.
        QTest::newRow("12 bits: 300 stays")
            << QByteArray("helligkeitsgrenzwert") << 4095 << "300" << 300;
        QTest::newRow("12 bits: above 4095")
            << QByteArray("Helligkeitsdifferenz") << 4095 << "5000" << 4095;
        QTest::newRow("16 bits: below 0") << QByteArray("helligkeitsanstieg") << 65535 << "-9"
                                          << 0;
    }
    void clampsWhenTheFocusLeaves() {
        QFETCH(QByteArray, edit);
        QFETCH(int, white);
        QFETCH(QString, typed);
        QFETCH(int, kept);
        TEinstellungsformular dialog;
        dialog.setWhiteLevel(white);
        // Enables helligkeitsanstieg, which is off by default; a disabled edit cannot take the
        // focus, so the rows for it depend on this.
        dialog.setGesamteZeile(true);
        QVERIFY(showActive(dialog));
        TEnhancedEdit* target = ::edit(dialog, edit.constData());
        target->setFocus(Qt::TabFocusReason);
        target->clear();
        QTest::keyClicks(target, typed);
        // The number may be out of range while it is being typed: -5 still reads -5 here and turns
        // into 0 only when the focus goes to the box below.
        QCOMPARE(target->ValueInt(), typed.toInt());
        child<QCheckBox>(dialog, "linksrechts")->setFocus(Qt::TabFocusReason);
        QCOMPARE(target->ValueInt(), kept);
    }

    // The INI file keeps the 8-bit levels under their keys, for older
    // versions of the program; a level set at another white level is kept
    // exactly beside them, as long as the 8-bit key still agrees with it.
    void levelsOfAnotherScaleAreStoredExactlyBesideTheOldKeys() {
        {
            TEinstellungsformular dialog;
            dialog.setWhiteLevel(4095);
            // 500 * 255 / 4095 is 31.1, so 31 goes under the old key and 500 beside it.
            dialog.setGrenzwert(500);  // 31 of 255
            // The default of 8 has been carried over to the new scale: 8 * 4095 / 255 is 128.47,
            // rounded to 128.
            QCOMPARE(dialog.anstieg(), 128);
            dialog.show();
            QVERIFY(dialog.close());
        }
        const env::IniFile ini(iniFile());
        // Anstieg and Differenz were not set at 4095, so they are stored as their 8-bit values
        // alone, without exact keys, even though the dialog gave 128 for Anstieg.
        QCOMPARE(ini.sectionValues(kSection),
                 (QList<std::pair<QString, QString>>{{"Grenzwert", "31"},
                                                     {"Grenzwert genau", "500"},
                                                     {"Grenzwert Weisswert", "4095"},
                                                     {"Anstieg", "8"},
                                                     {"Differenz", "16"},
                                                     {"Ganze Zeile", "0"},
                                                     {"Anstiegskriterium", "0"},
                                                     {"Linksrechts", "0"}}));
        {
            TEinstellungsformular next;
            QCOMPARE(next.grenzwert(), 31);  // no picture yet: 8 bits
            next.setWhiteLevel(4095);
            // Scaling up the 31 would give 31 * 4095 / 255, rounded to 498, so 500 shows that the
            // exact level came back.
            QCOMPARE(next.grenzwert(), 500);
            // Set at 8 bits again: the exact keys go.
            next.setWhiteLevel(255);
            next.setGrenzwert(33);
            next.show();
            QVERIFY(next.close());
        }
        QCOMPARE(env::IniFile(iniFile()).sectionKeys(kSection),
                 QStringList({"Grenzwert", "Anstieg", "Differenz", "Ganze Zeile",
                              "Anstiegskriterium", "Linksrechts"}));
    }

    void anOlderVersionsChangeWins_data() {
        QTest::addColumn<QByteArray>("section");
        QTest::addColumn<int>("at4095");
        // 500 of 4095 scales to 31, the value under the old key, so the exact level is taken.
        QTest::newRow("the exact level agrees") << QByteArray(
            "Grenzwert=31\nGrenzwert genau=500\nGrenzwert Weisswert=4095\n") << 500;
        // 500 still scales to 31 and not to 40, so the exact level is out of date and the old key
        // is scaled up instead: 40 * 4095 / 255 is 642.4, rounded to 642.
        QTest::newRow("Grenzwert changed since") << QByteArray(
            "Grenzwert=40\nGrenzwert genau=500\nGrenzwert Weisswert=4095\n") << 642;
        // Nothing says which scale the 500 belongs to, so the old key decides: 31 scales to 497.8,
        // rounded to 498. The two rows below fall back in the same way.
        QTest::newRow("no white level") << QByteArray("Grenzwert=31\nGrenzwert genau=500\n")
                                        << 498;
        QTest::newRow("a white level out of range") << QByteArray(
            "Grenzwert=31\nGrenzwert genau=500\nGrenzwert Weisswert=70000\n") << 498;
        QTest::newRow("no whole number") << QByteArray(
            "Grenzwert=31\nGrenzwert genau=viel\nGrenzwert Weisswert=4095\n") << 498;
    }
    void anOlderVersionsChangeWins() {
        QFETCH(QByteArray, section);
        QFETCH(int, at4095);
        writeIni("[Einstellungen]\n" + section);
        TEinstellungsformular dialog;
        dialog.setWhiteLevel(4095);
        QCOMPARE(dialog.grenzwert(), at4095);
    }

    void clampsWhenTheFocusEnters() {
        writeIni("[Einstellungen]\nGrenzwert=300\nDifferenz=-7\n");
        TEinstellungsformular dialog;
        QCOMPARE(dialog.grenzwert(), 300);  // read as stored
        QVERIFY(showActive(dialog));
        child<QCheckBox>(dialog, "linksrechts")->setFocus(Qt::TabFocusReason);
        edit(dialog, "helligkeitsgrenzwert")->setFocus(Qt::TabFocusReason);
        QCOMPARE(dialog.grenzwert(), 255);
        // Clamping one edit leaves the other alone: Differenz keeps its stored -7 until it is
        // entered itself, here as if by the mouse.
        QCOMPARE(dialog.differenz(), -7);
        edit(dialog, "Helligkeitsdifferenz")->setFocus(Qt::MouseFocusReason);
        QCOMPARE(dialog.differenz(), 0);
    }

    void enterWhileTypingKeepsTheValueUnclamped() {
        TEinstellungsformular dialog;
        QVERIFY(showActive(dialog));
        TEnhancedEdit* grenzwert = edit(dialog, "helligkeitsgrenzwert");
        grenzwert->setFocus(Qt::TabFocusReason);
        grenzwert->clear();
        QTest::keyClicks(grenzwert, "300");
        // Enter closes the dialog without first moving the focus out of the edit, so the clamp on
        // leaving does not run and 300 is stored as typed.
        QTest::keyClick(grenzwert, Qt::Key_Return);
        QVERIFY(dialog.isHidden());
        QCOMPARE(storedSettings().grenzwert, 300);
        QCOMPARE(dialog.grenzwert(), 300);

        // Showing the dialog again does not count as entering the edit.
        QVERIFY(showActive(dialog));
        QVERIFY(grenzwert->hasFocus());
        QCOMPARE(dialog.grenzwert(), 300);
    }

    void writeFailureIsReportedAndTheDialogClosesAnyway() {
        QVERIFY(QDir().mkpath(iniFile()));  // a folder where the file should be
        // Declared outside the block, because the callback holds a reference to it for as long as
        // the dialog lives.
        QStringList reports;
        {
            TEinstellungsformular dialog;
            dialog.setErrorReport([&reports](const QString& text) { reports.append(text); });
            dialog.show();
            child<QPushButton>(dialog, "BitBtn1")->click();
            QVERIFY(dialog.isHidden());
            // The end of the program meets the same file; that failure is dropped.
        }
        QCOMPARE(reports, QStringList("In " + iniFile() + " kann nicht geschrieben werden"));
        // init cannot remove a folder, so without this the tests that follow could not write their
        // file.
        QVERIFY(QDir(iniFile()).removeRecursively());
    }

    void formCloseThrowsTheWriteFailure() {
        QVERIFY(QDir().mkpath(iniFile()));
        TEinstellungsformular dialog;
        dialog.show();
        // Called directly, both methods let the error out to the caller; it is closing through the
        // button, as in the test above, that turns it into a report.
        QVERIFY_THROWS_EXCEPTION(std::exception, dialog.Formclose());
        QVERIFY_THROWS_EXCEPTION(std::exception, dialog.FormDestroy());
        QVERIFY(QDir(iniFile()).removeRecursively());
    }

    void geometryComesBackWithTheSettingsKept() {
        writeIni("[Einstellungen]\nGrenzwert=50\n");
        {
            TEinstellungsformular dialog;
            dialog.show();
            dialog.move(40, 30);
            // Has to be no smaller than the least size, or the restored dialog would be made
            // larger and the size check below would fail.
            dialog.resize(360, 420);
            dialog.FormDestroy();
        }
        const env::IniFile ini(iniFile());
        QCOMPARE(ini.readInteger("Einstellungsformular", "Left", -1), 40);
        QCOMPARE(ini.readInteger(kSection, "Grenzwert", -1), 50);

        const TEinstellungsformular next;
        QCOMPARE(next.pos(), QPoint(40, 30));
        QCOMPARE(next.size(), QSize(360, 420));
        QCOMPARE(next.grenzwert(), 50);
    }

    // A run that never shows the dialog leaves its stored place as it was,
    // or without one: then it opens centred on its main window.
    void aDialogNeverShownStoresNoPlace() {
        QFile::remove(iniFile());
        { TEinstellungsformular().FormDestroy(); }
        QVERIFY(!env::IniFile(iniFile()).hasSection("Einstellungsformular"));
        writeIni("[Einstellungsformular]\nWidth=300\nHeight=320\nLeft=40\nTop=30\n");
        {
            TEinstellungsformular dialog;
            // Moves the hidden dialog so that an unwanted store would be noticed: Left would turn
            // from 40 into 0.
            dialog.move(0, 0);
            dialog.FormDestroy();
        }
        QCOMPARE(env::IniFile(iniFile()).readInteger("Einstellungsformular", "Left", -1), 40);
    }

    void storedSizeBelowTheLeastGrowsToIt() {
        writeIni("[Einstellungsformular]\nWidth=60\nHeight=50\nLeft=40\nTop=30\n");
        const TEinstellungsformular dialog;
        // Makes sure that 60 by 50 really is below the least size in both directions; otherwise
        // the next check would say nothing about growing.
        QVERIFY(dialog.minimumWidth() > 60 && dialog.minimumHeight() > 50);
        QCOMPARE(dialog.size(), dialog.minimumSize());
        QCOMPARE(dialog.pos(), QPoint(40, 30));
    }
};

QTEST_MAIN(EinstellungenTest)
#include "EinstellungenTest.moc"

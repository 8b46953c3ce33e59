// The dialogs of pixel and line error elimination: start values, the radius
// rule, the buttons' results and the help pages; and every dialog's gray
// levels in the scale of the working image.

#include <QDesktopServices>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QtTest>

#include <functional>

#include "TestEnvironment.h"
#include "dialogs/Einstellungen.h"
#include "dialogs/EnhancedEdit.h"
#include "dialogs/Maskeneinstellungen.h"
#include "dialogs/Pixelfehlereinstellungen.h"
#include "dialogs/RadioGroup.h"
#include "dialogs/Zeilenfehlereinstellung.h"

using namespace orlenta;

// Takes the addresses the dialogs hand to the desktop instead of opening them.
class UrlRecorder : public QObject {
    Q_OBJECT
  public:
    // In order of arrival, so a test can compare the whole list and catch a page opened twice.
    QList<QUrl> opened;
  public slots:
    void open(const QUrl& url) { opened.append(url); }
};

namespace {

// Finds the group by its object name and counts its buttons in the order findChildren gives them:
// 0 left and right, 1 four neighbours, 2 radius, as the rows of the radius test name them.
QRadioButton* item(const Tpixelfehlerform& dialog, int index) {
    return dialog.findChild<TRadioGroup*>("mittelwert")->findChildren<QRadioButton*>().at(index);
}

// Runs the dialog modally and clicks the named button once it is up.
int execClicking(QDialog& dialog, const QString& button) {
    // exec() blocks, so the click has to be queued first: the zero timer fires once exec's own
    // event loop runs. A button that did not end the dialog would leave exec() waiting.
    QTimer::singleShot(0, &dialog,
                       [&dialog, button] { dialog.findChild<QPushButton*>(button)->click(); });
    return dialog.exec();
}

}  // namespace

class RepairDialogsTest : public QObject {
    Q_OBJECT

  private:
    // Handed to initialiseTestEnvironment and kept as a member, so the folder lasts through all
    // test functions and goes when the test object does.
    QTemporaryDir root_;
    // One recorder for all tests. It stays registered with QDesktopServices from initTestCase to
    // cleanupTestCase and has to live that long.
    UrlRecorder recorder_;

  private slots:
    void initTestCase() {
        QVERIFY(root_.isValid());
        testing::initialiseTestEnvironment(root_);
        // The handler is called by the slot's name, which is why UrlRecorder needs Q_OBJECT and
        // open has to be a slot. A help address with any of these three schemes ends in the
        // recorder, and no browser starts.
        QDesktopServices::setUrlHandler("file", &recorder_, "open");
        QDesktopServices::setUrlHandler("https", &recorder_, "open");
        QDesktopServices::setUrlHandler("http", &recorder_, "open");
    }
    void cleanupTestCase() {
        for (const char* scheme : {"file", "https", "http"})
            QDesktopServices::unsetUrlHandler(scheme);
    }
    // QtTest runs this before each test function, so the help tests see only the address of their
    // own click.
    void init() { recorder_.opened.clear(); }

    void pixelDialogStartValues() {
        const Tpixelfehlerform dialog;
        // -1 stands for no mean chosen; no button is checked then.
        QCOMPARE(dialog.mittelwertIndex(), -1);
        for (int index = 0; index < 3; ++index)
            QVERIFY(!item(dialog, index)->isChecked());
        QCOMPARE(dialog.abweichung(), 64);
        QCOMPARE(dialog.radius(), 2);
        // The radius can be edited before a mean is chosen. Going back to none from the radius
        // mean disables it, see pixelSettersGoBackToNone.
        QVERIFY(dialog.radiusEnabled());
    }

    // Each row is a sequence of clicks with the state after the last one. The two-click rows show
    // that the radius follows a change in both directions, not just the first choice.
    void radiusIsUsableForTheRadiusMeanOnly_data() {
        QTest::addColumn<QList<int>>("clicks");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("radiusEnabled");
        QTest::newRow("left and right") << QList<int>{0} << 0 << false;
        QTest::newRow("four neighbours") << QList<int>{1} << 1 << false;
        QTest::newRow("radius") << QList<int>{2} << 2 << true;
        QTest::newRow("radius, then left and right") << QList<int>{2, 0} << 0 << false;
        QTest::newRow("four neighbours, then radius") << QList<int>{1, 2} << 2 << true;
        // A second click on a checked radio button leaves it checked, so neither the index nor the
        // radius may change.
        QTest::newRow("radius twice") << QList<int>{2, 2} << 2 << true;
    }
    void radiusIsUsableForTheRadiusMeanOnly() {
        QFETCH(QList<int>, clicks);
        QFETCH(int, index);
        QFETCH(bool, radiusEnabled);
        const Tpixelfehlerform dialog;
        // Clicks the buttons themselves instead of calling setMittelwertIndex, so the link from
        // button to radius field is tested too.
        for (const int click : clicks)
            item(dialog, click)->click();
        QCOMPARE(dialog.mittelwertIndex(), index);
        QCOMPARE(dialog.radiusEnabled(), radiusEnabled);
    }

    // OK does nothing while no mean is chosen; the count line says so.
    void pixelCountLineAsksForAMeanWhileNoneIsChosen() {
        Tpixelfehlerform dialog;
        const QString ask = "Bitte eine Mittelwertbildung wählen";
        QCOMPARE(dialog.previewText(), ask);
        item(dialog, 0)->click();
        QCOMPARE(dialog.previewText(), QString());
        dialog.setPreviewText("7 Pixel würden korrigiert");
        // Going back to none has to replace the count set just before, which belonged to a chosen
        // mean.
        dialog.setMittelwertIndex(-1);
        QCOMPARE(dialog.previewText(), ask);
        // An empty text clears the line only while a mean is chosen; with none, the request comes
        // back.
        dialog.setPreviewText(QString());
        QCOMPARE(dialog.previewText(), ask);
    }

    void pixelSettersGoBackToNone() {
        Tpixelfehlerform dialog;
        // Index 2 first, so that the radius is seen enabled and its disabling below is a real
        // change.
        dialog.setMittelwertIndex(2);
        QVERIFY(dialog.radiusEnabled());
        dialog.setMittelwertIndex(-1);
        QCOMPARE(dialog.mittelwertIndex(), -1);
        QVERIFY(!dialog.radiusEnabled());
    }

    void pixelButtons_data() {
        // The object name of the button, by which execClicking finds it; the row names are the
        // button labels.
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("result");
        QTest::newRow("OK") << "BitBtn1" << int(QDialog::Accepted);
        QTest::newRow("Abbrechen") << "BitBtn2" << int(QDialog::Rejected);
    }
    void pixelButtons() {
        QFETCH(QString, button);
        QFETCH(int, result);
        Tpixelfehlerform dialog;
        dialog.setAbweichung(30);
        // No mean is chosen here, and OK still ends the dialog with Accepted.
        QCOMPARE(execClicking(dialog, button), result);
        QVERIFY(dialog.isHidden());
        QCOMPARE(dialog.abweichung(), 30);  // kept for the next time
    }

    void pixelHelpOpensTheShippedPageAndStaysOpen() {
        Tpixelfehlerform dialog;
        // Shown with show() and not exec(), so the test goes on after the click and can check that
        // the dialog is still up.
        dialog.show();
        dialog.findChild<QPushButton*>("BitBtn3")->click();
        // Comparing with a list of one also proves that the click opened the page just once. A
        // failed QCOMPARE leaves the function, so front() below has an element.
        QCOMPARE(recorder_.opened, QList<QUrl>{testing::expectedHelpPage(
                                       "pixelfehler.html", testing::HelpSource::AlwaysLocal)});
        QVERIFY(testing::pageExists(recorder_.opened.front()));
        QVERIFY(dialog.isVisible());
    }

    void lineDialogStartValuesAndButtons() {
        TZeilenkorrekturform dialog;
        QCOMPARE(dialog.maxpixels(), 800);
        QCOMPARE(dialog.abweichung(), 10);
        dialog.setMaxpixels(5);
        QCOMPARE(execClicking(dialog, "okbut"), int(QDialog::Accepted));
        // The same dialog runs a second time after OK. Cancel does not bring back the 800 of the
        // start: the 5 set before both runs stays.
        QCOMPARE(execClicking(dialog, "cancelbut"), int(QDialog::Rejected));
        QCOMPARE(dialog.maxpixels(), 5);
    }

    // Start values are the 8-bit ones scaled by W / 255, rounded; a value
    // keeps the scale it was set in, so it comes back unchanged.
    void grayLevelsInTheWorkingImagesScale() {
        Tpixelfehlerform pixels;
        TZeilenkorrekturform lines;
        TMaskendaten mask;
        TEinstellungsformular settings;
        // Access to one gray level through functions, so that a single loop can check fields of
        // four dialogs. The lambdas hold references to the dialogs above, which have to outlive
        // the table.
        struct Level {
            const char* name;
            std::function<int()> value;
            std::function<void(int)> set;
            std::function<void(int)> setWhiteLevel;
            // The value expected at white level 255, where the scaling changes nothing.
            int start;
            // For a start value of 64, 64 * 4095 / 255 = 1027.8, rounded to 1028; for 8 it is
            // 128.5 less a little, so 128.
            int at4095;
            // 65535 / 255 is exactly 257, so nothing is rounded here: 64 * 257 = 16448.
            int at65535;
        };
        const Level levels[] = {
            {"Abweichung (Pixelfehler)", [&] { return pixels.abweichung(); },
             [&](int v) { pixels.setAbweichung(v); }, [&](int w) { pixels.setWhiteLevel(w); }, 64,
             1028, 16448},
            {"Abweichung (Zeilenfehler)", [&] { return lines.abweichung(); },
             [&](int v) { lines.setAbweichung(v); }, [&](int w) { lines.setWhiteLevel(w); }, 10,
             161, 2570},
            {"Vergleich", [&] { return mask.vergleich(); }, [&](int v) { mask.setVergleich(v); },
             [&](int w) { mask.setWhiteLevel(w); }, 32, 514, 8224},
            {"Grenzwert", [&] { return settings.grenzwert(); },
             [&](int v) { settings.setGrenzwert(v); }, [&](int w) { settings.setWhiteLevel(w); },
             32, 514, 8224},
            {"Anstieg", [&] { return settings.anstieg(); }, [&](int v) { settings.setAnstieg(v); },
             [&](int w) { settings.setWhiteLevel(w); }, 8, 128, 2056},
            {"Differenz", [&] { return settings.differenz(); },
             [&](int v) { settings.setDifferenz(v); }, [&](int w) { settings.setWhiteLevel(w); },
             16, 257, 4112},
        };
        for (const Level& level : levels) {
            level.setWhiteLevel(255);  // the settings' three share one
            QCOMPARE(level.value(), level.start);
            level.setWhiteLevel(4095);
            QCOMPARE(level.value(), level.at4095);
            // Scaling the shown 1028 again would give 1028 * 65535 / 4095 = 16452 instead of
            // 16448, so this step catches rounding errors that add up over several changes of
            // scale.
            level.setWhiteLevel(65535);
            QCOMPARE(level.value(), level.at65535);  // from the 8-bit value, not the 12-bit one
            level.setWhiteLevel(255);
            QCOMPARE(level.value(), level.start);

            // Now a value set at 4095 is the one kept: 1000 becomes 16003.7, so 16004, at 65535
            // and 62.3, so 62, at 255. Had the 62 replaced it, the way back would give 996 and not
            // 1000.
            level.setWhiteLevel(4095);
            level.set(1000);
            level.setWhiteLevel(65535);
            QCOMPARE(level.value(), 16004);
            level.setWhiteLevel(255);
            QCOMPARE(level.value(), 62);
            level.setWhiteLevel(4095);
            QCOMPARE(level.value(), 1000);
        }
        // Typed, a value is in the scale shown.
        auto* typed = pixels.findChild<TEnhancedEdit*>("abweichung");
        // The loop left this dialog at white level 4095, so the typed 20 counts in that scale. At
        // 1023 it shows 20 * 1023 / 4095, rounded to 5.
        typed->clear();
        QTest::keyClicks(typed, "20");
        pixels.setWhiteLevel(1023);
        QCOMPARE(pixels.abweichung(), 5);
        pixels.setWhiteLevel(4095);
        QCOMPARE(pixels.abweichung(), 20);
    }

    void lineHelpOpensItsPageAndStaysOpen() {
        TZeilenkorrekturform dialog;
        dialog.show();
        dialog.findChild<QPushButton*>("helpbut")->click();
        // Called without a HelpSource, so the default of expectedHelpPage applies, unlike the
        // AlwaysLocal of the pixel dialog.
        QCOMPARE(recorder_.opened, QList<QUrl>{testing::expectedHelpPage("zeilenfehler.html")});
        QVERIFY(testing::pageExists(recorder_.opened.front()));
        QVERIFY(dialog.isVisible());
    }
};

// Supplies main() with the application object the widgets need. The moc file is included after it
// because the Q_OBJECT classes are defined in this source file.
QTEST_MAIN(RepairDialogsTest)
#include "RepairDialogsTest.moc"

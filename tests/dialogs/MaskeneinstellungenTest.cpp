// The mask dialog on its own: its start state, and which focus moves load the
// reference named in `dateiname`.

#include <QAction>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

#include "TestEnvironment.h"
#include "codecs/Writers.h"
#include "dialogs/EnhancedEdit.h"
#include "dialogs/Maskeneinstellungen.h"
#include "dialogs/PictureView.h"

using namespace orlenta;

// Each test builds its own dialog and works it from outside: through its public fields and
// methods, through child widgets and actions found by object name, and by real focus changes and
// key presses. Renaming one of those objects makes findChild return null here.
class MaskeneinstellungenTest : public QObject {
    Q_OBJECT

  private:
    // Holds the test environment and the reference picture that one of the tests writes.
    QTemporaryDir root_;

  private slots:
    void initTestCase() {
        QVERIFY(root_.isValid());
        testing::initialiseTestEnvironment(root_);
    }

    void startsWithoutReferenceOrMask() {
        // Const, as this test only reads the state the constructor leaves.
        const TMaskendaten dialog;
        QCOMPARE(dialog.windowTitle(), QString("Maskendaten"));
        QCOMPARE(dialog.vergleich(), 32);
        QCOMPARE(dialog.dateiname(), QString());
        QVERIFY(!dialog.vorschau());
        QVERIFY(dialog.reference().isEmpty());
        QVERIFY(dialog.mask().isEmpty());
        QVERIFY(dialog.shownPicture().bitmap.isEmpty());
    }

    void leavingTheNameForAnotherControlLoadsIt() {
        Bitmap picture(3, 2);
        // One pixel that differs from the rest, so the loaded picture can be told from a blank one
        // of the same size.
        picture.setPixel(1, 1, Graufarbe(9));
        const QString name = root_.path() + "/vorlage.bmp";
        // The path is passed on as UTF-16, which keeps folder names outside ASCII intact. The file
        // has to be complete before the dialog reads it.
        writeFileAtomically(std::filesystem::path(name.toStdU16String()), encodeBmp24(picture));

        TMaskendaten dialog;
        // Set to the size of the reference, as in every test here that loads or sets one.
        dialog.Origwidth = 3;
        dialog.Origheight = 2;
        auto* dateiname = dialog.findChild<QLineEdit*>("dateiname");
        dialog.show();
        dialog.activateWindow();
        // Qt gives the keyboard focus only within the active window, so the focus moves below mean
        // nothing before this.
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        // The field must have the focus first, since it is the leaving that loads. Setting the
        // text alone does not.
        dateiname->setFocus(Qt::TabFocusReason);
        dateiname->setText(name);

        // Another window taking the focus is no leaving inside the dialog.
        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        // The field lost the focus to another window and the name was already complete, yet
        // nothing may have been loaded.
        QVERIFY(dialog.reference().isEmpty());

        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        // Once active again, the dialog gives the focus back to the field, so the next step is
        // again a move away from it.
        QVERIFY(dateiname->hasFocus());
        dialog.findChild<TEnhancedEdit*>("vergleich")->setFocus(Qt::TabFocusReason);
        // Checked without waiting: the file is loaded within the focus change itself.
        QVERIFY(dialog.reference() == picture);
        QVERIFY(dialog.shownPicture().bitmap == picture);
        QVERIFY(!dialog.vorschau());
    }

    // A reference far larger than the dialog: fitted whole, back to 100 %,
    // zoomed out by its shortcut; a mask built keeps the zoom.
    void theViewZoomsAndFits() {
        TMaskendaten dialog;
        dialog.Origwidth = 3000;
        dialog.Origheight = 2000;
        // Handed over in memory, so this test needs no file.
        dialog.setReference(Picture::fromBitmap(Bitmap(3000, 2000)));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        auto& view = *dialog.findChild<PictureView*>("Image1");
        QCOMPARE(view.zoom(), 1.0);

        // Triggered as an action, without going through a menu or button.
        dialog.findChild<QAction*>("Einpassen")->trigger();
        QVERIFY(view.zoom() < 1);
        // The scroll bars go once the layout has caught up.
        QTRY_VERIFY(3000 * view.zoom() <= view.viewport()->width() + 1);
        // One pixel of slack for rounding. QTRY_VERIFY keeps the event loop running until the
        // condition holds or its time is up.
        QTRY_VERIFY(2000 * view.zoom() <= view.viewport()->height() + 1);
        const double fitted = view.zoom();
        // Builds the mask, which changes the picture shown; the fitted zoom has to survive that.
        dialog.Helpbutclick();
        QCOMPARE(view.zoom(), fitted);

        dialog.findChild<QAction*>("Originalgroesse")->trigger();
        QCOMPARE(view.zoom(), 1.0);
        // The key goes to the dialog and not to the view, so the shortcut has to work for the
        // whole window. One step down and one up must end exactly at 100 % again.
        QTest::keyClick(&dialog, Qt::Key_Minus, Qt::ControlModifier);
        QVERIFY(view.zoom() < 1);
        QTest::keyClick(&dialog, Qt::Key_Plus, Qt::ControlModifier);
        QCOMPARE(view.zoom(), 1.0);
    }

    // The comparison value is a gray level of the working image; a reference
    // of another white level is compared in its own scale.
    void aReferenceIsComparedInItsOwnScale_data() {
        QTest::addColumn<int>("workingWhite");
        QTest::addColumn<int>("referenceWhite");
        QTest::addColumn<int>("vergleich");
        // One sample for each of the four pixels. The first two lie around the converted limit,
        // where samples below it are marked and the limit itself is not.
        QTest::addColumn<QList<int>>("samples");
        QTest::addColumn<QList<bool>>("marked");
        // 514 of 4095 is 32 of 255 and 8226 of 65535, 1027 of 4095 is 64 of 255.
        QTest::newRow("12-bit picture, 16-bit reference")
            << 4095 << 65535 << 514 << QList<int>{8225, 8226, 100, 65535}
            << QList<bool>{true, false, true, false};
        // 32 * 4095 / 255 is 513.9, rounded to 514: sample 513 is marked, 514 is not.
        QTest::newRow("8-bit picture, 12-bit reference")
            << 255 << 4095 << 32 << QList<int>{513, 514, 0, 4095}
            << QList<bool>{true, false, true, false};
        QTest::newRow("12 bits both: as it is")
            << 4095 << 4095 << 514 << QList<int>{513, 514, 0, 4095}
            << QList<bool>{true, false, true, false};
        // The other way round, 514 * 255 / 4095 is 32.01 and becomes 32.
        QTest::newRow("12-bit picture, 8-bit reference")
            << 4095 << 255 << 514 << QList<int>{31, 32, 0, 255}
            << QList<bool>{true, false, true, false};
        // 1027 * 255 / 4095 is 63.95. Cutting it off would give 63 and leave the sample 63
        // unmarked.
        QTest::newRow("12-bit picture, 8-bit reference, rounded")
            << 4095 << 255 << 1027 << QList<int>{63, 64, 65, 255}
            << QList<bool>{true, false, false, false};
        QTest::newRow("the same scale: as it is")
            << 255 << 255 << 32 << QList<int>{31, 32, 0, 255}
            << QList<bool>{true, false, true, false};
    }
    void aReferenceIsComparedInItsOwnScale() {
        QFETCH(int, workingWhite);
        QFETCH(int, referenceWhite);
        QFETCH(int, vergleich);
        QFETCH(QList<int>, samples);
        QFETCH(QList<bool>, marked);
        TMaskendaten dialog;
        dialog.Origwidth = 4;
        dialog.Origheight = 1;
        dialog.setWhiteLevel(workingWhite);
        dialog.setVergleich(vergleich);
        // A white level above 255 does not fit into 8-bit samples.
        Bitmap reference(4, 1, referenceWhite > 255 ? PixelFormat::Gray16 : PixelFormat::Gray8);
        reference.setWhiteLevel(referenceWhite);
        for (int x = 0; x < 4; ++x)
            reference.setGray(x, 0, samples[x]);
        dialog.setReference(Picture::fromBitmap(reference));
        // Builds the mask from the reference and the comparison value set above.
        dialog.Helpbutclick();
        for (int x = 0; x < 4; ++x)
            QCOMPARE(dialog.mask().picture().pixel(x, 0) == kMaskColour, marked[x]);
        // The origin records the value as entered, in the scale of the working image, and not the
        // one converted for the reference.
        QCOMPARE(dialog.maskOrigin()->comparison, vergleich);
        QCOMPARE(dialog.maskOrigin()->whiteLevel, workingWhite);
    }

    // A reference in memory is named for what it is, and leaving the field
    // does not take that for a file name.
    void aReferenceInMemoryIsNoFileName() {
        TMaskendaten dialog;
        dialog.Origwidth = 4;
        dialog.Origheight = 3;
        Bitmap working(4, 3);
        working.setPixel(1, 1, Graufarbe(9));
        dialog.setReference(Picture::fromBitmap(working));
        QCOMPARE(dialog.dateiname(), QString("(aktuelles Arbeitsbild)"));
        // Called directly, as the dialog is not shown and has no focus to lose.
        dialog.Dateinameexit();
        // The text in brackets was not looked up as a file, so the reference is still in place.
        QVERIFY(dialog.reference() == working);
        dialog.describeReference(working);
        QCOMPARE(dialog.dateiname(), QString("(aktuelles Arbeitsbild)"));
        // The clone has the same pixels but is no longer the working image, so equal content is
        // not what decides between the two names.
        dialog.describeReference(working.clone());
        QCOMPARE(dialog.dateiname(), QString("(früheres Arbeitsbild)"));
    }
};

QTEST_MAIN(MaskeneinstellungenTest)
#include "MaskeneinstellungenTest.moc"

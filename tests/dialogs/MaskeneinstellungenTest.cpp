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

class MaskeneinstellungenTest : public QObject {
    Q_OBJECT

  private:
    QTemporaryDir root_;

  private slots:
    void initTestCase() {
        QVERIFY(root_.isValid());
        testing::initialiseTestEnvironment(root_);
    }

    void startsWithoutReferenceOrMask() {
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
        picture.setPixel(1, 1, Graufarbe(9));
        const QString name = root_.path() + "/vorlage.bmp";
        writeFileAtomically(std::filesystem::path(name.toStdU16String()), encodeBmp24(picture));

        TMaskendaten dialog;
        dialog.Origwidth = 3;
        dialog.Origheight = 2;
        auto* dateiname = dialog.findChild<QLineEdit*>("dateiname");
        dialog.show();
        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        dateiname->setFocus(Qt::TabFocusReason);
        dateiname->setText(name);

        // Another window taking the focus is no leaving inside the dialog.
        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QVERIFY(dialog.reference().isEmpty());

        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QVERIFY(dateiname->hasFocus());
        dialog.findChild<TEnhancedEdit*>("vergleich")->setFocus(Qt::TabFocusReason);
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
        dialog.setReference(Picture::fromBitmap(Bitmap(3000, 2000)));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        auto& view = *dialog.findChild<PictureView*>("Image1");
        QCOMPARE(view.zoom(), 1.0);

        dialog.findChild<QAction*>("Einpassen")->trigger();
        QVERIFY(view.zoom() < 1);
        // The scroll bars go once the layout has caught up.
        QTRY_VERIFY(3000 * view.zoom() <= view.viewport()->width() + 1);
        QTRY_VERIFY(2000 * view.zoom() <= view.viewport()->height() + 1);
        const double fitted = view.zoom();
        dialog.Helpbutclick();
        QCOMPARE(view.zoom(), fitted);

        dialog.findChild<QAction*>("Originalgroesse")->trigger();
        QCOMPARE(view.zoom(), 1.0);
        QTest::keyClick(&dialog, Qt::Key_Minus, Qt::ControlModifier);
        QVERIFY(view.zoom() < 1);
        QTest::keyClick(&dialog, Qt::Key_Plus, Qt::ControlModifier);
        QCOMPARE(view.zoom(), 1.0);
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
        dialog.Dateinameexit();
        QVERIFY(dialog.reference() == working);
        dialog.describeReference(working);
        QCOMPARE(dialog.dateiname(), QString("(aktuelles Arbeitsbild)"));
        dialog.describeReference(working.clone());
        QCOMPARE(dialog.dateiname(), QString("(früheres Arbeitsbild)"));
    }
};

QTEST_MAIN(MaskeneinstellungenTest)
#include "MaskeneinstellungenTest.moc"

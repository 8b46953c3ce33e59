// The mask dialog on its own: its start state, and which focus moves load the
// reference named in `dateiname`.

#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

#include "TestEnvironment.h"
#include "codecs/Writers.h"
#include "dialogs/EnhancedEdit.h"
#include "dialogs/Maskeneinstellungen.h"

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
        // The comparison value starts at 32 even though neither a reference nor a mask is there
        // yet.
        QCOMPARE(dialog.vergleich(), 32);
        QCOMPARE(dialog.dateiname(), QString());
        QVERIFY(!dialog.vorschau());
        QVERIFY(dialog.reference().isEmpty());
        QVERIFY(dialog.mask().isEmpty());
        QVERIFY(dialog.shownPicture().bitmap.isEmpty());
    }

    void leavingTheNameForAnotherControlLoadsIt() {
        Bitmap picture(3, 2);
        // One pixel differs from the rest, so the comparisons below check the picture's content
        // and not just its size.
        picture.setPixel(1, 1, Graufarbe(9));
        const QString name = root_.path() + "/vorlage.bmp";
        // The path is passed as UTF-16, so a temporary folder with letters outside ASCII still
        // works.
        writeFileAtomically(std::filesystem::path(name.toStdU16String()), encodeBmp24(picture));

        TMaskendaten dialog;
        // Set to the size of the picture in the file before the focus move that loads it.
        dialog.Origwidth = 3;
        dialog.Origheight = 2;
        auto* dateiname = dialog.findChild<QLineEdit*>("dateiname");
        dialog.show();
        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        // The focus goes in before the text is set, so the edit can later be left; setting the
        // text does not load anything by itself.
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
        // The edit has to hold the focus again, or the next line would not be a move out of it.
        QVERIFY(dateiname->hasFocus());
        dialog.findChild<TEnhancedEdit*>("vergleich")->setFocus(Qt::TabFocusReason);
        QVERIFY(dialog.reference() == picture);
        QVERIFY(dialog.shownPicture().bitmap == picture);
        // The loaded reference is shown although the preview switch stays off.
        QVERIFY(!dialog.vorschau());
    }
};

QTEST_MAIN(MaskeneinstellungenTest)
#include "MaskeneinstellungenTest.moc"

// The numeric edit: what its text reads as, and which focus changes it reports.

#include <QDialog>
#include <QSignalSpy>
#include <QtTest>
#include <climits>

#include "dialogs/EnhancedEdit.h"

using orlenta::TEnhancedEdit;

class EnhancedEditTest : public QObject {
    Q_OBJECT

  private slots:
    void readsWholeNumbersOnly_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");
        QTest::newRow("positive") << "42" << 42;
        QTest::newRow("negative") << "-5" << -5;
        QTest::newRow("plus sign") << "+7" << 7;
        QTest::newRow("blanks around") << " 12 " << 12;
        QTest::newRow("largest") << "2147483647" << INT_MAX;
        QTest::newRow("smallest") << "-2147483648" << INT_MIN;
        // One past INT_MAX neither wraps nor stops at the limit but reads as 0, like text that is
        // no number. A caller cannot tell these cases from a typed 0.
        QTest::newRow("one too large") << "2147483648" << 0;
        QTest::newRow("far too large") << "99999999999999" << 0;
        QTest::newRow("letters") << "abc" << 0;
        QTest::newRow("decimals") << "1.5" << 0;
        QTest::newRow("empty") << "" << 0;
    }
    void readsWholeNumbersOnly() {
        QFETCH(QString, text);
        QFETCH(int, value);
        TEnhancedEdit edit;
        edit.setText(text);
        QCOMPARE(edit.ValueInt(), value);
    }

    void writesTheNumberRightAligned() {
        TEnhancedEdit edit;
        // The edit has no range of its own and takes -300 as it is; the limits 0 and 255 belong to
        // the settings dialog.
        edit.setValueInt(-300);
        QCOMPARE(edit.text(), QString("-300"));
        QCOMPARE(edit.ValueInt(), -300);
        QVERIFY(edit.alignment() & Qt::AlignRight);
    }

    void reportsFocusMovesInsideTheWindowOnly() {
        QDialog window;  // it sends a focus-in of its own when shown
        // Created first, so it is first in the tab order and receives the focus when the window
        // becomes active.
        auto* edit = new TEnhancedEdit(&window);
        auto* other = new TEnhancedEdit(&window);
        // Attached before the window is shown, so that a signal sent on activation would be
        // counted.
        QSignalSpy entered(edit, &TEnhancedEdit::entered);
        QSignalSpy exited(edit, &TEnhancedEdit::exited);

        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QVERIFY(edit->hasFocus());  // the window's first stop, given on activation
        QCOMPARE(entered.count(), 0);
        other->setFocus(Qt::TabFocusReason);
        QCOMPARE(exited.count(), 1);
        edit->setFocus(Qt::MouseFocusReason);
        QCOMPARE(entered.count(), 1);

        // Hiding the window and showing it again is no move inside it.
        window.hide();
        // Waits until the window has really lost its active state, so that showing it again is a
        // true new activation.
        QTRY_VERIFY(!window.isActiveWindow());
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(entered.count(), 1);
        // Still 1: hiding the window took the focus from the edit without an exited signal.
        QCOMPARE(exited.count(), 1);
    }
};

QTEST_MAIN(EnhancedEditTest)
#include "EnhancedEditTest.moc"

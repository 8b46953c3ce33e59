// Every dialog opens as if new: its first field focused and OK the default
// button however it was left, over its main window, inside the screen.

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>

#include "TestEnvironment.h"
#include "dialogs/DialogOpening.h"
#include "dialogs/Einstellungen.h"
#include "dialogs/FileDialogCompletion.h"
#include "dialogs/Maskeneinstellungen.h"
#include "dialogs/Pixelfehlereinstellungen.h"
#include "dialogs/RadioGroup.h"
#include "dialogs/Zeilenfehlereinstellung.h"

using namespace orlenta;

namespace {

// Runs four settings dialogs and a Qt file dialog modally and checks how they come up and go away.
// A test picks a table row by index, builds that dialog under a main window and hands it to
// execWith, which acts on it from inside its event loop. What the action sees is kept in locals
// for the checks after exec has returned. The settings dialogs are run again as the same object,
// because the state left by the run before is what matters.
struct DialogCase {
    const char* name;
    std::function<std::unique_ptr<QDialog>(QWidget* parent)> make;
    const char* ok;
    // What the user leaves focused: a button whose Enter would close it otherwise.
    const char* leftFocused;
    std::function<QWidget*(QDialog&)> firstField;
};

template <class Dialog>
std::function<std::unique_ptr<QDialog>(QWidget*)> maker() {
    return [](QWidget* parent) { return std::make_unique<Dialog>(parent); };
}

// Only the pointer is captured, so the name has to be a literal or otherwise outlive the returned
// function.
std::function<QWidget*(QDialog&)> named(const char* name) {
    return [name](QDialog& dialog) { return dialog.findChild<QWidget*>(name); };
}

const std::vector<DialogCase>& dialogCases() {
    static const std::vector<DialogCase> cases = {
        {"Pixelfehler", maker<Tpixelfehlerform>(), "BitBtn1", "BitBtn2",
         [](QDialog& dialog) {
             // The second button of the group, matching setMittelwertIndex(1) in the test: the
             // focus is expected on the chosen button, not on the first one.
             return dialog.findChild<TRadioGroup*>("mittelwert")
                 ->findChildren<QAbstractButton*>()[1];
         }},
        {"Zeilenfehler", maker<TZeilenkorrekturform>(), "okbut", "cancelbut", named("maxpixels")},
        {"Maskendaten", maker<TMaskendaten>(), "okbbut", "cancelbut", named("dateiname")},
        {"Einstellungen", maker<TEinstellungsformular>(), "BitBtn1", "linksrechts",
         named("helligkeitsgrenzwert")},
    };
    return cases;
}

void addDialogCases() {
    QTest::addColumn<int>("index");
    for (int index = 0; index < int(dialogCases().size()); ++index)
        QTest::newRow(dialogCases()[index].name) << index;
}

// Runs the dialog modally; `whileOpen` acts on it once it is up and active,
// and what it leaves open is closed.
void execWith(QDialog& dialog, std::function<void()> whileOpen) {
    // The timer cannot fire before exec starts the event loop, so the action finds the dialog
    // already running.
    QTimer::singleShot(0, &dialog, [&dialog, whileOpen = std::move(whileOpen)] {
        // If the window does not become active the action is skipped, but the dialog is still
        // rejected below, so exec returns and the run does not hang. The same holds when a check
        // inside the action fails, as that returns from the action alone.
        if (QTest::qWaitForWindowActive(&dialog)) whileOpen();
        if (dialog.isVisible()) dialog.reject();
    });
    dialog.exec();
}

QPoint centreOf(const QWidget& window) {
    return window.frameGeometry().center();
}

}  // namespace

class DialogOpeningTest : public QObject {
    Q_OBJECT

  private:
    QTemporaryDir root_;

  private slots:
    void initTestCase() {
        QVERIFY(root_.isValid());
        testing::initialiseTestEnvironment(root_);
    }

    void reopenedWithTheFirstFieldAndOk_data() { addDialogCases(); }
    void reopenedWithTheFirstFieldAndOk() {
        QFETCH(int, index);
        const DialogCase& c = dialogCases()[index];
        // Declared before the dialog so that it is destroyed after it: a parent that went first
        // would delete the dialog, and the unique_ptr would delete it again.
        QWidget main;
        const std::unique_ptr<QDialog> dialog = c.make(&main);
        if (auto* pixel = qobject_cast<Tpixelfehlerform*>(dialog.get()))
            pixel->setMittelwertIndex(1);
        auto* leftFocused = dialog->findChild<QWidget*>(c.leftFocused);
        execWith(*dialog, [&] {
            leftFocused->setFocus(Qt::TabFocusReason);
            QCOMPARE(QApplication::focusWidget(), leftFocused);
            dialog->reject();
        });

        // Created after the first run, so it counts only the clicks of the second. One click means
        // that Enter reached OK and not the button left focused.
        QSignalSpy ok(dialog->findChild<QPushButton*>(c.ok), &QPushButton::clicked);
        QWidget* focused = nullptr;
        execWith(*dialog, [&] {
            focused = QApplication::focusWidget();
            QTest::keyClick(focused, Qt::Key_Return);
        });
        QCOMPARE(focused, c.firstField(*dialog));
        QCOMPARE(ok.count(), 1);
        QVERIFY(dialog->isHidden());
    }

    // Centred on the main window the first time, then where the user left
    // it as seen from the main window, and never past the screen's edge.
    void opensOverTheMainWindow() {
        QWidget main;
        main.setGeometry(200, 150, 700, 500);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        TZeilenkorrekturform dialog(&main);

        QPoint first;
        execWith(dialog, [&] {
            first = centreOf(dialog);
            dialog.move(dialog.pos() + QPoint(60, 40));
            dialog.reject();
        });
        QVERIFY2((first - centreOf(main)).manhattanLength() <= 2,
                 qPrintable(QString("%1,%2").arg(first.x()).arg(first.y())));

        main.move(main.pos() + QPoint(-100, 70));
        QPoint again;
        execWith(dialog, [&] {
            again = centreOf(dialog);
            dialog.reject();
        });
        // The main window has moved by (-100, 70) since, yet the offset between the two centres is
        // still the (60, 40) of the first run.
        QCOMPARE(again, centreOf(main) + QPoint(60, 40));

        const QRect area = main.screen()->availableGeometry();
        // Only the top left corner of the main window stays on the screen. Its width of 700 puts
        // its centre about 300 past the right edge and the kept offset adds 60, so the dialog has
        // to be pulled back in.
        main.move(area.right() - 50, area.bottom() - 50);
        QRect shown;
        execWith(dialog, [&] {
            shown = dialog.frameGeometry();
            dialog.reject();
        });
        QVERIFY2(area.contains(shown), qPrintable(QString("%1,%2 %3x%4")
                                                      .arg(shown.x())
                                                      .arg(shown.y())
                                                      .arg(shown.width())
                                                      .arg(shown.height())));
    }

    // A name typed while the list of completions is open and taken with
    // Enter: the list goes with the dialog instead of staying on screen.
    void aFileDialogsCompletionsCloseWithIt() {
        const QString folder = root_.path() + "/Bilder";
        QVERIFY(QDir().mkpath(folder));
        for (const char* name : {"alpha1.bmp", "alpha2.bmp", "beta.bmp"}) {
            QFile file(folder + "/" + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QWidget main;
        main.show();
        QFileDialog dialog(&main, "Öffnen");
        // The child widgets looked up below exist only in Qt's own dialog, not in the platform's.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setDirectory(folder);
        closeCompletionWithDialog(dialog);
        bool listShown = false;
        execWith(dialog, [&] {
            auto* edit = dialog.findChild<QLineEdit*>("fileNameEdit");
            QVERIFY(edit != nullptr);
            // The folder is read on a thread of the dialog's: the list of
            // completions has names once the view has them.
            const auto* files = dialog.findChild<QListView*>("listView");
            QVERIFY(files != nullptr);
            QTRY_COMPARE(files->model()->rowCount(files->rootIndex()), 3);
            edit->setFocus();
            QTest::keyClicks(edit, "alph");
            QTRY_VERIFY(dialog.findChild<QCompleter*>()->popup()->isVisible());
            // Reached only if the list did show, since a failing QTRY_VERIFY returns from the
            // action. Without it the last check could pass with no list ever opened.
            listShown = true;
            QTest::keyClicks(edit, "a1.bmp");
            QTest::keyClick(edit, Qt::Key_Return);
        });
        QVERIFY(listShown);
        // execWith rejects a dialog that is still open, so Accepted shows that Enter itself closed
        // it.
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // A list that comes up late, after the dialog has gone, gets time to appear before the
        // check.
        QTest::qWait(200);
        for (const QCompleter* completer : dialog.findChildren<QCompleter*>())
            QVERIFY(!completer->popup()->isVisible());
    }
};

QTEST_MAIN(DialogOpeningTest)
#include "DialogOpeningTest.moc"

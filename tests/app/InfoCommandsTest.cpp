// The info dialog from the main window: made fifth of the dialogs, F1 shows
// it without blocking the window, "Neue Version holen" runs its update check
// without showing it.

#include <QAction>
#include <QTemporaryDir>
#include <QtTest>

#include "TestEnvironment.h"
#include "about/Info.h"
#include "about/TestHttpServer.h"
#include "app/ModalDriver.h"
#include "app/Orlentabildverbesserermain.h"
#include "env/FileVersion.h"

using namespace orlenta;
using namespace std::chrono_literals;

// Each test builds its own window and works it from outside, through actions looked up by name and
// the state the dialog reports. The update checks go to an HTTP server inside the test, and the
// messages the program would show are gathered by the modal driver, so a test can compare the
// exact list and no message box waits for a click.
class InfoCommandsTest : public QObject {
    Q_OBJECT

  private:
    QTemporaryDir root_;

  private slots:
    void initTestCase() {
        QVERIFY(root_.isValid());
        testing::initialiseTestEnvironment(root_);
    }

    void dialogsAreMadeInTheirOrder() {
        const TOrlentaRuzaruVazovizadud window({});
        QStringList names;
        // Qt keeps children in the order they were added to their parent, so the names come out in
        // the order of creation. Dialogs nested deeper are left out.
        for (const QDialog* dialog : window.findChildren<QDialog*>(Qt::FindDirectChildrenOnly))
            names.append(dialog->objectName());
        // The two file dialogs are taken out wherever they stand, so their place in the order is
        // not checked.
        names.removeAll("OpenDialog");
        names.removeAll("SaveDialog");
        QCOMPARE(names, QStringList({"Einstellungsformular", "Maskendaten", "Zeilenkorrekturform",
                                     "InfoDialog", "pixelfehlerform"}));
        QVERIFY(!window.InfoDialog->isVisible());
    }

    void f1ShowsTheDialogBesideTheWindow() {
        TOrlentaRuzaruVazovizadud window({});
        window.show();
        QAction* info = window.action("Info1");
        QCOMPARE(info->shortcut(), QKeySequence(Qt::Key_F1));
        info->trigger();
        QVERIFY(window.InfoDialog->isVisible());
        QVERIFY(!window.InfoDialog->isModal());
        QCOMPARE(QApplication::activeModalWidget(), nullptr);

        // The dialog has to survive being closed: the same pointer is read and shown again below.
        window.InfoDialog->close();
        QVERIFY(!window.InfoDialog->isVisible());
        info->trigger();
        QVERIFY(window.InfoDialog->isVisible());
    }

    void menuRunsTheCheckWithoutTheDialog() {
        TOrlentaRuzaruVazovizadud window({});
        QAction* item = window.action("NeueVersionholen1");
        testing::TestHttpServer server;
        bool enabledWhileRunning = true;
        // The server offers the program's own number in German notation with two decimals, for
        // example 1.5 as "1,50", so the check has to end with the text for no newer version.
        const QByteArray version =
            QLocale("de_DE").toString(*env::FileVersionNumber(), 'f', 2).toLatin1();
        // The callback samples the action in the middle of the reply. The flag starts as true, so
        // the test also fails if the callback never runs.
        server.setRoute(
            "/download/orlenta-bildverbesserer.ver",
            {.body = version, .ending = testing::Route::Ending::Pause, .after = 1, .onPause = [&] {
                 enabledWhileRunning = item->isEnabled();
             }});
        window.InfoDialog->setUpdateServer(
            {.downloadFolder = server.folder(), .stallTimeout = 1s, .plainHttp = true});
        testing::ModalDriver driver;

        // The lines below check without waiting, so trigger() must not return before the update
        // check is over.
        item->trigger();

        QVERIFY(!enabledWhileRunning);
        QVERIFY(item->isEnabled());
        QVERIFY(!window.InfoDialog->isVisible());
        QCOMPARE(driver.messages, QStringList{window.InfoDialog->texts().TextNoNewer});
    }

    // Closing the window while the check waits for the server ends the check
    // there: no transfer goes on behind the closed window, and nothing more
    // is asked or shown.
    void closingTheWindowEndsARunningCheck() {
        TOrlentaRuzaruVazovizadud window({});
        window.show();
        testing::TestHttpServer server;
        server.setRoute(
            "/download/orlenta-bildverbesserer.ver",
            {.body = "1,99", .ending = testing::Route::Ending::Drip, .dripInterval = 200ms});
        // The stall limit of 10 s lies above the 5 s allowed below, so running into it cannot pass
        // for a prompt end.
        window.InfoDialog->setUpdateServer(
            {.downloadFolder = server.folder(), .stallTimeout = 10s, .plainHttp = true});
        testing::ModalDriver driver;
        bool closed = false;
        // Set up before the trigger, because the trigger holds this function until the check ends.
        // A failing QVERIFY in here leaves only the lambda; closed then stays false and the test
        // fails below as well.
        QTimer::singleShot(300ms, &window, [&] {
            QVERIFY(window.InfoDialog->updateCheckRunning());
            closed = window.close();
        });
        QElapsedTimer clock;
        clock.start();

        window.action("NeueVersionholen1")->trigger();

        QVERIFY(closed);
        QVERIFY(!window.InfoDialog->updateCheckRunning());
        QVERIFY(clock.elapsed() < 5000);  // the time limit of the version file is 60 s
        QCOMPARE(driver.messages, QStringList{});
    }
};

QTEST_MAIN(InfoCommandsTest)
#include "InfoCommandsTest.moc"

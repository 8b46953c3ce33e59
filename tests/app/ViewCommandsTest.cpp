// The "Ansicht" menu and what the window's commands do to the picture view's
// zoom and scroll position, driven through the real main window.

#include <QAction>
#include <QMenuBar>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

#include "TestEnvironment.h"
#include "app/FilePath.h"
#include "app/ModalDriver.h"
#include "app/Orlentabildverbesserermain.h"
#include "codecs/Writers.h"
#include "dialogs/PictureView.h"

using namespace orlenta;

namespace {

const QStringList kViewCommands = {"Vergroessern1", "Verkleinern1", "Originalgroesse1",
                                   "AnFensteranpassen1"};

Bitmap grayPicture(int width, int height) {
    Bitmap bmp(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            bmp.setPixel(x, y, Graufarbe(static_cast<std::uint8_t>(x + 3 * y)));
    }
    return bmp;
}

PictureView& viewOf(const TOrlentaRuzaruVazovizadud& window) {
    return *window.findChild<PictureView*>(QStringLiteral("img"));
}

}  // namespace

class ViewCommandsTest : public QObject {
    Q_OBJECT

  private:
    QTemporaryDir root_;
    QString big_;
    QString other_;

    // Shown and active, so that shortcuts reach it.
    static bool showActive(TOrlentaRuzaruVazovizadud& window) {
        window.show();
        window.activateWindow();
        return QTest::qWaitForWindowActive(&window);
    }

  private slots:
    void initTestCase() {
        QVERIFY(root_.isValid());
        testing::initialiseTestEnvironment(root_);
        big_ = root_.path() + "/gross.bmp";
        other_ = root_.path() + "/anderes.bmp";
        writeFileAtomically(toFilePath(big_), encodeBmp24(grayPicture(1500, 1200)));
        writeFileAtomically(toFilePath(other_), encodeBmp24(grayPicture(1300, 1100)));
    }

    void menuSitsBetweenBearbeitenAndEinstellungen() {
        const TOrlentaRuzaruVazovizadud window({});
        QStringList menus;
        for (const QAction* menu : window.menuBar()->actions())
            menus.append(menu->text());
        QCOMPARE(menus,
                 QStringList({"&Datei", "&Bearbeiten", "&Ansicht", "&Einstellungen", "&Hilfe"}));
        QStringList items;
        for (const QAction* item : window.menuBar()->actions().at(2)->menu()->actions())
            items.append(item->objectName() + " " + item->text() + " " +
                         item->shortcut().toString());
        QCOMPARE(items, QStringList({"Vergroessern1 Ver&größern Ctrl++",
                                     "Verkleinern1 Ver&kleinern Ctrl+-",
                                     "Originalgroesse1 &Originalgröße (100 %) Ctrl+0",
                                     "AnFensteranpassen1 &An Fenster anpassen "}));
    }

    void usableFromTheFirstSuccessfulLoadOn() {
        testing::ModalDriver driver;
        TOrlentaRuzaruVazovizadud window({});
        auto enabled = [&window] {
            QStringList names;
            for (const QString& name : kViewCommands) {
                if (window.action(name)->isEnabled()) names.append(name);
            }
            return names;
        };
        QCOMPARE(enabled(), QStringList());
        const QString bad = root_.path() + "/kaputt.bmp";
        writeFileAtomically(toFilePath(bad), {'B', 'M', 'x'});
        window.Bildladen(bad);
        QCOMPARE(enabled(), QStringList());
        window.Bildladen(big_);
        QCOMPARE(enabled(), kViewCommands);
        window.Bildladen(bad);
        QCOMPARE(enabled(), kViewCommands);
        QCOMPARE(driver.messages.size(), 2);
    }

    void shortcutsAndFitZoomTheView() {
        TOrlentaRuzaruVazovizadud window({big_});
        QVERIFY(showActive(window));
        PictureView& view = viewOf(window);
        QCOMPARE(view.zoom(), 1.0);
        QCOMPARE(view.scrollPosition(), QPoint(0, 0));

        const std::pair<Qt::Key, double> keys[] = {
            {Qt::Key_Plus, 2}, {Qt::Key_Plus, 3}, {Qt::Key_Minus, 2}, {Qt::Key_0, 1}};
        for (const auto& [key, zoom] : keys) {
            QTest::keyClick(&window, key, Qt::ControlModifier);
            QCOMPARE(view.zoom(), zoom);
        }

        window.action("AnFensteranpassen1")->trigger();
        QVERIFY(view.zoom() < 1);
        QCOMPARE(view.scrollPosition(), QPoint(0, 0));
        QTRY_VERIFY(!view.horizontalScrollBar()->isVisible());
        QTRY_VERIFY(!view.verticalScrollBar()->isVisible());
        const QSize room = view.viewport()->size();
        QVERIFY(std::ceil(1500 * view.zoom()) <= room.width());
        QVERIFY(std::ceil(1200 * view.zoom()) <= room.height());
        QVERIFY(std::ceil(1500 * view.zoom()) == room.width() ||
                std::ceil(1200 * view.zoom()) == room.height());

        window.action("Vergroessern1")->trigger();
        window.action("Originalgroesse1")->trigger();
        QCOMPARE(view.zoom(), 1.0);
        window.action("Verkleinern1")->trigger();
        QCOMPARE(view.zoom(), 2.0 / 3);
    }

    // Commands that change the picture keep zoom and scroll position; loads
    // show the new picture at 100 % from the top-left corner.
    void commandsKeepOrResetTheView_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("keeps");
        QTest::newRow("rotation") << "Rotierenum90Grad1" << true;
        QTest::newRow("brightness stretch") << "Schrfen1" << true;
        QTest::newRow("commit and reload") << "Neuladen" << true;
        QTest::newRow("revert") << "Widerrufen" << false;
        QTest::newRow("open") << "oeffnen" << false;
        QTest::newRow("recent file") << "recentFile0" << false;
    }
    void commandsKeepOrResetTheView() {
        QFETCH(QString, command);
        QFETCH(bool, keeps);
        testing::ModalDriver driver;
        TOrlentaRuzaruVazovizadud window({big_});
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The recent-files list: the other picture first.
        driver.queueFileName(other_);
        window.action("oeffnen")->trigger();
        driver.queueFileName(big_);
        window.action("oeffnen")->trigger();
        QCOMPARE(window.currentFileName(), big_);

        PictureView& view = viewOf(window);
        window.action("Vergroessern1")->trigger();
        QCOMPARE(view.zoom(), 2.0);
        const QPoint scroll(700, 500);
        view.scrollTo(scroll);
        QCOMPARE(view.scrollPosition(), scroll);

        if (command == "Neuladen") {
            window.Neuladen(window.workingImage());
        } else {
            if (command == "oeffnen") driver.queueFileName(other_);
            window.action(command)->trigger();
        }
        QCOMPARE(driver.messages, QStringList());
        QCOMPARE(view.zoom(), keeps ? 2.0 : 1.0);
        QCOMPARE(view.scrollPosition(), keeps ? scroll : QPoint(0, 0));
        QVERIFY(view.picture().bitmap.width() > 0);
    }
};

QTEST_MAIN(ViewCommandsTest)
#include "ViewCommandsTest.moc"

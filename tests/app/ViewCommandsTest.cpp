// The "Ansicht" menu and what the window's commands do to the picture view's
// zoom and scroll position, driven through the real main window.

#include <QAction>
#include <QLabel>
#include <QMenuBar>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

#include "TestEnvironment.h"
#include "app/FilePath.h"
#include "app/ModalDriver.h"
#include "app/Orlentabildverbesserermain.h"
#include "app/SamePixels.h"
#include "codecs/Writers.h"
#include "dialogs/PictureView.h"
#include "image/Rotation.h"

using namespace orlenta;

namespace {

const QStringList kViewCommands = {"Vergroessern1", "Verkleinern1", "Originalgroesse1",
                                   "AnFensteranpassen1", "Vorher1"};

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
                                     "AnFensteranpassen1 &An Fenster anpassen ", "  ",
                                     "Vorher1 &Vorher zeigen (Taste halten) B"}));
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

    // The pixel under the mouse, through zoom and scroll position; nothing
    // beside the picture or once the mouse has left.
    void readoutNamesThePixelUnderTheMouse_data() {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<QPoint>("scroll");
        QTest::addColumn<QPoint>("mouse");
        QTest::addColumn<QString>("text");
        // The picture's gray at (x, y) is (x + 3 y) mod 256.
        QTest::newRow("100 %") << 1.0 << QPoint(0, 0) << QPoint(10, 20) << "x 10  y 20  Grau 70";
        QTest::newRow("100 %, scrolled")
            << 1.0 << QPoint(300, 200) << QPoint(5, 7) << "x 305  y 207  Grau 158";
        QTest::newRow("800 %") << 8.0 << QPoint(80, 16) << QPoint(15, 9) << "x 11  y 3  Grau 20";
        QTest::newRow("1/4") << 0.25 << QPoint(0, 0) << QPoint(100, 50) << "x 402  y 202  Grau 240";
        QTest::newRow("beside the picture at 1/4") << 0.25 << QPoint(0, 0) << QPoint(390, 50) << "";
    }
    void readoutNamesThePixelUnderTheMouse() {
        QFETCH(double, zoom);
        QFETCH(QPoint, scroll);
        QFETCH(QPoint, mouse);
        QFETCH(QString, text);
        TOrlentaRuzaruVazovizadud window({big_});
        window.resize(700, 500);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        PictureView& view = viewOf(window);
        view.zoomTo(zoom, {0, 0});
        view.scrollTo(scroll);
        QCOMPARE(view.scrollPosition(), scroll);
        auto* readout = window.findChild<QLabel*>("readout");
        QTest::mouseMove(view.viewport(), mouse);
        QTRY_COMPARE(readout->text(), text);

        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(view.viewport(), &leave);
        QCOMPARE(readout->text(), QString());
        QVERIFY(window.statusText().endsWith(" wurde geladen"));  // the left part stays
    }

    // Held down, B shows the picture as it was loaded; let go, the working
    // image again. Nothing changes.
    void beforeShowsThePictureAsLoaded() {
        TOrlentaRuzaruVazovizadud window({big_});
        QVERIFY(showActive(window));
        const Bitmap loaded = window.displayedPicture().bitmap;
        window.action("Rotierenum90Grad1")->trigger();
        const Bitmap rotated = window.workingImage();
        PictureView& view = viewOf(window);
        QVERIFY(testing::samePixels(view.shown(), rotated));

        QTest::keyPress(&window, Qt::Key_B);
        QVERIFY(testing::samePixels(view.shown(), loaded));
        QTest::keyRelease(&window, Qt::Key_B);
        QVERIFY(testing::samePixels(view.shown(), rotated));

        window.action("Vorher1")->trigger();  // the menu switches it on ...
        QVERIFY(testing::samePixels(view.shown(), loaded));
        window.action("Rotierenum90Grad1")->trigger();  // ... until the picture changes
        QVERIFY(!window.action("Vorher1")->isChecked());
        QVERIFY(testing::samePixels(view.shown(), window.workingImage()));
        QVERIFY(testing::samePixels(window.workingImage(), rotateTwice(loaded)));
    }

  private:
    static Bitmap rotateTwice(const Bitmap& bitmap) {
        return rotateClockwise(rotateClockwise(bitmap.toBgr24()));
    }
};

QTEST_MAIN(ViewCommandsTest)
#include "ViewCommandsTest.moc"

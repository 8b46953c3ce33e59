// The "Ansicht" menu and what the window's commands do to the picture view's
// zoom and scroll position, driven through the real main window.

#include <QAction>
#include <QApplication>
#include <QFile>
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
#include "dialogs/FrameHistogram.h"
#include "dialogs/HistogramDialog.h"
#include "dialogs/PictureView.h"
#include "image/Rotation.h"

using namespace orlenta;

namespace {

// Opens a real main window on generated gray pictures, triggers its menu actions and shortcuts,
// and checks what the picture view, the readout and the histogram dialog then show. The pictures
// follow simple formulas of x and y, so the expected zooms, readout texts and stretch levels can
// be worked out by hand. Test pictures are written to one temporary folder, the two large ones
// before the first test and the others by the tests that need them. A modal driver hands queued
// file names to the file dialogs and records the messages that appear, so no test waits for a
// person.
const QStringList kViewCommands = {"Vergroessern1",      "Verkleinern1", "Originalgroesse1",
                                   "AnFensteranpassen1", "Vorher1",      "AnzeigeStrecken1",
                                   "Histogramm1"};

// The cast to eight bits wraps the gray at 256: pixel (305, 207) has 305 + 621 = 926, stored as
// 926 - 3 * 256 = 158. Neighbours in a row and in a column differ, so a readout that is one pixel
// off shows another gray.
Bitmap grayPicture(int width, int height) {
    Bitmap bmp(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            bmp.setPixel(x, y, Graufarbe(static_cast<std::uint8_t>(x + 3 * y)));
    }
    return bmp;
}

// A frame of white level white whose samples lie in low .. low + span - 1,
// and one dead (0) and one hot (white) pixel: too few to move the 0.1 %
// points, which are low and low + span - 1.
Bitmap narrowFrame(int width, int height, int white, int low, int span) {
    // A white level up to 255 fits in 8-bit samples, anything above needs 16 bits. The readout
    // test uses both sides of this limit, with 200 and 255 against 4095 and 65535.
    Bitmap frame(width, height, white > 255 ? PixelFormat::Gray16 : PixelFormat::Gray8);
    frame.setWhiteLevel(white);
    // The factor 7 shifts the ramp from row to row, and the remainder keeps it below span. With
    // low 1000 and span 500, pixel (4, 3) gets 1000 + 25 = 1025.
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            frame.setGray(x, y, low + (x + 7 * y) % span);
    }
    // Set after the ramp, which would otherwise overwrite both pixels. The frame must therefore be
    // at least 3 wide and 2 high.
    frame.setGray(1, 1, 0);
    frame.setGray(2, 1, white);
    return frame;
}

// Gives an empty array when the file cannot be opened.
QByteArray fileBytes(const QString& name) {
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Grabs what the viewport paints, not the bitmap behind it, so a stretch that exists in the view
// alone becomes visible. Coordinates are those of the viewport; at 100 % and scroll position (0,
// 0) they equal the picture's.
QImage shownImage(PictureView& view) {
    return view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Finds the view by its object name, so the window must own a child called img. The reference is
// good for as long as the window lives.
PictureView& viewOf(const TOrlentaRuzaruVazovizadud& window) {
    return *window.findChild<PictureView*>(QStringLiteral("img"));
}

}  // namespace

// Qt Test runs the private slots in the order of declaration, after initTestCase. A slot whose
// name ends in _data fills the table for its namesake, which then runs once per row with a window
// of its own.
class ViewCommandsTest : public QObject {
    Q_OBJECT

  private:
    // Removes the folder and the files in it when the test object is destroyed.
    QTemporaryDir root_;
    // Path of a 1500 x 1200 picture, large enough to need scrolling at 100 % and above.
    QString big_;
    // Path of a second picture, 1300 x 1100, for the tests that move from one file to another.
    QString other_;

    // Shown and active, so that shortcuts reach it.
    static bool showActive(TOrlentaRuzaruVazovizadud& window) {
        // Qt delivers shortcuts to the active window, so showing alone is not enough. The result
        // is false if activation does not come in time, and callers must check it before they send
        // keys.
        window.show();
        window.activateWindow();
        return QTest::qWaitForWindowActive(&window);
    }

  private slots:
    // Prepares the environment before the first window is built, then writes the two shared
    // pictures. A failed check here makes Qt Test skip the test slots.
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
        // The texts keep their & marks, so the comparison covers the access keys as well as the
        // order.
        for (const QAction* menu : window.menuBar()->actions())
            menus.append(menu->text());
        QCOMPARE(menus,
                 QStringList({"&Datei", "&Bearbeiten", "&Ansicht", "&Einstellungen", "&Hilfe"}));
        QStringList items;
        // Index 2 is the Ansicht menu, whose place the comparison above has just settled. A
        // separator has neither name, text nor shortcut and so leaves just the two joining blanks;
        // an action without a shortcut ends in one blank.
        for (const QAction* item : window.menuBar()->actions().at(2)->menu()->actions())
            items.append(item->objectName() + " " + item->text() + " " +
                         item->shortcut().toString());
        QCOMPARE(items, QStringList(
                            {"Vergroessern1 Ver&größern Ctrl++", "Verkleinern1 Ver&kleinern Ctrl+-",
                             "Originalgroesse1 &Originalgröße (100 %) Ctrl+0",
                             "AnFensteranpassen1 &An Fenster anpassen ", "  ",
                             "Vorher1 &Vorher zeigen (Taste halten) B", "  ",
                             "AnzeigeStrecken1 Anzeige &strecken ", "Histogramm1 &Histogramm "}));
        QVERIFY(window.action("AnzeigeStrecken1")->isCheckable());
        QVERIFY(!window.action("AnzeigeStrecken1")->isChecked());
    }

    void usableFromTheFirstSuccessfulLoadOn() {
        testing::ModalDriver driver;
        TOrlentaRuzaruVazovizadud window({});
        auto enabled = [&window] {
            QStringList names;
            // Goes through the names in the order of the list, so the result equals kViewCommands
            // exactly when all of them are enabled.
            for (const QString& name : kViewCommands) {
                if (window.action(name)->isEnabled()) names.append(name);
            }
            return names;
        };
        QCOMPARE(enabled(), QStringList());
        const QString bad = root_.path() + "/kaputt.bmp";
        // Three bytes carry the BMP signature but end long before the header does, so the load
        // must fail.
        writeFileAtomically(toFilePath(bad), {'B', 'M', 'x'});
        window.Bildladen(bad);
        QCOMPARE(enabled(), QStringList());
        window.Bildladen(big_);
        QCOMPARE(enabled(), kViewCommands);
        // A failed load after a good one must not disable the commands, because the earlier
        // picture is still there to look at.
        window.Bildladen(bad);
        QCOMPARE(enabled(), kViewCommands);
        // One message for each of the two failed loads; the good load in between adds none.
        QCOMPARE(driver.messages.size(), 2);
    }

    void shortcutsAndFitZoomTheView() {
        TOrlentaRuzaruVazovizadud window({big_});
        QVERIFY(showActive(window));
        PictureView& view = viewOf(window);
        QCOMPARE(view.zoom(), 1.0);
        QCOMPARE(view.scrollPosition(), QPoint(0, 0));

        // The steps build on each other: from 100 % up to 200 % and 300 %, back to 200 %, then
        // straight to 100 %.
        const std::pair<Qt::Key, double> keys[] = {
            {Qt::Key_Plus, 2}, {Qt::Key_Plus, 3}, {Qt::Key_Minus, 2}, {Qt::Key_0, 1}};
        for (const auto& [key, zoom] : keys) {
            QTest::keyClick(&window, key, Qt::ControlModifier);
            QCOMPARE(view.zoom(), zoom);
        }

        window.action("AnFensteranpassen1")->trigger();
        QVERIFY(view.zoom() < 1);
        QCOMPARE(view.scrollPosition(), QPoint(0, 0));
        // The scroll bars may disappear only once events have been handled, hence the waiting form
        // of the check.
        QTRY_VERIFY(!view.horizontalScrollBar()->isVisible());
        QTRY_VERIFY(!view.verticalScrollBar()->isVisible());
        // Read after the bars have gone, since hiding them enlarges the viewport that the fit is
        // measured against.
        const QSize room = view.viewport()->size();
        // A partly covered pixel at the edge counts as a whole one, so the scaled size is rounded
        // up before it is compared with the room.
        QVERIFY(std::ceil(1500 * view.zoom()) <= room.width());
        QVERIFY(std::ceil(1200 * view.zoom()) <= room.height());
        // The fit must also be as large as possible: at least one side fills the viewport exactly,
        // while the other may leave a margin.
        QVERIFY(std::ceil(1500 * view.zoom()) == room.width() ||
                std::ceil(1200 * view.zoom()) == room.height());

        // Zooms in from the odd factor left by the fit, then returns to 100 %, so the step down
        // that follows starts from a known zoom.
        window.action("Vergroessern1")->trigger();
        window.action("Originalgroesse1")->trigger();
        QCOMPARE(view.zoom(), 1.0);
        window.action("Verkleinern1")->trigger();
        QCOMPARE(view.zoom(), 2.0 / 3);
    }

    // Commands that change the picture keep zoom and scroll position; loads
    // show the new picture at 100 % from the top-left corner.
    void commandsKeepOrResetTheView_data() {
        // The command column holds an action name, except for Neuladen, which the test calls as a
        // method of the window.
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
        // The queued name has to be there before the trigger, because the action runs its file
        // dialog and finishes the load before it returns.
        window.action("oeffnen")->trigger();
        driver.queueFileName(big_);
        window.action("oeffnen")->trigger();
        QCOMPARE(window.currentFileName(), big_);

        PictureView& view = viewOf(window);
        window.action("Vergroessern1")->trigger();
        QCOMPARE(view.zoom(), 2.0);
        // At 200 % the picture measures 3000 x 2400, and 2400 x 3000 once rotated, so this
        // position stays within reach and a rotation has no need to move it.
        const QPoint scroll(700, 500);
        view.scrollTo(scroll);
        QCOMPARE(view.scrollPosition(), scroll);

        // Neuladen takes a picture as its argument. Handing it the working image leaves the
        // content alone, so the check is about the view.
        if (command == "Neuladen") {
            window.Neuladen(window.workingImage());
        } else {
            // Queued for the one command that asks for a file name.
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
        // Scroll position plus mouse gives 300 + 5 = 305 and 200 + 7 = 207.
        QTest::newRow("100 %, scrolled")
            << 1.0 << QPoint(300, 200) << QPoint(5, 7) << "x 305  y 207  Grau 158";
        // Scroll positions count in zoomed pixels: (80 + 15) / 8 is 11 and (16 + 9) / 8 is 3, both
        // rounded down, and the gray is 11 + 9 = 20.
        QTest::newRow("800 %") << 8.0 << QPoint(80, 16) << QPoint(15, 9) << "x 11  y 3  Grau 20";
        // One screen pixel covers four picture pixels, here x 400 to 403, and the readout names
        // the one at its middle: 100.5 * 4 = 402, and 50.5 * 4 = 202 for y. The gray is 402 + 606
        // = 1008, less 768, which is 240.
        QTest::newRow("1/4") << 0.25 << QPoint(0, 0) << QPoint(100, 50) << "x 402  y 202  Grau 240";
        // At 1/4 the picture is 375 wide, so x 390 lies to its right but still inside the
        // viewport.
        QTest::newRow("beside the picture at 1/4") << 0.25 << QPoint(0, 0) << QPoint(390, 50) << "";
    }
    void readoutNamesThePixelUnderTheMouse() {
        QFETCH(double, zoom);
        QFETCH(QPoint, scroll);
        QFETCH(QPoint, mouse);
        QFETCH(QString, text);
        TOrlentaRuzaruVazovizadud window({big_});
        // A fixed size keeps the scroll positions and mouse points of the table independent of the
        // window's default size.
        window.resize(700, 500);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        PictureView& view = viewOf(window);
        // Zoom comes before scrolling because the scroll position is measured in the zoomed
        // picture. The check after it shows that the position was not clamped.
        view.zoomTo(zoom, {0, 0});
        view.scrollTo(scroll);
        QCOMPARE(view.scrollPosition(), scroll);
        auto* readout = window.findChild<QLabel*>("readout");
        QTest::mouseMove(view.viewport(), mouse);
        QTRY_COMPARE(readout->text(), text);

        QEvent leave(QEvent::Leave);
        // sendEvent delivers at once and does not take ownership, so the event may live on the
        // stack and the next check need not wait.
        QCoreApplication::sendEvent(view.viewport(), &leave);
        QCOMPARE(readout->text(), QString());
        QVERIFY(window.statusText().endsWith(" wurde geladen"));  // the left part stays
    }

    // A gray frame of another white level than 255 shows its sample and the
    // level; 8-bit pictures as before.
    void readoutGivesSampleAndWhiteLevel_data() {
        QTest::addColumn<int>("white");
        QTest::addColumn<QString>("text");
        // The sample at (12, 40) is 1000 + 292 % 500, or 292 % (W + 1).
        QTest::newRow("12 bits") << 4095 << "x 12  y 40  Grau 1292 / 4095";
        QTest::newRow("16 bits") << 65535 << "x 12  y 40  Grau 1292 / 65535";
        // 292 % 256 is 36; at white level 255 the readout leaves the level out.
        QTest::newRow("8 bits") << 255 << "x 12  y 40  Grau 36";
        // 292 % 201 is 91. The frame has 8-bit samples, but its level differs from 255 and is
        // therefore shown.
        QTest::newRow("white level 200") << 200 << "x 12  y 40  Grau 91 / 200";
    }
    void readoutGivesSampleAndWhiteLevel() {
        QFETCH(int, white);
        QFETCH(QString, text);
        const QString file = root_.path() + QString("/tief%1.pgm").arg(white);
        // Deep frames use samples 1000 to 1499. For the others the span of white + 1 lets the ramp
        // reach both 0 and the white level.
        const int low = white > 255 ? 1000 : 0;
        const int span = white > 255 ? 500 : white + 1;
        writeFileAtomically(toFilePath(file), pgmFileBytes(narrowFrame(100, 60, white, low, span)));
        TOrlentaRuzaruVazovizadud window({file});
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Moves elsewhere first, so that the second move changes the position even if the pointer
        // already stood at (12, 40).
        QTest::mouseMove(viewOf(window).viewport(), {30, 30});
        QTest::mouseMove(viewOf(window).viewport(), {12, 40});
        QTRY_COMPARE(window.findChild<QLabel*>("readout")->text(), text);
    }

    // "Anzeige strecken" shows the 0.1 % and 99.9 % points of the working
    // image as black and white, follows each change, and changes nothing
    // but the view: the samples, a save and the clipboard stay.
    void stretchShowsThePointsAndChangesOnlyTheView() {
        const QString file = root_.path() + "/schmal.pgm";
        writeFileAtomically(toFilePath(file), pgmFileBytes(narrowFrame(300, 200, 4095, 1000, 500)));
        TOrlentaRuzaruVazovizadud window({file});
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        PictureView& view = viewOf(window);
        // A copy that shares its pixels with the working image. A write to either would separate
        // them, which the sharing check further down relies on.
        const Bitmap loaded = window.workingImage();
        const QImage plain = shownImage(view);
        // Sample 1000 + 25 % 500 at (4, 3), shown as round(1025 * 255 / 4095).
        QCOMPARE(qRed(plain.pixel(4, 3)), 64);
        // Saved before the stretch is switched on, as the reference for the second save.
        const QString before = root_.path() + "/vorher.png";
        testing::ModalDriver driver;
        driver.queueFileName(before);
        window.action("Speichern1")->trigger();

        window.action("AnzeigeStrecken1")->trigger();
        // Each value between 1000 and 1499 occurs about 120 times in the 60000 pixels, while 0.1 %
        // is 60 pixels. The single dead pixel therefore cannot pull the low point down to 0, nor
        // the hot one the high point up.
        QCOMPARE(view.stretch(), std::optional<ViewStretch>(ViewStretch{1000, 1499, 4095}));
        const QImage stretched = shownImage(view);
        QCOMPARE(qRed(stretched.pixel(4, 3)), 13);  // round(25 * 255 / 499)
        // The dead pixel at 0 lies below the low point and the hot one at 4095 above the high
        // point; both are clamped to the ends of the display range.
        QCOMPARE(qRed(stretched.pixel(1, 1)), 0);
        QCOMPARE(qRed(stretched.pixel(2, 1)), 255);
        QVERIFY(window.workingImage() == loaded);
        // Stronger than equal content: the working image still stands on the loaded pixels, so
        // nothing wrote to it.
        QVERIFY(window.workingImage().sharesPixelsWith(loaded));
        const QString after = root_.path() + "/nachher.png";
        driver.queueFileName(after);
        window.action("Speichern1")->trigger();
        QCOMPARE(fileBytes(after), fileBytes(before));
        window.action("Kopieren1")->trigger();
        QVERIFY(window.displayedPicture().bitmap == loaded);

        // A change, here to colour of 8 bits: the points of the new working image.
        window.action("Farbpalette1")->trigger();
        // The levels after the palette change are not worked out by hand but taken from the new
        // working image, and the view has to arrive at the same ones.
        const std::optional<StretchLevels> levels =
            stretchLevels(*histogramOf(window.workingImage()));
        QVERIFY(levels.has_value());
        QCOMPARE(view.stretch(),
                 std::optional<ViewStretch>(ViewStretch{levels->low, levels->high, 255}));
        // A new picture, of another depth.
        writeFileAtomically(toFilePath(file), pgmFileBytes(narrowFrame(300, 200, 255, 10, 50)));
        // The file was rewritten under the same name, so this load brings in new content. Its ramp
        // runs from 10 to 10 + 50 - 1 = 59.
        window.Bildladen(file);
        QCOMPARE(view.stretch(), std::optional<ViewStretch>(ViewStretch{10, 59, 255}));

        window.action("AnzeigeStrecken1")->trigger();
        QCOMPARE(view.stretch(), std::nullopt);
        QCOMPARE(driver.messages, QStringList());
    }

    // A large frame is counted on a thread of its own; the view follows
    // once the count is in.
    void aLargeFrameIsStretchedOnceCounted() {
        const QString file = root_.path() + "/gross.pgm";
        writeFileAtomically(toFilePath(file),
                            pgmFileBytes(narrowFrame(1500, 1000, 16383, 3000, 500)));
        TOrlentaRuzaruVazovizadud window({file});
        PictureView& view = viewOf(window);
        window.action("AnzeigeStrecken1")->trigger();
        // The count arrives later, so the check waits, unlike in the test with the small frame.
        // The window is never shown here; the stretch must arrive all the same.
        QTRY_COMPARE(view.stretch(), std::optional<ViewStretch>(ViewStretch{3000, 3499, 16383}));
        window.action("Farbpalette1")->trigger();
        const std::optional<StretchLevels> levels =
            stretchLevels(*histogramOf(window.workingImage()));
        QTRY_COMPARE(view.stretch(),
                     std::optional<ViewStretch>(ViewStretch{levels->low, levels->high, 255}));
    }

    // "Histogramm" stays open beside the window and follows the working image.
    void histogramFollowsTheWorkingImage() {
        const QString file = root_.path() + "/histogramm.pgm";
        writeFileAtomically(toFilePath(file), pgmFileBytes(narrowFrame(300, 200, 4095, 1000, 500)));
        TOrlentaRuzaruVazovizadud window({file});
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.action("Histogramm1")->trigger();
        // The dialog is looked up among the window's children, so the window owns it and the
        // pointer must not be deleted here.
        auto* dialog = window.findChild<HistogramDialog*>();
        QVERIFY(dialog != nullptr);
        QVERIFY(dialog->isVisible());
        // No modal widget is active, so the window stays usable beside the dialog.
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        QCOMPARE(dialog->histogram(), histogramOf(window.workingImage()));
        QCOMPARE(dialog->rangeText(), "Grauwerte 0 bis 4095, 60000 Pixel");
        QCOMPARE(dialog->pointsText(), "0,1 % bei 1000, 99,9 % bei 1499");
        // 4096 possible grays share 256 bars, so a bar stands for several values.
        QCOMPARE(dialog->bars().size(), std::size_t{256});
        // Read before the switch, because barHeights depends on the scale in force.
        const std::vector<double> linear = dialog->barHeights();
        dialog->setLogarithmic(true);
        const std::vector<double> logarithmic = dialog->barHeights();
        // The lone dead pixel: a sliver in linear bars, a bar in logarithmic ones.
        QVERIFY(linear.front() < 0.01);
        QVERIFY(logarithmic.front() > 0.05);
        // Heights are relative to the tallest bar, which stands at 1.
        QCOMPARE(*std::max_element(logarithmic.begin(), logarithmic.end()), 1.0);

        window.action("Farbpalette1")->trigger();
        QCOMPARE(dialog->histogram(), histogramOf(window.workingImage()));
        // The palette command leaves an 8-bit picture, so the dialog has to take over the new
        // range along with the counts.
        QCOMPARE(dialog->histogram()->whiteLevel, 255);
        window.action("Histogramm1")->trigger();  // again: the same dialog
        QCOMPARE(window.findChildren<HistogramDialog*>().size(), 1);
        // The dialog object outlives its closing; the next line still reads it.
        dialog->close();
        QVERIFY(!dialog->isVisible());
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

        // Press and release are sent separately, so that the view can be examined while the key is
        // held.
        QTest::keyPress(&window, Qt::Key_B);
        QVERIFY(testing::samePixels(view.shown(), loaded));
        QTest::keyRelease(&window, Qt::Key_B);
        QVERIFY(testing::samePixels(view.shown(), rotated));

        window.action("Vorher1")->trigger();  // the menu switches it on ...
        QVERIFY(testing::samePixels(view.shown(), loaded));
        window.action("Rotierenum90Grad1")->trigger();  // ... until the picture changes
        QVERIFY(!window.action("Vorher1")->isChecked());
        QVERIFY(testing::samePixels(view.shown(), window.workingImage()));
        // Two rotations of the loaded picture prove that the second command worked on the working
        // image. Had it taken the picture shown by Vorher at that moment, the result would be
        // rotated just once.
        QVERIFY(testing::samePixels(window.workingImage(), rotateTwice(loaded)));
    }

  private:
    // Builds the expected half turn from two clockwise quarter turns on a 24-bit version of the
    // picture.
    static Bitmap rotateTwice(const Bitmap& bitmap) {
        return rotateClockwise(rotateClockwise(bitmap.toBgr24()));
    }
};

// Supplies main with an application object and runs the slots. The moc file is included below
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(ViewCommandsTest)
#include "ViewCommandsTest.moc"

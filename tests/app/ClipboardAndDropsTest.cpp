// Paste, copy and dropped files through the real window, with the
// application's own clipboard (offscreen) and drops made in the test.

#include <QAction>
#include <QClipboard>
#include <QDropEvent>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QtTest>
#include <random>
#include <span>
#include <utility>

#include "TestEnvironment.h"
#include "app/FilePath.h"
#include "app/ModalDriver.h"
#include "app/Orlentabildverbesserermain.h"
#include "app/SamePixels.h"
#include "codecs/Readers.h"
#include "codecs/Writers.h"

using namespace orlenta;

namespace {

// Every pixel a different colour.
Bitmap pattern(int width, int height) {
    // Red depends on the column alone and green on the row, so a swapped axis, a shift or a wrong
    // row length shows. The largest picture used, 7 by 5, reaches 40 * 6 = 240 and 30 * 4 = 120
    // and does not wrap at 256.
    Bitmap bmp(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            bmp.setPixel(x, y,
                         rgbColour(static_cast<std::uint8_t>(40 * x),
                                   static_cast<std::uint8_t>(30 * y), 200));
    }
    return bmp;
}

// Grays of their own in 24 bits, as after a repair.
Bitmap grayFrame(int width, int height) {
    // The sum may wrap: at (6, 4) it is 240 + 28 = 268, stored as 12. In the 7 by 5 picture used
    // here no gray occurs twice even so.
    Bitmap bmp(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            bmp.setPixel(x, y, Graufarbe(static_cast<std::uint8_t>(40 * x + 7 * y)));
    }
    return bmp;
}

// Colours that compress badly, so that a file of them takes its time.
Bitmap noise(int width, int height) {
    // The bitmap may start with arbitrary contents because the loop writes each of its bytes. The
    // fixed seed gives the same picture in each run.
    Bitmap bmp = Bitmap::forOverwrite(width, height);
    std::minstd_rand random(7);
    for (std::uint8_t& byte : bmp.bytes())
        byte = static_cast<std::uint8_t>(random());
    return bmp;
}

// Goes through the single components because the two colour types order them differently: Colour
// is 0x00BBGGRR, QRgb has red above blue.
QImage qtImage(const Bitmap& bitmap) {
    QImage image(bitmap.width(), bitmap.height(), QImage::Format_RGB32);
    for (int y = 0; y < bitmap.height(); ++y) {
        for (int x = 0; x < bitmap.width(); ++x) {
            const Colour c = bitmap.pixel(x, y);
            image.setPixel(x, y, qRgb(redOf(c), greenOf(c), blueOf(c)));
        }
    }
    return image;
}

// The colours an image shows, row by row.
std::vector<Colour> coloursOf(const QImage& image) {
    // pixel() looks palette entries up, so an indexed image and a 24-bit one that show the same
    // give equal lists. The alpha value is dropped.
    std::vector<Colour> colours;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            colours.push_back(rgbColour(qRed(c), qGreen(c), qBlue(c)));
        }
    }
    return colours;
}
// The same order as for a QImage, so that the two lists can be compared directly.
std::vector<Colour> coloursOf(const Bitmap& bitmap) {
    std::vector<Colour> colours;
    for (int y = 0; y < bitmap.height(); ++y) {
        for (int x = 0; x < bitmap.width(); ++x)
            colours.push_back(bitmap.pixel(x, y));
    }
    return colours;
}

// Enter comes first, as in a real drag, where a widget gets the drop only after accepting the
// enter. Both events are handled before sendEvent() returns. They merely point to data, which ends
// with this function, so the window has to take the addresses out during the drop.
void drop(QWidget& target, const QList<QUrl>& urls) {
    QMimeData data;
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &enter);
    QDropEvent dropped(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &dropped);
}

}  // namespace

// Each test builds its own window, but the clipboard is shared and outlives them. A test therefore
// fills it, or copies from its window, before it pastes.
class ClipboardAndDropsTest : public QObject {
    Q_OBJECT

  private:
    QTemporaryDir root_;
    QString pictures_;
    // Never reset, so each file written by any test gets a name of its own: bild1.bmp, bild2.gif
    // and so on.
    int counter_ = 0;

    // Returns the full name in the form the window later reports it, so tests compare it with
    // currentFileName() and with messages.
    QString write(const std::vector<std::uint8_t>& bytes, const QString& extension) {
        const QString name = pictures_ + QString("bild%1.%2").arg(++counter_).arg(extension);
        writeFileAtomically(toFilePath(name), bytes);
        return name;
    }
    // Save, revert, copy and rotate need a picture. The tests expect all four of them with one and
    // an empty list without.
    static QStringList enabledImageCommands(const TOrlentaRuzaruVazovizadud& window) {
        QStringList names;
        for (const char* name : {"Speichern1", "Widerrufen", "Kopieren1", "Rotierenum90Grad1"}) {
            if (window.action(name)->isEnabled()) names.append(name);
        }
        return names;
    }

  private slots:
    // pictures_ has to be set here, before a test calls write(). It ends in a slash because names
    // are appended to it directly.
    void initTestCase() {
        QVERIFY(root_.isValid());
        pictures_ = root_.path() + "/pictures/";
        QDir().mkpath(pictures_);
        testing::initialiseTestEnvironment(root_);
    }

    // --- paste --------------------------------------------------------------

    void pasteIntoAnEmptyProgramAndRevert() {
        // Nothing is queued: the driver is here to record messages, and the test ends by checking
        // that there were none.
        testing::ModalDriver driver;
        TOrlentaRuzaruVazovizadud window({});
        const Bitmap picture = pattern(5, 4);
        QGuiApplication::clipboard()->setImage(qtImage(picture));

        window.action("Einfgen1")->trigger();
        QVERIFY(testing::samePixels(window.workingImage(), picture));
        QVERIFY(testing::samePixels(window.displayedPicture().bitmap, picture));
        QCOMPARE(window.statusText(), QString("Von der Zwischenablage eingefügt"));
        // A paste is also written to a file of its own, which becomes the current file. Reading it
        // back below shows that it holds the same pixels.
        QCOMPARE(window.currentFileName(), window.pasteFileName());
        QCOMPARE(enabledImageCommands(window).size(), 4);
        QVERIFY(
            testing::samePixels(readPicture(toFilePath(window.pasteFileName())).bitmap, picture));

        // Gives the revert something to undo: the 5 by 4 picture stands as 4 by 5 until the next
        // command restores it.
        window.action("Rotierenum90Grad1")->trigger();
        window.action("Widerrufen")->trigger();
        QVERIFY(testing::samePixels(window.workingImage(), picture));
        QCOMPARE(driver.messages, QStringList());
    }

    void pasteAfterOpenRevertsToThePaste() {
        testing::ModalDriver driver;
        // The opened picture is 3 by 3 and the pasted one 6 by 2, so a revert to the wrong one is
        // noticed by its size alone.
        TOrlentaRuzaruVazovizadud window({write(encodeBmp24(pattern(3, 3)), "bmp")});
        const Bitmap pasted = pattern(6, 2);
        QGuiApplication::clipboard()->setImage(qtImage(pasted));
        window.action("Einfgen1")->trigger();
        window.action("Widerrufen")->trigger();
        QVERIFY(testing::samePixels(window.workingImage(), pasted));
        QCOMPARE(window.statusText(), QString("Originalbild geladen"));
    }

    void textOnTheClipboardChangesNothing() {
        TOrlentaRuzaruVazovizadud window({});
        QGuiApplication::clipboard()->setText("kein Bild");
        window.action("Einfgen1")->trigger();
        QVERIFY(window.workingImage().isEmpty());
        // Unlike a successful paste, this leaves no status text, and the commands that need a
        // picture stay disabled.
        QCOMPARE(window.statusText(), QString());
        QCOMPARE(enabledImageCommands(window), QStringList());
    }

    // What the clipboard offers becomes the working image, laid on white
    // where it is transparent; a palette stays a palette until the commit.
    void pastedPixels_data() {
        QTest::addColumn<QImage>("offered");
        QTest::addColumn<QList<uint>>("expected");  // 0x00BBGGRR
        QImage transparent(3, 1, QImage::Format_ARGB32);
        transparent.setPixel(0, 0, qRgba(255, 0, 0, 255));
        transparent.setPixel(1, 0, qRgba(255, 0, 0, 0));
        // Half transparent blue on white: red and green become 255 * (255 - 128) / 255 = 127, and
        // blue stays 255.
        transparent.setPixel(2, 0, qRgba(0, 0, 255, 128));
        QTest::newRow("alpha on white")
            << transparent << QList<uint>{0x0000FF, 0xFFFFFF, rgbColour(127, 127, 255)};
        QImage indexed(2, 1, QImage::Format_Indexed8);
        // The second entry is fully transparent black. It must come out white, so the alpha values
        // of a palette count as those of pixels do.
        indexed.setColorTable({qRgb(10, 20, 30), qRgba(0, 0, 0, 0)});
        indexed.setPixel(0, 0, 0);
        indexed.setPixel(1, 0, 1);
        QTest::newRow("palette, a transparent entry")
            << indexed << QList<uint>{rgbColour(10, 20, 30), 0xFFFFFF};
        // A single pixel takes three bytes, while QImage pads each row to a multiple of four; the
        // padding must not be taken for picture data.
        QImage single(1, 1, QImage::Format_RGB888);
        single.setPixel(0, 0, qRgb(1, 2, 3));
        QTest::newRow("one pixel") << single << QList<uint>{rgbColour(1, 2, 3)};
    }
    void pastedPixels() {
        QFETCH(QImage, offered);
        QFETCH(QList<uint>, expected);
        TOrlentaRuzaruVazovizadud window({});
        QGuiApplication::clipboard()->setImage(offered);
        window.action("Einfgen1")->trigger();
        const std::vector<Colour> colours = coloursOf(window.workingImage());
        QCOMPARE(QList<uint>(colours.begin(), colours.end()), expected);
        // The format does not follow what was offered: an indexed or 32-bit image also ends as 24
        // bits.
        QCOMPARE(window.workingImage().format(), PixelFormat::Bgr24);
    }

    void aPictureBeyondTheLimitIsRefused() {
        testing::ModalDriver driver;
        TOrlentaRuzaruVazovizadud window({});
        // 16385 * 16385 = 268468225 pixels, about 805 MB in 24 bits. The size in pixels has to be
        // checked before the image is converted, however small the offered data is.
        QImage huge(16385, 16385, QImage::Format_Mono);  // one bit a pixel: 32 MB
        // QImage becomes null when its memory cannot be had; the test would then offer no picture
        // at all.
        QVERIFY(!huge.isNull());
        QGuiApplication::clipboard()->setImage(huge);
        window.action("Einfgen1")->trigger();
        QCOMPARE(driver.messages, QStringList{"Das Bild ist zu groß"});
        QVERIFY(window.workingImage().isEmpty());
    }

    // --- copy ---------------------------------------------------------------

    // Right after opening, the picture as read goes to the clipboard, in its
    // own pixel format with its palette, not the 24-bit working image.
    void copyPutsThePictureAsRead_data() {
        QTest::addColumn<QString>("extension");
        QTest::newRow("palette GIF") << "gif";
        QTest::newRow("gray JPEG") << "jpg";
        QTest::newRow("24-bit bitmap") << "bmp";
    }
    void copyPutsThePictureAsRead() {
        QFETCH(QString, extension);
        const Bitmap picture = pattern(7, 5);
        // Each writer stores the picture in a different pixel format. GIF and JPEG also change its
        // colours, so the comparison below is with what the window read and not with this pattern.
        const QString file = write(extension == "gif"   ? encodeGif216(picture)
                                   : extension == "jpg" ? encodeJpegGray(picture)
                                                        : encodeBmp24(picture),
                                   extension);
        TOrlentaRuzaruVazovizadud window({file});
        const Bitmap& shown = window.displayedPicture().bitmap;
        window.action("Kopieren1")->trigger();

        const QImage copied = QGuiApplication::clipboard()->image();
        // The expected format follows from the bitmap the window displays, so a palette picture
        // must not arrive as 24 bits.
        QCOMPARE(copied.format(), shown.format() == PixelFormat::Indexed8 ? QImage::Format_Indexed8
                                                                          : QImage::Format_BGR888);
        QVERIFY(coloursOf(copied) == coloursOf(shown));
        QCOMPARE(window.statusText(), QString("In die Zwischenablage kopiert"));
    }

    // Another program is offered a bitmap first, then a PNG, both made by
    // our writers: gray pixels as 8-bit gray, colours as 24 bits.
    void copyOffersABitmapThenAPng_data() {
        QTest::addColumn<bool>("colours");
        QTest::addColumn<int>("bitsPerPixel");
        QTest::newRow("gray frame") << false << 8;
        QTest::newRow("colours") << true << 24;
    }
    void copyOffersABitmapThenAPng() {
        QFETCH(bool, colours);
        QFETCH(int, bitsPerPixel);
        Bitmap picture = pattern(7, 5);
        if (!colours) picture = grayFrame(7, 5);
        // Both pictures are opened from a 24-bit file. The 8 bits expected for the gray frame
        // therefore have to come from looking at its colours, not from the file's format.
        TOrlentaRuzaruVazovizadud window({write(encodeBmp24(picture), "bmp")});
        window.action("Kopieren1")->trigger();

        const QMimeData* offered = QGuiApplication::clipboard()->mimeData();
        QVERIFY(offered != nullptr);
        // The order matters: a program that takes the first format it understands gets the bitmap.
        QCOMPARE(offered->formats(), QStringList({"image/bmp", "image/png"}));
        // Each format is read back with the reader that belongs to it, so the bytes must form a
        // complete file. The span points into bytes, which has to live until the decoding is done.
        for (const auto& [format, decode] :
             {std::pair{"image/bmp", &decodeBmp}, std::pair{"image/png", &decodePng}}) {
            const QByteArray bytes = offered->data(format);
            const Picture file = decode(std::span(
                reinterpret_cast<const std::uint8_t*>(bytes.data()), std::size_t(bytes.size())));
            QCOMPARE(file.bitsPerPixel, bitsPerPixel);
            // The gray file decodes to 8 bits, so it is brought to 24 bits before the comparison.
            QVERIFY(testing::samePixels(file.bitmap.toBgr24(), picture));
        }
        // Pasted here again, it is the picture as copied.
        window.action("Rotierenum90Grad1")->trigger();
        testing::ModalDriver driver;
        driver.queueButton(QMessageBox::No);  // the rotation need not be saved
        window.action("Einfgen1")->trigger();
        QVERIFY(testing::samePixels(window.workingImage(), picture));
    }

    // While a large file is made, timers and painting go on; the clipboard
    // may even drop the picture meanwhile.
    void theWindowLivesWhileAPasteWaits() {
        // 2500 * 2000 pixels of noise are 15000000 bytes that hardly shrink, so making the PNG
        // lasts long enough for the timers below to fire.
        TOrlentaRuzaruVazovizadud window({write(encodeBmp24(noise(2500, 2000)), "bmp")});
        window.action("Kopieren1")->trigger();
        const QMimeData* offered = QGuiApplication::clipboard()->mimeData();
        // Becomes null when the object is deleted. After the call of data() only this pointer may
        // be asked, since offered then points to nothing.
        const QPointer<const QMimeData> kept(offered);
        int ticks = 0;
        QTimer ticking;
        connect(&ticking, &QTimer::timeout, this, [&ticks] { ++ticks; });
        ticking.start(1);
        // Runs inside the call of data() below, the first place where the event loop turns again.
        // The object that makes the file is thus deleted in the middle of its own call, which must
        // still return the whole PNG.
        QTimer::singleShot(2, this, [] { QGuiApplication::clipboard()->clear(); });
        const QByteArray png = offered->data("image/png");
        // The timer can only have fired while data() was waiting, as the test runs no event loop
        // elsewhere.
        QVERIFY(ticks > 0);
        QVERIFY(kept.isNull());  // gone while its file was made
        const Picture file = decodePng(
            std::span(reinterpret_cast<const std::uint8_t*>(png.data()), std::size_t(png.size())));
        QCOMPARE(file.bitmap.width(), 2500);
    }

    // --- dropped files ------------------------------------------------------

    void droppedFilesLoadInTurn() {
        const QString first = write(encodeBmp24(pattern(2, 2)), "bmp");
        // Has the signature of a bitmap but ends after five bytes. It stands between two good
        // files to show that a failure does not stop the rest.
        const QString broken = write({'B', 'M', 1, 2, 3}, "bmp");
        const Bitmap last = pattern(4, 3);
        const QString third = write(encodePng(last), "png");
        testing::ModalDriver driver;
        TOrlentaRuzaruVazovizadud window({});

        drop(window,
             {QUrl::fromLocalFile(first), QUrl::fromLocalFile(broken), QUrl::fromLocalFile(third)});
        // The drop only queues the names. This runs the event loop until the queue is empty and
        // fails if that takes too long.
        QTRY_VERIFY(window.pendingDrops().isEmpty());
        QCOMPARE(driver.messages, QStringList{broken + " kann nicht geladen werden !"});
        QVERIFY(testing::samePixels(window.workingImage(), last));
        QCOMPARE(window.currentFileName(), third);
        QCOMPARE(window.statusText(), third + " wurde geladen");
    }

    void aDroppedFolderOrRemoteAddressLoadsNothing() {
        const QString file = write(encodeBmp24(pattern(2, 2)), "bmp");
        testing::ModalDriver driver;
        TOrlentaRuzaruVazovizadud window({file});
        // A copy, not a reference, as the window's image could change under a reference and the
        // comparison would then always hold.
        const Bitmap before = window.workingImage();
        drop(window, {QUrl::fromLocalFile(pictures_), QUrl("https://example.org/bild.png")});
        QTRY_VERIFY(window.pendingDrops().isEmpty());
        // Nothing is expected to happen, so there is no state to wait for; the pause gives a
        // mistaken late load time to show.
        QTest::qWait(20);
        QVERIFY(testing::samePixels(window.workingImage(), before));
        QCOMPARE(window.currentFileName(), file);
        // A folder or a remote address is passed over silently, unlike a broken file, which gets a
        // message.
        QCOMPARE(driver.messages, QStringList());
    }

    // Hundreds of files load one per pass of the event loop: the drop
    // returns at once, and the window handles other events between files.
    void aLargeDropLeavesTheWindowResponsive() {
        TOrlentaRuzaruVazovizadud window({});
        QList<QUrl> urls;
        for (int i = 0; i < 300; ++i)
            urls.append(QUrl::fromLocalFile(pictures_ + QString("fehlt%1.bmp").arg(i)));
        drop(window, urls);
        // All 300 are still waiting, so the drop itself has loaded none.
        QCOMPARE(window.pendingDrops().size(), 300);
        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
        // An interval of 0 fires on each pass of the event loop. Loading everything in one pass
        // would give hardly a tick, while one file per pass gives many; 10 is a loose lower bound.
        ticker.start(0);
        QTRY_VERIFY(window.pendingDrops().isEmpty());
        QVERIFY(ticks > 10);
    }

    // Counted in UTF-16 units, as the system's file names are; a character
    // outside the basic plane takes two and is never cut in half.
    void aLongDroppedNameIsCutTo260Characters() {
        TOrlentaRuzaruVazovizadud window({});
        const QString wide = QString::fromUcs4(U"\U0001D538");
        // The slash makes it an absolute path and also shifts the two-unit characters to odd
        // positions, so that the limit of 260 falls into the middle of one. The whole name has 1 +
        // 400 + 100 = 501 units.
        QString name = "/";
        for (int i = 0; i < 200; ++i)
            name += wide;
        name += QString(100, 'a');
        drop(window, {QUrl::fromLocalFile(name)});
        // 1 + 2 * 129 = 259 units. The 260th would be the first half of the 130th wide character,
        // so that character is left out entirely and the name stays one unit below the limit.
        QCOMPARE(window.pendingDrops(), QStringList{name.left(1 + 2 * 129)});
        QTRY_VERIFY(window.pendingDrops().isEmpty());
    }
};

// The test class is declared in this source with Q_OBJECT, so its moc code has to be included
// after it.
QTEST_MAIN(ClipboardAndDropsTest)
#include "ClipboardAndDropsTest.moc"

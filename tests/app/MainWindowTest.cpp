// The main window driven as a user would, under the offscreen platform.

#include <QAction>
#include <QDesktopServices>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QtTest>

#include "TestEnvironment.h"
#include "app/ModalDriver.h"
#include "app/Orlentabildverbesserermain.h"
#include "app/SamePixels.h"
#include "codecs/Readers.h"
#include "codecs/Writers.h"
#include "env/Environment.h"
#include "env/UserStore.h"

using namespace orlenta;

// Takes the addresses handed to the desktop instead of opening them.
class UrlRecorder : public QObject {
    Q_OBJECT
  public:
    QList<QUrl> opened;
  public slots:
    void open(const QUrl& url) { opened.append(url); }
};

namespace {

// Item names that need a picture. With no picture loaded enabledItems must return none of them,
// after a successful load all of them, so an item added to this group in the window has to be
// added here as well.
const QStringList kImageCommands = {
    "Speichern1",
    "Widerrufen",
    "Zeilenauffllen1",
    "Vorschau",
    "Kopieren1",
    "Farbpalette1",
    "Pixelfehlereliminieren1",
    "Zeilenfehlereliminieren1",
    "FehlendePixels",
    "Maskeentfernen",
    "Schrfen1",
    "Rotierenum90Grad1",
};
// Items usable with or without a picture. The two lists must not overlap: enabledItems walks both
// joined together, so a name in both would come out twice and no longer match the sorted list of a
// window without a picture.
const QStringList kAlwaysEnabled = {"oeffnen", "Beenden1", "Einfgen1",         "Grenzwert1",
                                    "Hilfe2",  "Info1",    "NeueVersionholen1"};

// QString holds UTF-16, and std::filesystem::path converts a char16_t string to the platform's own
// encoding itself, so a name with umlauts does not pass through a locale-dependent 8-bit string.
std::filesystem::path toPath(const QString& name) {
    return std::filesystem::path(name.toStdU16String());
}

// An 8-bit gray bitmap whose pixel (x, y) has gray value 10 * x + y.
Bitmap grayRamp(int width, int height) {
    Bitmap bmp(width, height, PixelFormat::Indexed8);
    std::vector<Colour> table;
    // Entry i of the table is gray i, so the index stored in a pixel is also its gray value. The
    // shared-pixel check in loadsTheFirstCommandLineFile rests on this.
    for (int i = 0; i < 256; ++i)
        table.push_back(Graufarbe(static_cast<std::uint8_t>(i)));
    bmp.setColourTable(table);
    for (int y = 0; y < height; ++y) {
        // The sum is cut to 8 bits, so it equals 10 * x + y only up to 255. The default 4 by 3
        // picture ends at 10 * 3 + 2 = 32.
        for (int x = 0; x < width; ++x)
            bmp.row(y)[x] = static_cast<std::uint8_t>(10 * x + y);
    }
    return bmp;
}

}  // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

  private:
    // Removes the folder and everything written into it when the test object goes.
    QTemporaryDir root_;
    // Ends in a slash, so the helpers append the bare file name. Empty until initTestCase has run.
    QString pictures_;

    // Returns the full name, which is the form the window repeats in its status text and in
    // currentFileName.
    QString writeGrayBmp(const QString& fileName, int width = 4, int height = 3) {
        const QString name = pictures_ + fileName;
        writeFileAtomically(toPath(name), encodeBmp(grayRamp(width, height)));
        return name;
    }
    // Writes the bytes as they are, for files that must fail to load. The QFile closes on return,
    // so the content is on disk before a window reads it.
    QString writeBytes(const QString& fileName, const QByteArray& bytes) {
        const QString name = pictures_ + fileName;
        QFile file(name);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return name;
    }

    static QStringList enabledItems(const TOrlentaRuzaruVazovizadud& window) {
        QStringList names;
        for (const QString& name : kImageCommands + kAlwaysEnabled) {
            if (window.action(name)->isEnabled()) names.append(name);
        }
        names.sort();
        return names;
    }
    static QStringList sorted(QStringList names) {
        names.sort();
        return names;
    }

  private slots:
    // Runs once before the tests. The folder has to exist before a helper writes into it, and the
    // environment is set up before the first window is built.
    void initTestCase() {
        QVERIFY(root_.isValid());
        pictures_ = root_.path() + "/pictures/";
        QDir().mkpath(pictures_);
        testing::initialiseTestEnvironment(root_);
    }

    void startsWithoutPictureAndOnlyTheAlwaysUsableItems() {
        const TOrlentaRuzaruVazovizadud window({});
        QCOMPARE(window.windowTitle(), QString("Orlenta Bilder Verbesserer"));
        QVERIFY(window.windowIcon().availableSizes().contains(QSize(64, 64)));
        QVERIFY(window.workingImage().isEmpty());
        QVERIFY(window.displayedPicture().bitmap.isEmpty());
        QCOMPARE(window.statusText(), QString());
        QCOMPARE(enabledItems(window), sorted(kAlwaysEnabled));
        QVERIFY(!window.previewOn());
    }

    void loadsTheFirstCommandLineFile() {
        const QString first = writeGrayBmp("erste.bmp");
        // Of another size than the first file, so the width check below would notice if the second
        // one had been loaded instead.
        const QString second = writeGrayBmp("zweite.bmp", 2, 2);
        const TOrlentaRuzaruVazovizadud window({first, second});

        QCOMPARE(window.statusText(), first + " wurde geladen");
        QCOMPARE(window.currentFileName(), first);
        QCOMPARE(enabledItems(window), sorted(kImageCommands + kAlwaysEnabled));
        // The displayed picture stays 8-bit, the working image is a gray
        // frame on the same pixels.
        const Picture& shown = window.displayedPicture();
        QCOMPARE(shown.bitmap.format(), PixelFormat::Indexed8);
        QVERIFY(shown.source.has_value());
        const Bitmap& working = window.workingImage();
        QCOMPARE(working.format(), PixelFormat::Gray8);
        // Gray8 and Indexed8 with the gray ramp table use the same byte for the same colour, so
        // the working image can share the block instead of copying it.
        QVERIFY(working.sharesPixelsWith(shown.bitmap));
        QCOMPARE(working.width(), 4);
        QCOMPARE(working.pixel(3, 2), Graufarbe(32));
    }

    void badFilesShowTheLoadErrorAndChangeNothing() {
        const QString good = writeGrayBmp("gut.bmp");
        const QString cases[] = {
            writeBytes("leer.png", {}),
            writeBytes("kaputt.bmp", "BM garbage"),
            writeBytes("bild.xyz", "whatever"),
            writeBytes("bild.emf", "whatever"),
        };
        testing::ModalDriver driver;
        // The driver already exists here: it answers from a timer, which fires inside the event
        // loop of the message box that Bildladen opens.
        TOrlentaRuzaruVazovizadud window({good});
        const Bitmap before = window.workingImage();
        for (const QString& bad : cases) {
            window.Bildladen(bad);
            QCOMPARE(driver.messages.value(driver.messages.size() - 1),
                     bad + " kann nicht geladen werden !");
            QCOMPARE(window.statusText(), good + " wurde geladen");
            QCOMPARE(window.currentFileName(), good);
            QVERIFY(testing::samePixels(window.workingImage(), before));
            QCOMPARE(enabledItems(window), sorted(kImageCommands + kAlwaysEnabled));
        }
        // Together with the check of the last message in each round, this proves one message box
        // per bad file, four in all.
        QCOMPARE(driver.messages.size(), std::size(cases));
    }

    void unreadableCommandLineFileLeavesNoImage() {
        const QString bad = writeBytes("defekt.gif", "GIF89a");
        testing::ModalDriver driver;
        // The load happens while the window is constructed, so the driver has to be running before
        // this line.
        const TOrlentaRuzaruVazovizadud window({bad});
        QCOMPARE(driver.messages, QStringList{bad + " kann nicht geladen werden !"});
        QCOMPARE(enabledItems(window), sorted(kAlwaysEnabled));
    }

    void missingFileIsSilent() {
        testing::ModalDriver driver;
        const QString good = writeGrayBmp("da.bmp");
        TOrlentaRuzaruVazovizadud window({good});
        // A name without a file is treated differently from a file that cannot be read: no message
        // appears, and picture, status and current name stay.
        window.Bildladen(pictures_ + "gibt-es-nicht.bmp");
        QCOMPARE(driver.messages, QStringList());
        QCOMPARE(window.statusText(), good + " wurde geladen");
        QCOMPARE(window.currentFileName(), good);
    }

    void commitAndReloadKeepsTheUsersFile() {
        const QString name = writeGrayBmp("nutzer.bmp");
        TOrlentaRuzaruVazovizadud window({name});
        // Differs from the loaded 4 by 3 picture in size as well as in content, so a leftover of
        // the old image cannot pass the comparisons.
        Bitmap changed(2, 3);
        changed.setPixel(1, 2, 0x00123456u);
        window.Neuladen(changed);

        // The status text names the commit file, yet no such file exists after the commit, and the
        // user's file remains the current one.
        QVERIFY(!QFile::exists(window.commitFileName()));
        QCOMPARE(window.currentFileName(), name);
        QVERIFY(testing::samePixels(window.workingImage(), changed));
        QCOMPARE(window.displayedPicture().bitmap.format(), PixelFormat::Bgr24);
        QVERIFY(testing::samePixels(window.displayedPicture().bitmap, changed));
        QCOMPARE(window.statusText(), window.commitFileName() + " wurde geladen");
    }

    void previewTogglesAndIsOffAtStart() {
        TOrlentaRuzaruVazovizadud window({writeGrayBmp("v.bmp")});
        QVERIFY(!window.previewOn());
        window.action("Vorschau")->trigger();
        QVERIFY(window.previewOn());
        window.action("Vorschau")->trigger();
        QVERIFY(!window.previewOn());
    }

    void helpOpensTheOverviewPage() {
        UrlRecorder recorder;
        for (const char* scheme : {"file", "http", "https"})
            QDesktopServices::setUrlHandler(scheme, &recorder, "open");
        TOrlentaRuzaruVazovizadud window({});
        window.action("Hilfe2")->trigger();
        // The handlers go before the checks, because a failing QCOMPARE returns from the function
        // at once and would leave them pointing at a recorder that no longer exists.
        for (const char* scheme : {"file", "http", "https"})
            QDesktopServices::unsetUrlHandler(scheme);

        QCOMPARE(recorder.opened,
                 QList<QUrl>{testing::expectedHelpPage("orlenta-bildverbesserer.html")});
        // The comparison above has already established that there is exactly one entry, so front()
        // has something to return.
        QVERIFY(testing::pageExists(recorder.opened.front()));
    }
};

QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"

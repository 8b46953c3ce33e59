// Opening, saving, reverting and the recent-files list, through the real
// menu items and file dialogs.

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QtTest>

#include "TestEnvironment.h"
#include "app/FilePath.h"
#include "app/ModalDriver.h"
#include "app/Orlentabildverbesserermain.h"
#include "codecs/Readers.h"
#include "codecs/Writers.h"
#include "env/Environment.h"
#include "env/UserStore.h"

using namespace orlenta;

namespace {

// The key under which the user store keeps the recent files, as values F0 to F4 with the newest in
// F0. The tests read it to see what a closed window left behind.
const QString kRecentKey =
    QStringLiteral("HKEY_CURRENT_USER\\Software\\Orlenta Ruzaruvazovizadud\\MRU Items");

// Gray values that grow by 7 to the right and by 1 downwards. The largest picture used is 8 by 8,
// ending at 7 * 7 + 7 = 56, so nothing wraps. In the 5 by 4 default each pixel has its own gray.
Bitmap ramp(int width, int height) {
    Bitmap bmp(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            bmp.setPixel(x, y, Graufarbe(static_cast<std::uint8_t>(x * 7 + y)));
    }
    return bmp;
}

// Gives an empty array if the file cannot be opened, so a check for a signature fails when nothing
// was written.
QByteArray contents(const QString& name) {
    QFile file(name);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// Picks the entries by object name, in menu order. The prefix leaves out the other items of the
// same menu, among them clearRecentFiles.
QStringList recentMenuCaptions(const TOrlentaRuzaruVazovizadud& window) {
    QStringList captions;
    for (QAction* item : window.findChild<QMenu*>("Datei1")->actions()) {
        if (item->objectName().startsWith("recentFile")) captions.append(item->text());
    }
    return captions;
}

}  // namespace

// The tests share one user store, so the recent files that one window stores are there for the
// next test's window. Qt Test runs the slots in the order they are declared, and some tests depend
// on that order.
class FileCommandsTest : public QObject {
    Q_OBJECT

  private:
    QTemporaryDir root_;
    QString pictures_;
    int counter_ = 0;

    // A new numbered folder for each call, with a trailing slash, so tests can use plain names
    // such as a.bmp without meeting each other's files.
    QString newFolder() {
        const QString folder = pictures_ + QString::number(++counter_) + "/";
        QDir().mkpath(folder);
        return folder;
    }
    // The folder must exist already, which is why callers pass a name built from newFolder().
    // Returns the name, so that writing and opening fit in one expression.
    QString writeBmp(const QString& name, const Bitmap& bitmap = ramp(5, 4)) {
        writeFileAtomically(toFilePath(name), encodeBmp24(bitmap));
        return name;
    }
    // Opens the store afresh from its file on each call, so it shows what has been stored and not
    // what a window still holds. Call it after close(). Each entry reads like "F0=/path/a.bmp",
    // which checks position and name together.
    static QStringList storedRecentFiles() {
        const env::UserStore store(env::environment().userStoreFile());
        QStringList names;
        for (const QString& value : store.valueNames(kRecentKey)) {
            names.append(value + "=" + store.readString(kRecentKey, value, {}));
        }
        return names;
    }

  private slots:
    void initTestCase() {
        QVERIFY(root_.isValid());
        pictures_ = root_.path() + "/pictures/";
        QDir().mkpath(pictures_);
        testing::initialiseTestEnvironment(root_);
    }

    void openLoadsAndListsTheFile() {
        const QString name = writeBmp(newFolder() + "a.bmp");
        testing::ModalDriver driver;
        TOrlentaRuzaruVazovizadud window({});
        // The answer is queued before the command is triggered, because the file dialog is modal
        // and trigger() does not return until it has been answered.
        driver.queueFileName(name);
        window.action("oeffnen")->trigger();
        QCOMPARE(window.statusText(), name + " wurde geladen");
        QCOMPARE(window.currentFileName(), name);
        // value(0) gives an empty string for an empty menu, so a missing entry fails the
        // comparison instead of stopping the program. Only the number with its shortcut mark is
        // compared, not how the path is shown.
        QCOMPARE(recentMenuCaptions(window).value(0).left(3), QString("&1 "));

        // A cancelled dialog changes nothing.
        driver.queueFileName({});
        window.action("oeffnen")->trigger();
        QCOMPARE(window.currentFileName(), name);
    }

    void saveWritesByExtension_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QByteArray>("magic");
        QTest::newRow("no extension gets .jpg") << "bild"
                                                << "bild.jpg" << QByteArray("\xFF\xD8");
        // The extension is matched without regard to case but kept as typed in the file name.
        QTest::newRow("upper-case JPG") << "bild.JPG"
                                        << "bild.JPG" << QByteArray("\xFF\xD8");
        // GIF8 begins both GIF87a and GIF89a, so either version passes.
        QTest::newRow("gif") << "bild.gif"
                             << "bild.gif" << QByteArray("GIF8");
        // The hex escape ends at the P, which is no hex digit; a letter from A to F there would be
        // read as part of the number.
        QTest::newRow("png") << "bild.png"
                             << "bild.png" << QByteArray("\x89PNG");
        QTest::newRow("bmp") << "bild.bmp"
                             << "bild.bmp" << QByteArray("BM");
    }
    void saveWritesByExtension() {
        QFETCH(QString, typed);
        QFETCH(QString, written);
        QFETCH(QByteArray, magic);
        const QString folder = newFolder();
        const QString opened = writeBmp(folder + "quelle.bmp");
        testing::ModalDriver driver;
        TOrlentaRuzaruVazovizadud window({opened});
        driver.queueFileName(folder + typed);
        window.action("Speichern1")->trigger();

        QCOMPARE(driver.messages, QStringList());
        QCOMPARE(window.statusText(), folder + written + " wurde gespeichert");
        QVERIFY(contents(folder + written).startsWith(magic));
        // Saving under another name does not make that file the current one; the window keeps the
        // one it opened.
        QCOMPARE(window.currentFileName(), opened);
    }

    void displayedPictureSavesItsOwnBytesUntilChanged() {
        const QString folder = newFolder();
        const QString jpeg = folder + "foto.jpg";
        writeFileAtomically(toFilePath(jpeg), encodeJpegGray(ramp(8, 8)));
        testing::ModalDriver driver;
        TOrlentaRuzaruVazovizadud window({jpeg});

        driver.queueFileName(folder + "kopie.bmp");
        window.action("Speichern1")->trigger();
        // The name says .bmp, yet the file holds the JPEG's bytes unchanged, because the picture
        // on show is still the one that was read.
        QCOMPARE(contents(folder + "kopie.bmp"), contents(jpeg));

        // Handing the window its own working image counts as a change although no pixel differs.
        // From here on saving encodes the picture by its extension, so the same target now starts
        // with BM and not with the JPEG signature.
        window.Neuladen(window.workingImage());
        driver.queueFileName(folder + "kopie.bmp");
        window.action("Speichern1")->trigger();
        QVERIFY(contents(folder + "kopie.bmp").startsWith("BM"));
    }

    void revertReloadsTheOpenedFileAfterChangesAndSaves() {
        const QString folder = newFolder();
        const QString opened = writeBmp(folder + "a.bmp", ramp(5, 3));
        testing::ModalDriver driver;
        TOrlentaRuzaruVazovizadud window({opened});
        const Bitmap original = window.workingImage();

        window.action("Rotierenum90Grad1")->trigger();
        // The 5 by 3 picture is now 3 wide, which proves that there is a change to revert.
        QCOMPARE(window.workingImage().width(), 3);
        // The save in between must not move the point of return. Had b.jpg become the original,
        // the revert would bring back the turned picture.
        driver.queueFileName(folder + "b.jpg");
        window.action("Speichern1")->trigger();
        window.action("Widerrufen")->trigger();

        QCOMPARE(window.statusText(), QString("Originalbild geladen"));
        QCOMPARE(window.currentFileName(), opened);
        QVERIFY(window.workingImage() == original);
    }

    void failedSaveReportsAndKeepsTheStatus() {
        const QString folder = newFolder();
        const QString opened = writeBmp(folder + "a.bmp");
        testing::ModalDriver driver;
        TOrlentaRuzaruVazovizadud window({opened});
        // The parent of the target is a file, so nothing can be written there.
        const QString target = opened + "/b.png";
        // The target looks like a.bmp/b.png. No folder can be made at a.bmp while that file is
        // there, so the save fails whatever rights the user has.
        driver.queueFileName(target);
        window.action("Speichern1")->trigger();

        QCOMPARE(driver.messages.size(), 1);
        // The status still tells of the load, so a failed save never claims success. The line
        // below checks that the file standing in the way was not overwritten.
        QCOMPARE(window.statusText(), opened + " wurde geladen");
        QVERIFY(contents(opened).startsWith("BM"));
    }

    void recentFilesKeepFiveNewestAndPersist() {
        const QString folder = newFolder();
        QStringList names;
        // Six files for a list of five: after opening f0 to f5 in turn, f0 has fallen off and the
        // list is f5, f4, f3, f2, f1.
        for (int i = 0; i < 6; ++i)
            names.append(writeBmp(folder + QString("f%1.bmp").arg(i)));
        testing::ModalDriver driver;
        {
            TOrlentaRuzaruVazovizadud window({});
            for (const QString& name : names) {
                driver.queueFileName(name);
                window.action("oeffnen")->trigger();
            }
            // Opening one already listed moves it to the top.
            driver.queueFileName(names[3]);
            window.action("oeffnen")->trigger();
            QCOMPARE(recentMenuCaptions(window).size(), 5);
            // Closing stores the list, so the stored values are read only after this block.
            window.close();
        }
        // Opening f3 again moved it from third place to the top and left the others in order: f3,
        // f5, f4, f2, f1.
        QCOMPARE(storedRecentFiles(),
                 QStringList({"F0=" + names[3], "F1=" + names[5], "F2=" + names[4],
                              "F3=" + names[2], "F4=" + names[1]}));

        // A deleted file drops out when a load finds it gone; the chosen entry comes back on top.
        QFile::remove(names[2]);
        QFile::remove(names[4]);
        {
            TOrlentaRuzaruVazovizadud window({});
            // Still five, although two files are gone: starting the program does not look for
            // them.
            QCOMPARE(recentMenuCaptions(window).size(), 5);
            // The entries are numbered from 0, so this is the third one. Finding f4 missing
            // removes f4 and f2, and then f4 goes back on top as the chosen one, which leaves f4,
            // f3, f5, f1.
            window.findChild<QAction*>("recentFile2")->trigger();  // names[4], deleted
            QCOMPARE(driver.messages, QStringList());
            window.close();
        }
        QCOMPARE(storedRecentFiles(), QStringList({"F0=" + names[4], "F1=" + names[3],
                                                   "F2=" + names[5], "F3=" + names[1]}));

        {
            TOrlentaRuzaruVazovizadud window({});
            window.findChild<QAction*>("clearRecentFiles")->trigger();
            QCOMPARE(recentMenuCaptions(window), QStringList());
            window.close();
        }
        QCOMPARE(storedRecentFiles(), QStringList());
    }

    // Two copies of the program open at once, each opening a file of its own,
    // closing one after the other: the list keeps both.
    void twoCopiesClosingKeepEachOthersRecentFiles() {
        const QString folder = newFolder();
        const QString old = writeBmp(folder + "alt.bmp");
        const QString first = writeBmp(folder + "erste.bmp");
        const QString second = writeBmp(folder + "zweite.bmp");
        testing::ModalDriver driver;
        {
            // The list is empty at this point, since the test before ended by clearing it. After
            // this block it holds alt.bmp alone, the state both copies start from.
            TOrlentaRuzaruVazovizadud window({});
            driver.queueFileName(old);
            window.action("oeffnen")->trigger();
            window.close();
        }
        {
            TOrlentaRuzaruVazovizadud one({});
            TOrlentaRuzaruVazovizadud other({});
            driver.queueFileName(first);
            one.action("oeffnen")->trigger();
            driver.queueFileName(second);
            other.action("oeffnen")->trigger();
            // This stores erste, alt. The second copy knows only zweite, alt when it closes, so it
            // has to merge with what is stored by then; writing its own list as it stands would
            // lose erste.bmp.
            one.close();
            other.close();
        }
        QCOMPARE(storedRecentFiles(), QStringList({"F0=" + second, "F1=" + first, "F2=" + old}));
        QCOMPARE(driver.messages, QStringList());
    }

    // An entry on disk that was not there at loading was added by another copy and is taken over;
    // one that was there at loading but is missing from ours was dropped on purpose and stays out.
    // The result is cut to five.
    void mergedRecentFilesKeepTheOthersNewEntries_data() {
        QTest::addColumn<QStringList>("ours");
        QTest::addColumn<QStringList>("asLoaded");
        QTest::addColumn<QStringList>("onDisk");
        QTest::addColumn<QStringList>("merged");
        const QStringList loaded = {"a", "b", "c", "d", "e"};
        QTest::newRow("nobody else wrote") << QStringList{"x", "a", "b", "c", "d"} << loaded
                                           << loaded << QStringList{"x", "a", "b", "c", "d"};
        // y is new on disk and goes behind x, which ours opened. That makes six names, so d falls
        // off the end.
        QTest::newRow("both opened one")
            << QStringList{"x", "a", "b", "c", "d"} << loaded
            << QStringList{"y", "a", "b", "c", "d"} << QStringList{"x", "y", "a", "b", "c"};
        // Ours moved c to the top, so Y comes after it. The c on disk is not added a second time,
        // and e is the one that no longer fits.
        QTest::newRow("ours reopened an old one")
            << QStringList{"c", "a", "b", "d", "e"} << loaded
            << QStringList{"Y", "a", "b", "c", "d"} << QStringList{"c", "Y", "a", "b", "d"};
        // The names a to d were known at loading, so clearing removes them for good; only y was
        // unknown to ours and survives.
        QTest::newRow("ours cleared, the other's stays")
            << QStringList{} << loaded << QStringList{"y", "a", "b", "c", "d"} << QStringList{"y"};
        QTest::newRow("dropped by ours stays dropped")
            << QStringList{"a", "c", "e"} << loaded << loaded << QStringList{"a", "c", "e"};
        // x and X count as one file, and so do a and A. The spelling in ours is the one kept.
        QTest::newRow("names differ in case only")
            << QStringList{"X", "a"} << QStringList{"a"} << QStringList{"x", "A"}
            << QStringList{"X", "a"};
    }

    void mergedRecentFilesKeepTheOthersNewEntries() {
        QFETCH(QStringList, ours);
        QFETCH(QStringList, asLoaded);
        QFETCH(QStringList, onDisk);
        QFETCH(QStringList, merged);
        QCOMPARE(mergedRecentFiles(ours, asLoaded, onDisk), merged);
    }

    // Last: the report is once per process. The per-user store is a folder
    // here, so the recent files cannot be stored at any close.
    void settingsThatCannotBeStoredAreReportedOnce() {
        const QString store = env::environment().userStoreFile();
        // The file has to go first, because no folder can be made where a file stands. The inner
        // folder keeps the new one from being empty and lets the test check at the end that it was
        // left alone.
        QFile::remove(store);
        QVERIFY(QDir().mkpath(store + "/drin"));
        testing::ModalDriver driver;
        for (int copy = 0; copy < 2; ++copy) {
            TOrlentaRuzaruVazovizadud window({});
            // The first window starts with no message and the second with the one left by the
            // first one's close. The second close adds none, so the total stays at one.
            QCOMPARE(driver.messages.size(), copy);  // starts with the defaults, silently
            driver.queueFileName(writeBmp(newFolder() + "a.bmp"));
            window.action("oeffnen")->trigger();
            window.close();
        }
        QCOMPARE(driver.messages,
                 QStringList("Die Datei \"" + store +
                             "\" kann nicht gespeichert werden: dort steht ein Ordner"));
        QVERIFY(QFileInfo(store + "/drin").isDir());
        // Clears the blocked path again, so the store's place is free once the test is over.
        QDir(store).removeRecursively();
    }
};

QTEST_MAIN(FileCommandsTest)
#include "FileCommandsTest.moc"

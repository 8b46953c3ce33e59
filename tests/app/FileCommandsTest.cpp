// Opening, saving, reverting and the recent-files list, through the real
// menu items and file dialogs.

#include <QAction>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMenu>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QtTest>
#include <map>

#include "TestEnvironment.h"
#include "app/FilePath.h"
#include "app/ModalDriver.h"
#include "app/Orlentabildverbesserermain.h"
#include "app/SamePixels.h"
#include "codecs/Readers.h"
#include "codecs/Writers.h"
#include "dialogs/QtBitmap.h"
#include "env/Environment.h"
#include "env/UserStore.h"

using namespace orlenta;

namespace {

// Path in the user store under which the recent files are kept as values F0, F1 and so on, F0
// being the newest. storedRecentFiles() reads it back, so it must match the path the window writes
// to.
const QString kRecentKey =
    QStringLiteral("HKEY_CURRENT_USER\\Software\\Orlenta Ruzaruvazovizadud\\MRU Items");

// Gray level x * 7 + y gives each pixel its own value as long as the height is at most 7 and
// nothing passes 255; the 6 by 4 picture ends at 5 * 7 + 3 = 38. A picture that was turned or
// swapped for another therefore cannot pass a comparison by accident.
Bitmap ramp(int width, int height) {
    Bitmap bmp(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            bmp.setPixel(x, y, Graufarbe(static_cast<std::uint8_t>(x * 7 + y)));
    }
    return bmp;
}

// An 8-bit gray bitmap, as cameras write them.
Bitmap grayPicture(int width, int height) {
    Bitmap bmp(width, height, PixelFormat::Indexed8);
    std::vector<Colour> table;
    // Entry i of the table is gray i, so the index written into a row below is at the same time
    // the brightness shown. At 6 by 4 the indices reach 5 * 30 + 3 = 153.
    for (int i = 0; i < 256; ++i)
        table.push_back(Graufarbe(static_cast<std::uint8_t>(i)));
    bmp.setColourTable(table);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            bmp.row(y)[x] = static_cast<std::uint8_t>(x * 30 + y);
    }
    return bmp;
}

// Returns the bytes as they are on disk, with no decoding. A file that cannot be opened gives an
// empty array, which then fails the caller's comparison.
QByteArray contents(const QString& name) {
    QFile file(name);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// A 12-bit frame: every sample differs from its 8-bit reduction's.
Bitmap twelveBitFrame(int width, int height) {
    Bitmap frame(width, height, PixelFormat::Gray16);
    frame.setWhiteLevel(4095);
    // For the 7 by 5 frame the tests use, the samples run from 5 to 6 * 613 + 4 * 97 + 5 = 4071.
    // The modulo does not take effect there; it keeps larger frames below the white level of 4095.
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            frame.setGray(x, y, (x * 613 + y * 97 + 5) % 4096);
    }
    return frame;
}

// A FITS file of signed 16-bit samples (no BZERO), which the reader moves
// up by 32768 and says so.
QByteArray signedFits(int width, int height) {
    QByteArray header;
    // Appends one header card of exactly 80 bytes: the key padded to 8 characters, "= ", the value
    // set right in 20 characters, then blanks. The fixed columns matter because a FITS header has
    // no line ends to separate its cards.
    const auto card = [&header](const char* key, const QString& value) {
        header += QString("%1= %2").arg(key, -8).arg(value, 20).leftJustified(80).toLatin1();
    };
    card("SIMPLE", "T");
    card("BITPIX", "16");
    card("NAXIS", "2");
    card("NAXIS1", QString::number(width));
    card("NAXIS2", QString::number(height));
    // END has no value, so it does not go through card(). The six cards take 480 bytes, and the
    // blanks added next fill the header up to the 2880-byte block after which FITS data begins.
    header += QByteArray("END").leftJustified(80);
    header = header.leftJustified(2880);
    QByteArray data;
    // For the 4 by 3 file the samples go from -20000 to 11 * 1000 - 20000 = -9000, all negative.
    // The formula fits 16 signed bits up to i = 52, so a picture of more than 53 pixels needs a
    // smaller step.
    for (int i = 0; i < width * height; ++i) {
        const auto v = static_cast<std::int16_t>(i * 1000 - 20000);
        // FITS stores the high byte first. -20000 is 0xB1E0 as 16 bits and goes out as B1, then
        // E0; the cast to unsigned keeps the shift from pulling in copies of the sign bit.
        data += static_cast<char>(static_cast<std::uint16_t>(v) >> 8);
        data += static_cast<char>(v & 0xFF);
    }
    // The data part is filled up to a whole block as well, with zeros: the 24 bytes of the 4 by 3
    // file become 2880.
    return header + data.leftJustified(2880, '\0');
}

QStringList recentMenuCaptions(const TOrlentaRuzaruVazovizadud& window) {
    QStringList captions;
    // Walks the file menu from top to bottom, so index 0 is the newest entry. The prefix test
    // keeps the other menu items out, among them clearRecentFiles, whose name begins differently.
    for (QAction* item : window.findChild<QMenu*>("Datei1")->actions()) {
        if (item->objectName().startsWith("recentFile")) captions.append(item->text());
    }
    return captions;
}

}  // namespace

// Qt Test runs the private slots in the order they are declared, and a slot with a partner ending
// in _data once for each row of that partner. Each test builds its own driver, window and folder,
// but the user store lives on from one test to the next. The tests of the stored recent files
// depend on that order, so moving or inserting slots there can change what they find.
class FileCommandsTest : public QObject {
    Q_OBJECT

  private:
    // Holds everything the tests write and is deleted with its contents when the test object goes.
    // It has to outlive every window, which it does as a member.
    QTemporaryDir root_;
    // Ends in a slash, because newFolder() appends the folder's number to it directly.
    QString pictures_;
    int counter_ = 0;

    // Every call gives a folder not used before, ending in a slash: pictures/1/, then pictures/2/.
    // Rows of the same test can thus all write an a.bmp without meeting each other's files.
    QString newFolder() {
        const QString folder = pictures_ + QString::number(++counter_) + "/";
        QDir().mkpath(folder);
        return folder;
    }
    // Writes a 24-bit bitmap and hands the name back, so a call can stand where a file name is
    // needed. Tests that leave out the bitmap later compare with ramp(5, 4), so the default must
    // not change alone.
    QString writeBmp(const QString& name, const Bitmap& bitmap = ramp(5, 4)) {
        writeFileAtomically(toFilePath(name), encodeBmp24(bitmap));
        return name;
    }
    // Opens the store file afresh instead of asking a window, and so shows what a closing window
    // left for the next one. Each entry reads like "F0=" followed by the full file name, which
    // checks position and name in one comparison.
    static QStringList storedRecentFiles() {
        const env::UserStore store(env::environment().userStoreFile());
        QStringList names;
        for (const QString& value : store.valueNames(kRecentKey)) {
            names.append(value + "=" + store.readString(kRecentKey, value, {}));
        }
        return names;
    }

  private slots:
    // Runs before all other slots, and a failure here keeps them from running. The environment has
    // to be set up before the first window is built, since the windows and the tests take their
    // folders and the user store from it.
    void initTestCase() {
        QVERIFY(root_.isValid());
        pictures_ = root_.path() + "/pictures/";
        QDir().mkpath(pictures_);
        testing::initialiseTestEnvironment(root_);
    }

    // The answer is queued before the command is triggered, because the dialog runs inside
    // trigger() and would otherwise wait for a user. When trigger() returns, the dialog is closed
    // and the result can be checked directly. The other tests work the same way.
    void openLoadsAndListsTheFile() {
        const QString name = writeBmp(newFolder() + "a.bmp");
        testing::ModalDriver driver;
        TOrlentaRuzaruVazovizadud window({});
        driver.queueFileName(name);
        window.action("oeffnen")->trigger();
        QCOMPARE(window.statusText(), name + " wurde geladen");
        QCOMPARE(window.currentFileName(), name);
        // The first entry is numbered 1 with a keyboard mnemonic. value(0) gives an empty string
        // for an empty list, so a missing entry fails the comparison instead of stopping the
        // program.
        QCOMPARE(recentMenuCaptions(window).value(0).left(3), QString("&1 "));

        // A cancelled dialog changes nothing.
        driver.queueFileName({});
        // An empty name in the queue means the dialog is cancelled, here and in the other tests.
        // Accepting the name the dialog proposes is a different answer, kAsProposed.
        window.action("oeffnen")->trigger();
        QCOMPARE(window.currentFileName(), name);

        // Nor does a file that cannot be loaded, or one that is gone: the
        // title and a later save still name the picture shown.
        const QString title = window.windowTitle();
        const QString damaged = newFolder() + "kaputt.bmp";
        {
            QFile file(damaged);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Begins with the two letters of a bitmap file but has no usable header after them, so
            // the file exists and opens, and it is the decoding that fails.
            file.write("BM kein Bild");
        }
        for (const QString& other : {damaged, newFolder() + "fehlt.bmp"}) {
            driver.queueFileName(other);
            window.action("oeffnen")->trigger();
            QCOMPARE(window.currentFileName(), name);
            QCOMPARE(window.windowTitle(), title);
        }
    }

    // How the picture came, the name typed (empty: Enter on the proposal),
    // the file type chosen (empty: the one the dialog proposes), against the
    // file written and its bytes. FOLDER stands for the opened file's folder,
    // PICTURES for the pictures folder, TEMP for the temporary folder.
    void saveWritesWhatNameAndTypeSay_data() {
        QTest::addColumn<QString>("came");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("bytes");  // own, bmp24, png, jpeg, gif; or the message
        QTest::newRow("png saved at once as .bmp") << "png"
                                                   << "b.bmp"
                                                   << ""
                                                   << "FOLDER/b.bmp"
                                                   << "bmp24";
        // This row and the next differ by the rotation alone. An unchanged 8-bit picture is
        // expected with its palette format kept, byte for byte as encodeBmp() writes it; once
        // turned, it is expected as 24-bit.
        QTest::newRow("8-bit bitmap as .bmp keeps its own bytes") << "8-bit bmp"
                                                                  << "b.bmp"
                                                                  << ""
                                                                  << "FOLDER/b.bmp"
                                                                  << "own";
        QTest::newRow("8-bit bitmap rotated, as .BMP") << "8-bit bmp, rotated"
                                                       << "b.BMP"
                                                       << ""
                                                       << "FOLDER/b.BMP"
                                                       << "bmp24";
        QTest::newRow("Enter on the opened file's name") << "png"
                                                         << ""
                                                         << ""
                                                         << "FOLDER/a.png"
                                                         << "png";
        // The type is given by the start of its entry in the dialog's list. Since the typed name
        // has no extension, the chosen type has to supply one: "name" becomes name.png.
        QTest::newRow("no extension, PNG-Bilder chosen") << "8-bit bmp"
                                                         << "name"
                                                         << "PNG-Bilder"
                                                         << "FOLDER/name.png"
                                                         << "png";
        QTest::newRow("no extension, all types: JPEG") << "8-bit bmp"
                                                       << "name"
                                                       << "Alle speicherbaren"
                                                       << "FOLDER/name.jpg"
                                                       << "jpeg";
        QTest::newRow("no extension, the proposed type") << "png"
                                                         << "name"
                                                         << ""
                                                         << "FOLDER/name.png"
                                                         << "png";
        QTest::newRow("upper-case JPG") << "png"
                                        << "b.JPG"
                                        << ""
                                        << "FOLDER/b.JPG"
                                        << "jpeg";
        QTest::newRow("gif") << "png"
                             << "b.gif"
                             << ""
                             << "FOLDER/b.gif"
                             << "gif";
        // An empty "written" column marks a save that must be refused, and "bytes" then holds the
        // expected message instead of a format. The test branches on that, so both columns have to
        // be changed together.
        for (const char* unwritten : {"b.xyz", "b.ico", "b.emf", "b.WMF"}) {
            QTest::newRow(unwritten)
                << "png" << unwritten << ""
                << ""
                << QString("In diesem Format kann nicht gespeichert werden: FOLDER/%1")
                       .arg(unwritten);
        }
        QTest::newRow("paste, Enter") << "paste"
                                      << ""
                                      << ""
                                      << "PICTURES/Eingefügt.bmp"
                                      << "bmp24";
        QTest::newRow("paste, into the temporary folder")
            << "paste"
            << "TEMP/temp.bmp"
            << ""
            << ""
            << "TEMP/temp.bmp liegt im Ordner für temporäre Dateien des Programms, der beim "
               "Beenden geleert wird. Bitte einen anderen Ordner wählen.";
    }
    void saveWritesWhatNameAndTypeSay() {
        QFETCH(QString, came);
        QFETCH(QString, typed);
        QFETCH(QString, type);
        QFETCH(QString, written);
        QFETCH(QString, bytes);
        // The slash is cut off because the table writes FOLDER/b.bmp with its own. PICTURES/ and
        // TEMP/ are replaced together with their slash, so the environment's two folders must
        // bring a slash at the end themselves.
        const QString folder = newFolder().chopped(1);
        const auto expand = [&folder](QString text) {
            text.replace("FOLDER", folder);
            text.replace("PICTURES/", env::environment().picturesFolder());
            text.replace("TEMP/", env::environment().temporaryDirectory());
            return text;
        };
        // For "paste" this name is not used: no file is written and the window starts without one,
        // which leaves the pasted picture as the only one it has.
        QString opened = folder + "/a.png";
        if (came == "png") {
            writeFileAtomically(toFilePath(opened), encodePng(ramp(6, 4)));
        } else if (came.startsWith("8-bit bmp")) {
            opened = folder + "/a.bmp";
            writeFileAtomically(toFilePath(opened), encodeBmp(grayPicture(6, 4)));
        }
        testing::ModalDriver driver;
        TOrlentaRuzaruVazovizadud window(came == "paste" ? QStringList() : QStringList{opened});
        if (came == "paste") {
            QGuiApplication::clipboard()->setImage(toQImage(ramp(6, 4)));
            window.action("Einfgen1")->trigger();
        }
        if (came.endsWith("rotated")) window.action("Rotierenum90Grad1")->trigger();
        // Folder listing and status line are noted just before the save, so that a refused save
        // can be shown to have left no file behind and no word of success.
        const QStringList before = QDir(folder).entryList(QDir::Files);
        const QString status = window.statusText();

        // An empty "typed" is turned into kAsProposed here. Passed on as it is, the empty string
        // would cancel the dialog and nothing would be saved.
        driver.queueFileName(typed.isEmpty() ? testing::ModalDriver::kAsProposed : expand(typed),
                             type);
        window.action("Speichern1")->trigger();

        // Taken after the save, so the expected bytes are encoded from the picture the window
        // really holds, with any rotation or paste in it.
        const Bitmap& working = window.workingImage();
        if (written.isEmpty()) {
            QCOMPARE(driver.messages, QStringList{expand(bytes)});
            QCOMPARE(QDir(folder).entryList(QDir::Files), before);
            QCOMPARE(window.statusText(), status);
            return;
        }
        QCOMPARE(driver.messages, QStringList());
        const QString file = expand(written);
        QCOMPARE(window.statusText(), file + " wurde gespeichert");
        // All encodings are made for every row and the row then picks one by name. "own" stays
        // empty for pictures that did not come from the 8-bit bitmap, and at() throws on a format
        // name missing from the map, so a typing error in the table cannot pass.
        const std::map<QString, std::vector<std::uint8_t>> expected = {
            {"own",
             came.startsWith("8-bit") ? encodeBmp(grayPicture(6, 4)) : std::vector<std::uint8_t>()},
            {"bmp24", encodeBmp24(working)},
            {"png", encodePng(working)},
            {"jpeg", encodeJpegGray(working)},
            {"gif", encodeGif216(working)},
        };
        const std::vector<std::uint8_t>& want = expected.at(bytes);
        QCOMPARE(contents(file), QByteArray(reinterpret_cast<const char*>(want.data()),
                                            static_cast<qsizetype>(want.size())));
        // Holds for the rotated and pasted rows too, which had unsaved changes before: a
        // successful save has to clear the mark.
        QVERIFY(!window.isWindowModified());
    }

    // A deep frame keeps its samples in PNG, TIFF, PGM and FITS; the 8-bit
    // formats reduce it, and the status line says so.
    void deepFramesSavedWithTheirDepthOrSaidReduced_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("keepsSamples");
        for (const char* name : {"b.png", "b.tif", "b.pgm", "b.fits"})
            QTest::newRow(name) << name << true;
        for (const char* name : {"b.bmp", "b.jpg", "b.gif"})
            QTest::newRow(name) << name << false;
    }
    void deepFramesSavedWithTheirDepthOrSaidReduced() {
        QFETCH(QString, name);
        QFETCH(bool, keepsSamples);
        const QString folder = newFolder();
        const QString opened = folder + "a.pgm";
        writeFileAtomically(toFilePath(opened), pgmFileBytes(twelveBitFrame(7, 5)));
        testing::ModalDriver driver;
        TOrlentaRuzaruVazovizadud window({opened});
        // A plain load message, with no note about changed values, shows that the 12 bits came in
        // as they were. Any reduction reported later then belongs to the save.
        QCOMPARE(window.statusText(), opened + " wurde geladen");
        const QString file = folder + name;
        driver.queueFileName(file);
        window.action("Speichern1")->trigger();
        QCOMPARE(driver.messages, QStringList());
        // The file is read back from disk, so the depth is judged by what was written and not by
        // what the window still holds in memory.
        const Picture read = readPicture(toFilePath(file));
        if (keepsSamples) {
            QCOMPARE(window.statusText(), file + " wurde gespeichert");
            QVERIFY(read.bitmap == twelveBitFrame(7, 5));
        } else {
            QCOMPARE(window.statusText(), file + " wurde gespeichert (auf 8 Bit reduziert)");
            QVERIFY(!(read.bitmap.whiteLevel() > 255));
        }

        // An 8-bit picture saved as a bitmap is no reduction.
        window.action("Farbpalette1")->trigger();
        // Saving b.bmp above did not make the window's own picture 8-bit; the palette command has
        // to do that. If it left the frame deep, this save would report "(auf 8 Bit reduziert)"
        // like the earlier one.
        const QString colour = folder + "farbe.bmp";
        driver.queueFileName(colour);
        window.action("Speichern1")->trigger();
        QCOMPARE(window.statusText(), colour + " wurde gespeichert");
    }

    // What the reader had to do to the values follows the name.
    void aLoadSaysHowTheSamplesWereMade() {
        const QString file = newFolder() + "vorzeichen.fits";
        QFile fits(file);
        QVERIFY(fits.open(QIODevice::WriteOnly));
        fits.write(signedFits(4, 3));
        // Closing writes out what QFile still holds in its buffer. Without it the window could
        // find a file that is short or empty.
        fits.close();
        const TOrlentaRuzaruVazovizadud window({file});
        // The first sample becomes 32768 - 20000 = 12768. FITS begins with the bottom row, which
        // is y = 2 in a picture 3 rows high.
        QCOMPARE(window.statusText(),
                 file + " wurde geladen (Werte mit Vorzeichen um 32768 verschoben)");
        QCOMPARE(window.workingImage().gray(0, 2), 12768);  // -20000, the bottom row first
    }

    // The dialogs start where the user's pictures are: the current file's
    // folder, else the one last chosen, else the pictures folder; never the
    // settings folder or the temporary folder.
    void dialogsStartInTheFoldersOfThePictures() {
        const QString folder = newFolder();
        const QString opened = writeBmp(folder + "a.bmp");
        // absolutePath() drops the slash at the end, so the folders compare equal to the ones the
        // driver noted. The same is done for the chosen folder below.
        const QString pictures = QDir(env::environment().picturesFolder()).absolutePath();
        testing::ModalDriver driver;
        TOrlentaRuzaruVazovizadud window({});
        driver.queueFileName({});
        window.action("oeffnen")->trigger();
        driver.queueFileName(opened);
        window.action("oeffnen")->trigger();
        driver.queueFileName({});
        window.action("oeffnen")->trigger();
        driver.queueFileName({});
        window.action("Speichern1")->trigger();
        QGuiApplication::clipboard()->setImage(toQImage(ramp(3, 2)));
        // The rotation leaves unsaved changes, so the paste after it asks whether to save. Without
        // this answer the question would have none waiting; the rotation itself asks nothing.
        driver.queueButton(QMessageBox::No);  // the question about the rotation below
        window.action("Rotierenum90Grad1")->trigger();
        window.action("Einfgen1")->trigger();
        driver.queueFileName({});
        window.action("Speichern1")->trigger();
        const QString chosen = QDir(folder).absolutePath();
        // Five dialogs in order: open cancelled, open with a.bmp chosen, open again, save, and
        // save after the paste. The second still starts in the pictures folder, since a cancelled
        // dialog chooses nothing. The last one shows the rule for a picture without a file: it
        // starts in the folder last chosen.
        QCOMPARE(driver.fileDialogFolders,
                 QStringList({pictures, pictures, chosen, chosen, chosen}));
    }

    void revertReloadsTheOpenedFileAfterChangesAndSaves() {
        const QString folder = newFolder();
        const QString opened = writeBmp(folder + "a.bmp", ramp(5, 3));
        testing::ModalDriver driver;
        TOrlentaRuzaruVazovizadud window({opened});
        // A copy, not a reference, because the window's picture changes with the rotation below.
        const Bitmap original = window.workingImage();

        window.action("Rotierenum90Grad1")->trigger();
        // The 5 by 3 picture is not square, so its new width of 3 proves that the turn took place
        // before anything is reverted.
        QCOMPARE(window.workingImage().width(), 3);
        driver.queueFileName(folder + "b.jpg");
        window.action("Speichern1")->trigger();
        window.action("Widerrufen")->trigger();

        QCOMPARE(window.statusText(), QString("Originalbild geladen"));
        // The save as b.jpg lies between load and revert, yet the revert must return to a.bmp: its
        // name, its unturned pixels and not those of the JPEG.
        QCOMPARE(window.currentFileName(), opened);
        QVERIFY(testing::samePixels(window.workingImage(), original));
    }

    // The three answers of the question on closing with changes, and a Ja
    // whose save does not happen.
    void closingWithChangesAsks_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("saveAs");  // for Ja; empty cancels the save dialog
        QTest::addColumn<bool>("closes");
        QTest::newRow("Nein closes") << int(QMessageBox::No) << "" << true;
        QTest::newRow("Abbrechen stays") << int(QMessageBox::Cancel) << "" << false;
        QTest::newRow("Ja saves, then closes") << int(QMessageBox::Yes) << "neu.png" << true;
        QTest::newRow("Ja, save cancelled: stays") << int(QMessageBox::Yes) << "" << false;
        // a.bmp is a file, so nothing can be created below it and the save fails after the dialog
        // was accepted. The slash in the name is also what the test uses to expect a second
        // message.
        QTest::newRow("Ja, save fails: stays") << int(QMessageBox::Yes) << "a.bmp/neu.png" << false;
    }
    void closingWithChangesAsks() {
        QFETCH(int, answer);
        QFETCH(QString, saveAs);
        QFETCH(bool, closes);
        const QString folder = newFolder();
        const QString opened = writeBmp(folder + "a.bmp");
        testing::ModalDriver driver;
        TOrlentaRuzaruVazovizadud window({opened});
        // In a window title Qt puts the modified mark in place of [*], and windowTitle() returns
        // the text with the placeholder still in it. The title is therefore the same with and
        // without changes, and isWindowModified() has to be asked separately.
        QCOMPARE(window.windowTitle(), QString("a.bmp[*] – Orlenta Bilder Verbesserer"));
        QVERIFY(!window.isWindowModified());
        window.action("Rotierenum90Grad1")->trigger();
        QVERIFY(window.isWindowModified());
        const Bitmap rotated = window.workingImage();

        driver.queueButton(QMessageBox::StandardButton(answer));
        if (answer == QMessageBox::Yes) {
            // A save dialog follows only on Ja, so a name is queued for that answer alone. An
            // empty saveAs must stay an empty name, without the folder in front, or the dialog
            // would not count as cancelled.
            driver.queueFileName(saveAs.isEmpty() ? QString() : folder + saveAs);
        }
        QCOMPARE(window.close(), closes);

        QCOMPARE(driver.messages.value(0),
                 QString("Die Änderungen an a.bmp wurden nicht gespeichert. Jetzt speichern?"));
        QStringList buttons = driver.captions.value(0);
        // The order of the buttons in a message box depends on the platform, so they are sorted
        // before comparing. "&" sorts before "A", which puts Abbrechen last.
        buttons.sort();
        QCOMPARE(buttons, QStringList({"&Ja", "&Nein", "Abbrechen"}));
        // Closing alone does not mean that the picture was saved: Nein closes too, and must leave
        // no neu.png. The file has to exist for Ja with a save that succeeded, and for no other
        // row.
        const bool saved = closes && answer == QMessageBox::Yes;
        QCOMPARE(QFile::exists(folder + "neu.png"), saved);
        if (saved)
            QVERIFY(
                testing::samePixels(readPicture(toFilePath(folder + "neu.png")).bitmap, rotated));
        if (saveAs.contains('/')) QCOMPARE(driver.messages.size(), 2);  // the save's error
        if (!closes) {
            // A window that stays open must have lost nothing: the turned picture is still there
            // and still marked as unsaved, so the next close would ask again.
            QVERIFY(testing::samePixels(window.workingImage(), rotated));
            QVERIFY(window.isWindowModified());
        }
    }

    // Unchanged since the load, saved since the change, or taken back to the
    // state saved: no question.
    void noQuestionWithoutUnsavedChanges_data() {
        QTest::addColumn<QString>("then");
        QTest::newRow("unchanged") << "";
        QTest::newRow("rotated and saved") << "save";
        QTest::newRow("rotated and taken back") << "take back";
        QTest::newRow("saved, rotated, taken back, redone and back") << "save, there and back";
    }
    void noQuestionWithoutUnsavedChanges() {
        QFETCH(QString, then);
        const QString folder = newFolder();
        testing::ModalDriver driver;
        TOrlentaRuzaruVazovizadud window({writeBmp(folder + "a.bmp")});
        // The words in "then" select the steps. "save, there and back" runs them all: rotate,
        // save, rotate, undo, redo, undo. "take back" rotates and undoes without a save, so the
        // state it returns to is the one loaded.
        if (!then.isEmpty()) window.action("Rotierenum90Grad1")->trigger();
        if (then.startsWith("save")) {
            driver.queueFileName(folder + "b.png");
            window.action("Speichern1")->trigger();
        }
        if (then.contains("back")) {
            if (then.contains("there")) window.action("Rotierenum90Grad1")->trigger();
            window.action("LetzterSchritt")->trigger();
        }
        if (then.contains("there")) {
            window.action("SchrittWiederholen")->trigger();
            // One step past the saved state, the picture counts as changed again. The mark follows
            // the distance from the saved state, not the last command, so the undo after this has
            // to clear it.
            QVERIFY(window.isWindowModified());
            window.action("LetzterSchritt")->trigger();
        }
        QVERIFY(!window.isWindowModified());
        QVERIFY(window.close());
        QCOMPARE(driver.messages, QStringList());
    }

    // Another picture in place of a changed one: Abbrechen keeps it all,
    // Nein lets the other picture in.
    void replacingAChangedPictureAsks_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("answer");
        for (const char* how : {"open", "recent file", "drop", "paste"}) {
            QTest::addRow("%s, Abbrechen", how) << how << int(QMessageBox::Cancel);
            QTest::addRow("%s, Nein", how) << how << int(QMessageBox::No);
        }
    }
    void replacingAChangedPictureAsks() {
        QFETCH(QString, how);
        QFETCH(int, answer);
        const QString folder = newFolder();
        const QString other = writeBmp(folder + "b.bmp", ramp(3, 2));
        const QString opened = writeBmp(folder + "a.bmp");
        testing::ModalDriver driver;
        TOrlentaRuzaruVazovizadud window({});
        // a.bmp is opened last and so is the current picture, with b.bmp at index 1 of the menu.
        // Neither load asks anything, as nothing has been changed yet.
        for (const QString& name : {other, opened}) {  // b.bmp second in the recent files
            driver.queueFileName(name);
            window.action("oeffnen")->trigger();
        }
        window.action("Rotierenum90Grad1")->trigger();
        const Bitmap rotated = window.workingImage();
        driver.queueButton(QMessageBox::StandardButton(answer));
        if (how == "open") {
            driver.queueFileName(other);
            window.action("oeffnen")->trigger();
        } else if (how == "recent file") {
            // Makes sure that recentFile1 really is b.bmp before it is triggered; otherwise the
            // row could load a.bmp again and test the wrong thing.
            QVERIFY(recentMenuCaptions(window).value(1).endsWith("b.bmp"));
            window.findChild<QAction*>("recentFile1")->trigger();
        } else if (how == "drop") {
            window.Wmdropfiles({other, opened});
            // The dropped files may still be waiting when Wmdropfiles() returns. QTRY_VERIFY keeps
            // the event loop running until the list is empty, and the checks below need that.
            QTRY_VERIFY(window.pendingDrops().isEmpty());
        } else {
            QGuiApplication::clipboard()->setImage(toQImage(ramp(3, 2)));
            window.action("Einfgen1")->trigger();
        }
        // Exactly one question, even for the two files dropped together: the answer given for the
        // first holds for the second as well.
        QCOMPARE(driver.messages,
                 QStringList("Die Änderungen an a.bmp wurden nicht gespeichert. Jetzt speichern?"));
        if (answer == QMessageBox::Cancel) {
            QVERIFY(testing::samePixels(window.workingImage(), rotated));
            QCOMPARE(window.currentFileName(), opened);
            QVERIFY(window.isWindowModified());
            if (how == "recent file")
                QVERIFY(recentMenuCaptions(window).value(1).endsWith("b.bmp"));
        } else if (how == "drop") {
            QVERIFY(
                testing::samePixels(window.workingImage(), ramp(5, 4)));  // both loaded, a.bmp last
        } else {
            QVERIFY(testing::samePixels(window.workingImage(), ramp(3, 2)));
            // A pasted picture is held by no file of the user's until it is saved.
            QCOMPARE(window.isWindowModified(), how == "paste");
        }
    }

    // Revert needs the file: gone or unreadable, it says so and keeps the
    // picture and its steps.
    void revertOfAFileGoneOrUnreadableKeepsEverything_data() {
        QTest::addColumn<bool>("deleted");
        QTest::newRow("deleted") << true;
        QTest::newRow("unreadable") << false;
    }
    void revertOfAFileGoneOrUnreadableKeepsEverything() {
        QFETCH(bool, deleted);
        const QString folder = newFolder();
        const QString opened = writeBmp(folder + "a.bmp");
        testing::ModalDriver driver;
        TOrlentaRuzaruVazovizadud window({opened});
        window.action("Rotierenum90Grad1")->trigger();
        const Bitmap rotated = window.workingImage();
        const QString status = window.statusText();
        if (deleted) {
            QFile::remove(opened);
        } else {
            QFile file(opened);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Opening with WriteOnly has cut the file to nothing, so these few bytes are all that
            // is left of the bitmap. The file is there but cannot be decoded.
            file.write("BM kaputt");
        }
        window.action("Widerrufen")->trigger();

        QCOMPARE(driver.messages, QStringList(opened + " kann nicht geladen werden !"));
        QCOMPARE(window.statusText(), status);
        QVERIFY(testing::samePixels(window.workingImage(), rotated));
        // The picture shown is compared as well as the working one, since a failed revert must not
        // leave the two apart.
        QVERIFY(testing::samePixels(window.displayedPicture().bitmap, rotated));
        QCOMPARE(window.currentFileName(), opened);
        QVERIFY(window.action("LetzterSchritt")->isEnabled());
        window.action("LetzterSchritt")->trigger();  // the turn back needs no file
        QVERIFY(testing::samePixels(window.workingImage(), ramp(5, 4)));
    }

    void failedSaveReportsAndKeepsTheStatus() {
        const QString folder = newFolder();
        const QString opened = writeBmp(folder + "a.bmp");
        testing::ModalDriver driver;
        TOrlentaRuzaruVazovizadud window({opened});
        // The parent of the target is a file, so nothing can be written there.
        const QString target = opened + "/b.png";
        // As the last save test of this kind, it checks that the opened file survives too: the
        // target lies "inside" a.bmp, which must still be a file beginning with BM afterwards.
        driver.queueFileName(target);
        window.action("Speichern1")->trigger();

        QCOMPARE(driver.messages.size(), 1);
        QCOMPARE(window.statusText(), opened + " wurde geladen");
        QVERIFY(contents(opened).startsWith("BM"));
    }

    void recentFilesKeepFiveNewestAndPersist() {
        const QString folder = newFolder();
        QStringList names;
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
            // Six loads into five places leave f5, f4, f3, f2, f1, with f0 pushed out. Opening f3
            // again moves it to the front without a second entry: f3, f5, f4, f2, f1.
            window.action("oeffnen")->trigger();
            QCOMPARE(recentMenuCaptions(window).size(), 5);
            // The list reaches the store when the window closes, so the close has to come before
            // storedRecentFiles() is read.
            window.close();
        }
        QCOMPARE(storedRecentFiles(),
                 QStringList({"F0=" + names[3], "F1=" + names[5], "F2=" + names[4],
                              "F3=" + names[2], "F4=" + names[1]}));

        // A deleted file drops out when a load finds it gone; the chosen entry comes back on top.
        QFile::remove(names[2]);
        QFile::remove(names[4]);
        {
            TOrlentaRuzaruVazovizadud window({});
            // Still five entries although two of the files are gone: the start does not check
            // them. That happens with the load below.
            QCOMPARE(recentMenuCaptions(window).size(), 5);
            // Index 2 is f4. Its load fails without a message, yet it moves to the top because the
            // user chose it, while f2, gone as well but not chosen, is dropped. What remains is
            // f4, f3, f5, f1.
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
        // The comparison at the end expects exactly three entries, so this test needs an empty
        // list to start from. The test before it leaves one by clearing the recent files as its
        // last step.
        const QString folder = newFolder();
        const QString old = writeBmp(folder + "alt.bmp");
        const QString first = writeBmp(folder + "erste.bmp");
        const QString second = writeBmp(folder + "zweite.bmp");
        testing::ModalDriver driver;
        {
            TOrlentaRuzaruVazovizadud window({});
            driver.queueFileName(old);
            window.action("oeffnen")->trigger();
            window.close();
        }
        {
            // Both windows are built before either opens a file, so each has loaded a list with
            // alt.bmp alone. The second to close has never seen erste.bmp in its own list and must
            // take it over from the store instead of writing over it.
            TOrlentaRuzaruVazovizadud one({});
            TOrlentaRuzaruVazovizadud other({});
            driver.queueFileName(first);
            one.action("oeffnen")->trigger();
            driver.queueFileName(second);
            other.action("oeffnen")->trigger();
            one.close();
            other.close();
        }
        QCOMPARE(storedRecentFiles(), QStringList({"F0=" + second, "F1=" + first, "F2=" + old}));
        QCOMPARE(driver.messages, QStringList());
    }

    void mergedRecentFilesKeepTheOthersNewEntries_data() {
        QTest::addColumn<QStringList>("ours");
        QTest::addColumn<QStringList>("asLoaded");
        QTest::addColumn<QStringList>("onDisk");
        QTest::addColumn<QStringList>("merged");
        const QStringList loaded = {"a", "b", "c", "d", "e"};
        // An entry on disk counts as the other copy's new one when it was not there at loading.
        // Our newly opened names come first, then the other's, then the old ones we still have,
        // cut to five: x, then y, then a, b, c, with d falling off the end.
        QTest::newRow("nobody else wrote") << QStringList{"x", "a", "b", "c", "d"} << loaded
                                           << loaded << QStringList{"x", "a", "b", "c", "d"};
        QTest::newRow("both opened one")
            << QStringList{"x", "a", "b", "c", "d"} << loaded
            << QStringList{"y", "a", "b", "c", "d"} << QStringList{"x", "y", "a", "b", "c"};
        QTest::newRow("ours reopened an old one")
            << QStringList{"c", "a", "b", "d", "e"} << loaded
            << QStringList{"Y", "a", "b", "c", "d"} << QStringList{"c", "Y", "a", "b", "d"};
        // a to d are on disk but were also loaded, so their absence from our list means we removed
        // them, and they stay away. y was not loaded, we never saw it, and so it survives our
        // clearing.
        QTest::newRow("ours cleared, the other's stays")
            << QStringList{} << loaded << QStringList{"y", "a", "b", "c", "d"} << QStringList{"y"};
        QTest::newRow("dropped by ours stays dropped")
            << QStringList{"a", "c", "e"} << loaded << loaded << QStringList{"a", "c", "e"};
        // x on disk is new against the loaded list but is the same file as our X, so it is not
        // added again. Our spelling is the one kept.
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
        QFile::remove(store);
        // The folder inside makes the obstacle more than an empty directory, and lets the end of
        // the test show that the attempt to store left its contents alone.
        QVERIFY(QDir().mkpath(store + "/drin"));
        testing::ModalDriver driver;
        for (int copy = 0; copy < 2; ++copy) {
            TOrlentaRuzaruVazovizadud window({});
            // The first window starts with no message, and the second with the one from the first
            // window's close. Nothing may be added by starting on a store that cannot be read.
            QCOMPARE(driver.messages.size(), copy);  // starts with the defaults, silently
            driver.queueFileName(writeBmp(newFolder() + "a.bmp"));
            window.action("oeffnen")->trigger();
            window.close();
        }
        // Two windows have closed by now, each with a recent file to store, but there is one
        // message: the second failure stays silent.
        QCOMPARE(driver.messages,
                 QStringList("Die Datei \"" + store +
                             "\" kann nicht gespeichert werden: dort steht ein Ordner"));
        QVERIFY(QFileInfo(store + "/drin").isDir());
        // Frees the store's path again, so that no folder is left in place of the file.
        QDir(store).removeRecursively();
    }
};

// Supplies main() with the application object that the windows and the clipboard need. The moc
// file is included below it because the class with Q_OBJECT is defined in this source file and not
// in a header.
QTEST_MAIN(FileCommandsTest)
#include "FileCommandsTest.moc"

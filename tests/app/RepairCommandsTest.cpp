// The "Bearbeiten" commands driven through the real menu and dialogs; every
// result is checked against the operation itself run on the same image.

#include <QAction>
#include <QCheckBox>
#include <QDesktopServices>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>
#include <map>

#include <sys/resource.h>
#include <unistd.h>

#include "TestEnvironment.h"
#include "app/CommandAnswers.h"
#include "app/FilePath.h"
#include "app/ModalDriver.h"
#include "app/Orlentabildverbesserermain.h"
#include "app/SamePixels.h"
#include "codecs/Readers.h"
#include "codecs/Writers.h"
#include "dialogs/Einstellungen.h"
#include "dialogs/EnhancedEdit.h"
#include "dialogs/Maskeneinstellungen.h"
#include "dialogs/Pixelfehlereinstellungen.h"
#include "dialogs/RadioGroup.h"
#include "dialogs/Zeilenfehlereinstellung.h"
#include "env/Environment.h"
#include "image/BrightnessStretch.h"
#include "image/GrayFrames.h"
#include "image/LineErrorElimination.h"
#include "image/Mask.h"
#include "image/MissingPixelCompletion.h"
#include "image/PaletteColouring.h"
#include "image/PixelErrorElimination.h"
#include "image/Rotation.h"
#include "image/RowFilling.h"

using namespace orlenta;
using namespace orlenta::testing;

// Takes the addresses handed to the desktop instead of opening them.
class UrlRecorder : public QObject {
    Q_OBJECT
  public:
    // In the order of opening. init() empties it before each test, so a test sees only the pages
    // it opened itself.
    QList<QUrl> opened;
  public slots:
    // Has to remain an invokable slot taking a QUrl: QDesktopServices finds it by the name "open"
    // given to setUrlHandler.
    void open(const QUrl& url) { opened.append(url); }
};

namespace {

// Answers to what a command asks, each with values that change the test picture.
void queueAnswersFor(ModalDriver& driver, const QString& command) {
    // A command without a branch gets no answer queued. Should it open a dialog after all,
    // ModalDriver rejects that dialog and notes it in rejectedDialogs, which the revert test
    // compares with an empty list.
    if (command == "Pixelfehlereliminieren1") {
        // Mode 0, Abweichung 64 and radius 2. commitEqualsTheRoundTripThroughTheDisk repeats the
        // mode and the 64 when it works out its expected image, so the two places must change
        // together.
        driver.queueDialog(pixelErrorAnswer(0, 64, 2, "BitBtn1"));
    } else if (command == "Zeilenfehlereliminieren1") {
        // lineErrors expects corrected rows only while the first number, maxpixels, is below
        // kWidth. A larger one would leave the picture as it is and fail the revert test, which
        // demands a change.
        driver.queueDialog(lineErrorAnswer(20, 10, "okbut"));
    } else if (command == "Maskeentfernen") {
        driver.queueDialog([](QDialog& dialog) { clickOk(dialog, "okbbut"); });
    } else if (command == "FehlendePixels") {
        driver.queueButton(QMessageBox::Yes);  // the simple method
    }
}

// What a mask dialog answer did before closing, for checks afterwards.
struct MaskDialogSeen {
    // True once the dialog shows a mask, false while it still shows the reference picture.
    bool vorschau = false;
    // The picture visible in the dialog, either the reference or the mask drawn as a picture.
    Bitmap shown;
    // The image the dialog would build a mask from at the moment it was read.
    Bitmap reference;
};

// The whole content as bytes, for comparing saved files byte by byte. A file that cannot be opened
// gives an empty vector.
std::vector<std::uint8_t> readFile(const QString& name) {
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    return {bytes.begin(), bytes.end()};
}

// Lets the process map only a little more memory than it has mapped now,
// for as long as it lives.
class AddressSpaceLimit {
  public:
    // The first field of statm is the mapped size in pages. With 50000 pages of 4096 bytes,
    // 204800000 bytes are mapped, and a headroom of 4194304 puts the limit at 208994304. Memory
    // that is already mapped stays usable; only new mappings beyond the headroom fail.
    explicit AddressSpaceLimit(std::size_t headroom) {
        getrlimit(RLIMIT_AS, &before_);
        QFile statm("/proc/self/statm");
        statm.open(QIODevice::ReadOnly);
        const auto mapped =
            static_cast<rlim_t>(statm.readAll().split(' ').value(0).toULongLong()) * getpagesize();
        // Only the soft limit is lowered. The hard limit keeps its old value, because a process
        // without privileges could not raise it again and the destructor could then not restore
        // the former state.
        const rlimit limit{mapped + headroom, before_.rlim_max};
        setrlimit(RLIMIT_AS, &limit);
    }
    ~AddressSpaceLimit() { setrlimit(RLIMIT_AS, &before_); }
    // Not copyable, since each copy would restore the old limit in its destructor and so could end
    // the restriction while the first object still lives.
    AddressSpaceLimit(const AddressSpaceLimit&) = delete;
    AddressSpaceLimit& operator=(const AddressSpaceLimit&) = delete;

  private:
    // Soft and hard limit as found at construction, put back unchanged by the destructor.
    rlimit before_{};
};

// Works on its own copy. The captions of message boxes are compared in sorted order because the
// order of the buttons depends on the platform's style.
QStringList sorted(QStringList list) {
    list.sort();
    return list;
}

// Does what pressing the grow button the given number of times does. With times 0 the mask comes
// back as it was.
Mask grown(Mask mask, int times) {
    for (int i = 0; i < times; ++i)
        growMask(mask);
    return mask;
}

}  // namespace

// The tests share one course: write a picture, start the driver, load the picture into a new
// window, keep its working image, queue the answers, trigger the command, then run the operation
// on the kept image and compare. Answers must be queued before the trigger, because the dialogs
// open and close within it and the result is read straight afterwards.
class RepairCommandsTest : public QObject {
    Q_OBJECT

  private:
    QTemporaryDir root_;
    QString pictures_;
    // A member rather than a local object, because the handlers registered in initTestCase refer
    // to it until cleanupTestCase removes them.
    UrlRecorder recorder_;
    // Raised for each picture written, so every test gets file names of its own, such as bild1.bmp
    // and then bild2.png. The round trip test draws on the same counter.
    int counter_ = 0;

    // Only "png" selects the PNG encoder; with another extension the file holds BMP bytes.
    QString write(const Bitmap& bitmap, const QString& extension = "bmp") {
        const QString name = pictures_ + QString("bild%1.%2").arg(++counter_).arg(extension);
        writeFileAtomically(toFilePath(name),
                            extension == "png" ? encodePng(bitmap) : encodeBmp(bitmap));
        return name;
    }
    // The damaged test picture as a BMP that loads as Indexed8, the format checkUnchanged expects
    // to find again.
    QString userFile() { return write(damagedPicture()); }

    // A commit went through: working image and displayed picture hold exactly
    // the expected pixels, the user's file stays current, nothing is left over.
    static void checkCommitted(const TOrlentaRuzaruVazovizadud& window, const Bitmap& expected,
                               const QString& status, const QString& userFile) {
        // A failing check returns from this helper only. Qt Test records the failure, while the
        // calling test carries on with its next line.
        QVERIFY(testing::samePixels(window.workingImage(), expected));
        QVERIFY(testing::samePixels(window.displayedPicture().bitmap, expected));
        QCOMPARE(window.statusText(), status);
        QCOMPARE(window.currentFileName(), userFile);
        QVERIFY(!QFile::exists(window.commitFileName()));
        // A cursor set for the duration of a command must have been taken back, whether the
        // command changed anything or not.
        QVERIFY(QApplication::overrideCursor() == nullptr);
    }
    // Nothing happened: the file as loaded is still what the window holds.
    static void checkUnchanged(const TOrlentaRuzaruVazovizadud& window, const Bitmap& loaded,
                               const QString& userFile) {
        QVERIFY(testing::samePixels(window.workingImage(), loaded));
        // Separates doing nothing from committing equal pixels. The pixel comparison would accept
        // both, but after a commit of the gray working image the picture shown is Gray8, as
        // paletteColouring checks.
        QCOMPARE(window.displayedPicture().bitmap.format(), PixelFormat::Indexed8);
        QCOMPARE(window.statusText(), userFile + " wurde geladen");
        QCOMPARE(window.currentFileName(), userFile);
        QVERIFY(QApplication::overrideCursor() == nullptr);
    }
    static void setSettings(ModalDriver& driver, TOrlentaRuzaruVazovizadud& window,
                            const RowFillingParams& settings) {
        // The settings dialog takes the first waiting dialog answer, so this helper has to run
        // before the answers for the command under test are queued. The other way round, the
        // settings dialog would use up the command's answer.
        driver.queueDialog(settingsAnswer(settings));
        window.action("Grenzwert1")->trigger();
    }

  private slots:
    void initTestCase() {
        QVERIFY(root_.isValid());
        pictures_ = root_.path() + "/pictures/";
        QDir().mkpath(pictures_);
        testing::initialiseTestEnvironment(root_);
        // Handlers for all three schemes, so a help page is recorded whether it is a local file or
        // a web address, and no browser starts.
        for (const char* scheme : {"file", "http", "https"})
            QDesktopServices::setUrlHandler(scheme, &recorder_, "open");
    }
    void cleanupTestCase() {
        // Done before the test object and its recorder are destroyed, so that no handler outlives
        // its receiver.
        for (const char* scheme : {"file", "http", "https"})
            QDesktopServices::unsetUrlHandler(scheme);
    }
    // Qt Test calls this before every test function and every data row.
    void init() { recorder_.opened.clear(); }

    // --- pixel errors -------------------------------------------------------

    void pixelErrorsInEachMode_data() {
        // The same number goes to the dialog answer and is cast to Averaging for the expected
        // result, so the order of the modes in the dialog and in the enum must agree.
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("abweichung");
        QTest::addColumn<int>("radius");
        QTest::addColumn<bool>("preview");
        QTest::newRow("left and right") << 0 << 64 << 2 << false;
        QTest::newRow("four neighbours") << 1 << 40 << 2 << false;
        QTest::newRow("radius 3") << 2 << 30 << 3 << false;
        QTest::newRow("radius 0 keeps the own value") << 2 << 30 << 0 << false;
        QTest::newRow("preview marks green") << 0 << 64 << 2 << true;
    }
    void pixelErrorsInEachMode() {
        QFETCH(int, mode);
        QFETCH(int, abweichung);
        QFETCH(int, radius);
        QFETCH(bool, preview);
        const QString file = userFile();
        ModalDriver driver;
        TOrlentaRuzaruVazovizadud window({file});
        // A new window starts with the preview off, so a single trigger switches it on.
        if (preview) window.action("Vorschau")->trigger();
        // Kept from before the command, because the expected result comes from running the
        // operation on exactly this input.
        const Bitmap before = window.workingImage();

        driver.queueDialog(pixelErrorAnswer(mode, abweichung, radius, "BitBtn1"));
        window.action("Pixelfehlereliminieren1")->trigger();

        const Repaired expected =
            eliminatePixelErrors(before, {.abweichung = abweichung,
                                          .averaging = static_cast<Averaging>(mode),
                                          .radius = radius,
                                          .preview = preview});
        // Makes sure the parameters hit something in the picture; with no pixel corrected, the
        // comparison below would show little.
        QVERIFY(expected.count > 0);
        checkCommitted(window, expected.image,
                       QString::number(expected.count) + " Pixels korrigiert", file);
        QCOMPARE(driver.messages, QStringList());
    }

    // The dialogs' gray levels are in the scale of the working image: start
    // values scaled from 8 bits, used as shown, and rescaled when a picture
    // of another white level comes.
    void dialogValuesFollowTheWorkingImagesWhiteLevel() {
        // Builds a 12-bit twin of the test picture. Each level is multiplied by 16, and x % 16
        // fills the low bits: level 200 at x = 5 becomes 3205. The largest possible value is 255 *
        // 16 + 15 = 4095, exactly the white level, so nothing exceeds it.
        const Bitmap eightBit = reducedToEightBits(asGrayFrame(damagedPicture()));
        Bitmap deep(kWidth, kHeight, PixelFormat::Gray16);
        deep.setWhiteLevel(4095);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x)
                deep.setGray(x, y, eightBit.gray(x, y) * 16 + x % 16);
        }
        const QString file = pictures_ + "zwoelf.pgm";
        writeFileAtomically(toFilePath(file), pgmFileBytes(deep));
        ModalDriver driver;
        TOrlentaRuzaruVazovizadud window({file});
        // Reads all six gray values afresh at each call, in the order of the lists it is compared
        // with.
        const auto values = [&window] {
            return QList<int>{
                window.pixelfehlerform->abweichung(),   window.Zeilenkorrekturform->abweichung(),
                window.Maskendaten->vergleich(),        window.Einstellungsformular->grenzwert(),
                window.Einstellungsformular->anstieg(), window.Einstellungsformular->differenz()};
        };
        // The 8-bit start values 64, 10, 32, 32, 8 and 16 times 4095 / 255, rounded to the nearest
        // whole number: 64 gives 1027.8 and so 1028, 10 gives 160.6 and so 161, 8 gives 128.5 and
        // so 128.
        QCOMPARE(values(), (QList<int>{1028, 161, 514, 514, 128, 257}));

        // Chooses only the first averaging mode and leaves the numbers alone, so the command has
        // to work with the 1028 that the dialog shows.
        driver.queueDialog([](QDialog& dialog) {
            dialog.findChild<TRadioGroup*>("mittelwert")
                ->findChildren<QRadioButton*>()
                .at(0)
                ->click();
            clickOk(dialog, "BitBtn1");
        });
        window.action("Pixelfehlereliminieren1")->trigger();
        const Repaired expected =
            eliminatePixelErrors(deep, {.abweichung = 1028, .averaging = Averaging::LeftRight});
        QVERIFY(expected.count > 0);
        QVERIFY(window.workingImage() == expected.image);
        QCOMPARE(window.statusText(), QString::number(expected.count) + " Pixels korrigiert");

        // Palette colouring leaves an 8-bit image, so its commit brings the dialogs back to the
        // 8-bit scale.
        window.action("Farbpalette1")->trigger();  // colour, of 8 bits
        QCOMPARE(values(), (QList<int>{64, 10, 32, 32, 8, 16}));
        window.Bildladen(file);
        QCOMPARE(values(), (QList<int>{1028, 161, 514, 514, 128, 257}));
        // A value set by hand in the 12-bit scale: 1000 * 255 / 4095 is 62.3, shown as 62 once the
        // image has 8 bits.
        window.pixelfehlerform->setAbweichung(1000);
        window.action("Farbpalette1")->trigger();
        QCOMPARE(window.pixelfehlerform->abweichung(), 62);
        window.Bildladen(file);
        // Scaling the rounded 62 back up would give 996. Getting 1000 again shows that the value
        // as it was set is remembered, not merely its last rounded form.
        QCOMPARE(window.pixelfehlerform->abweichung(), 1000);
        QCOMPARE(driver.messages, QStringList());
    }

    void pixelErrorsCancelledOrWithoutModeChangeNothing_data() {
        // Mode -1 stands for a dialog in which no averaging mode is chosen. OK then has to end
        // like Abbrechen, without a commit.
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("button");
        QTest::newRow("Abbrechen") << 0 << "BitBtn2";
        QTest::newRow("OK without a mode") << -1 << "BitBtn1";
    }
    void pixelErrorsCancelledOrWithoutModeChangeNothing() {
        QFETCH(int, mode);
        QFETCH(QString, button);
        const QString file = userFile();
        ModalDriver driver;
        TOrlentaRuzaruVazovizadud window({file});
        const Bitmap before = window.workingImage();
        driver.queueDialog(pixelErrorAnswer(mode, 64, 2, button));
        window.action("Pixelfehlereliminieren1")->trigger();
        checkUnchanged(window, before, file);
    }

    // --- missing pixels -----------------------------------------------------

    void missingPixelsByAnswer_data() {
        // Help and the close box lead to the same result: the help page opens and the unchanged
        // image is committed with a count of 0.
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        QTest::addColumn<bool>("preview");
        QTest::addColumn<int>("method");  // -1: no method, the help page
        QTest::newRow("Ja: simple") << QMessageBox::Yes << false << int(CompletionMethod::Simple);
        QTest::newRow("Ja with preview")
            << QMessageBox::Yes << true << int(CompletionMethod::Simple);
        QTest::newRow("Nein: extended")
            << QMessageBox::No << false << int(CompletionMethod::Extended);
        QTest::newRow("Hilfe") << QMessageBox::Help << false << -1;
        QTest::newRow("close box") << QMessageBox::NoButton << false << -1;
    }
    void missingPixelsByAnswer() {
        QFETCH(QMessageBox::StandardButton, answer);
        QFETCH(bool, preview);
        QFETCH(int, method);
        const QString file = userFile();
        ModalDriver driver;
        TOrlentaRuzaruVazovizadud window({file});
        if (preview) window.action("Vorschau")->trigger();
        const Bitmap before = window.workingImage();

        driver.queueButton(answer);
        window.action("FehlendePixels")->trigger();

        QCOMPARE(driver.messages, QStringList{"Soll die einfache Methode genutzt werden ?"});
        // Compared sorted, because the order of the buttons is up to the style. The & marks the
        // shortcut letter and is part of the text.
        QCOMPARE(sorted(driver.captions.value(0)), QStringList({"&Hilfe", "&Ja", "&Nein"}));
        // Stands as it is when no method was chosen: same pixels, status "0 Pixel korrigiert".
        Repaired expected{before, 0};
        QList<QUrl> pages;
        if (method >= 0) {
            expected = completeMissingPixels(
                before, {.method = static_cast<CompletionMethod>(method), .preview = preview});
            QVERIFY(expected.count > 0);
        } else {
            pages.append(testing::expectedHelpPage("fehlende-pixels.html"));
            QVERIFY(testing::pageExists(pages.front()));
        }
        // Also the help answer commits: the 8-bit file picture gives way to the 24-bit commit.
        checkCommitted(window, expected.image,
                       QString::number(expected.count) + " Pixel korrigiert", file);
        // For the two methods the list is empty, so this also checks that completing pixels opens
        // no help page.
        QCOMPARE(recorder_.opened, pages);
    }

    // --- mask ---------------------------------------------------------------

    // The first run takes the working image as its reference.
    void maskFromTheWorkingImage_data() {
        // The columns say what happens in the dialog before OK: the comparison value typed,
        // whether Vorschau is pressed, and how often the mask is grown.
        QTest::addColumn<int>("vergleich");
        QTest::addColumn<bool>("previewFirst");
        QTest::addColumn<int>("grow");
        QTest::newRow("OK builds the mask") << 32 << false << 0;
        QTest::newRow("another comparison value") << 100 << false << 0;
        QTest::newRow("Vorschau, then OK") << 32 << true << 0;
        QTest::newRow("grown once") << 32 << true << 1;
        QTest::newRow("grown twice") << 32 << true << 2;
        // The grow button on a mask not yet built leaves it empty, and OK afterwards builds none,
        // so nothing is removed.
        QTest::newRow("1 Pixel before any mask removes nothing") << 32 << false << 1;
    }
    void maskFromTheWorkingImage() {
        QFETCH(int, vergleich);
        QFETCH(bool, previewFirst);
        QFETCH(int, grow);
        const QString file = userFile();
        ModalDriver driver;
        TOrlentaRuzaruVazovizadud window({file});
        const Bitmap before = window.workingImage();
        MaskDialogSeen seen;
        driver.queueDialog([&](QDialog& dialog) {
            auto& mask = static_cast<TMaskendaten&>(dialog);
            // Read before any input, so it shows what the command itself handed to the dialog.
            seen.reference = mask.reference();
            typeInto(dialog, "vergleich", vergleich);
            // The button named helpbut is the one for Vorschau, and plusbut grows the mask by one
            // pixel. clickOk presses whichever button it is given.
            if (previewFirst) clickOk(dialog, "helpbut");
            for (int i = 0; i < grow; ++i)
                clickOk(dialog, "plusbut");
            seen.vorschau = mask.vorschau();
            seen.shown = mask.shownPicture().bitmap;
            clickOk(dialog, "okbbut");
        });
        window.action("Maskeentfernen")->trigger();

        Mask mask;
        // Follows the dialog's rule step by step. Vorschau builds the mask at once and growing
        // works on whatever is there; OK builds one only if neither button was used. For the row
        // with grow 1 and no Vorschau the mask therefore stays empty.
        if (previewFirst) mask = buildMask(before, vergleich);
        mask = grown(mask, grow);
        if (!previewFirst && grow == 0) mask = buildMask(before, vergleich);
        const Repaired expected = removeMask(before, mask);
        // Pixels are corrected exactly when there is a mask, which covers the empty one too.
        QCOMPARE(expected.count > 0, !mask.isEmpty());
        checkCommitted(window, expected.image,
                       QString::number(expected.count) + " Pixel korrigiert", file);
        QCOMPARE(driver.messages, QStringList());  // nothing to ask in the first run
        QVERIFY(testing::samePixels(seen.reference, before));
        // Growing also switches the dialog to showing the mask, even an empty one.
        QCOMPARE(seen.vorschau, previewFirst || grow > 0);
        if (seen.vorschau) QVERIFY(testing::samePixels(seen.shown, mask.picture()));
        QCOMPARE(window.Maskendaten->dateiname(), QString("(aktuelles Arbeitsbild)"));
        QVERIFY(window.Maskendaten->mask() == mask);
    }

    // No file holds a working image handed over as the reference: the field
    // says what it is, and leaving the field keeps it. Kept for a second run,
    // it is the working image before the first run's removal.
    void maskReferenceInMemorySaysWhatItIs() {
        ModalDriver driver;
        TOrlentaRuzaruVazovizadud window({userFile()});
        const Bitmap first = window.workingImage();
        QStringList shown;
        // Serves both runs: notes the text in the file name field, leaves the field as a user
        // would with Tab, then presses OK. Leaving must not make the dialog take the description
        // for a file and lose its reference.
        const auto answer = [&](QDialog& dialog) {
            shown.append(dialog.findChild<QLineEdit*>("dateiname")->text());
            leaveFileName(dialog);
            clickOk(dialog, "okbbut");
        };
        driver.queueDialog(answer);
        window.action("Maskeentfernen")->trigger();
        // The first run must have changed the image; otherwise the last comparison could not tell
        // the kept reference from the current working image.
        QVERIFY(!testing::samePixels(window.workingImage(), first));

        // Message boxes and other dialogs are answered from separate queues, so this answer goes
        // to the question and the next one to the mask dialog.
        driver.queueButton(QMessageBox::No);
        driver.queueDialog(answer);
        window.action("Maskeentfernen")->trigger();
        QCOMPARE(shown, QStringList({"(aktuelles Arbeitsbild)", "(früheres Arbeitsbild)"}));
        QVERIFY(testing::samePixels(window.Maskendaten->reference(), first));
        QCOMPARE(driver.messages, QStringList{"Soll dieses Bild als Vorlage genommen werden"});
    }

    // OK without Vorschau builds the mask unseen; opened again on the same
    // reference, the dialog shows that mask, as if it had been shown at OK.
    void maskBuiltAtOkShowsWhenTheDialogOpensAgain() {
        ModalDriver driver;
        TOrlentaRuzaruVazovizadud window({userFile()});
        const Bitmap first = window.workingImage();
        driver.queueDialog([](QDialog& dialog) {
            typeInto(dialog, "vergleich", 32);
            clickOk(dialog, "okbbut");
        });
        window.action("Maskeentfernen")->trigger();

        Bitmap shown;
        driver.queueButton(QMessageBox::No);
        driver.queueDialog([&](QDialog& dialog) {
            // Read as soon as the dialog opens, with no button pressed, so the mask can only come
            // from the first run.
            shown = static_cast<TMaskendaten&>(dialog).shownPicture().bitmap;
            dialog.reject();
        });
        window.action("Maskeentfernen")->trigger();
        // The mask is expected from the image before the first removal, because Nein kept that one
        // as the reference.
        QVERIFY(testing::samePixels(shown, buildMask(first, 32).picture()));
    }

    void maskAfterVorschauIgnoresALaterComparisonValue() {
        const QString file = userFile();
        ModalDriver driver;
        TOrlentaRuzaruVazovizadud window({file});
        const Bitmap before = window.workingImage();
        driver.queueDialog([](QDialog& dialog) {
            typeInto(dialog, "vergleich", 32);
            clickOk(dialog, "helpbut");
            // Changes the number after the mask has been built with 32. OK must use the existing
            // mask and not build another one with 200.
            typeInto(dialog, "vergleich", 200);
            clickOk(dialog, "okbbut");
        });
        window.action("Maskeentfernen")->trigger();

        const Repaired expected = removeMask(before, buildMask(before, 32));
        // Confirms that 32 and 200 lead to different images here, without which using the wrong
        // value would go unnoticed.
        QVERIFY(
            !testing::samePixels(expected.image, removeMask(before, buildMask(before, 200)).image));
        checkCommitted(window, expected.image,
                       QString::number(expected.count) + " Pixel korrigiert", file);
        // The typed value is still kept in the dialog, although it had no effect on this run.
        QCOMPARE(window.Maskendaten->vergleich(), 200);
    }

    void maskFromALoadedReference_data() {
        QTest::addColumn<bool>("byFileDialog");
        QTest::newRow("typed name, then Tab") << false;
        QTest::newRow("folder button") << true;
    }
    void maskFromALoadedReference() {
        QFETCH(bool, byFileDialog);
        // A dark block of x 3 to 6 and y 3 to 5 on light ground. That is 4 * 3 = 12 pixels below
        // the comparison value 32, which is the count expected further down.
        Bitmap reference = grayBitmap(kWidth, kHeight, [](int x, int y) {
                               return x >= 3 && x <= 6 && y >= 3 && y <= 5 ? 0 : 200;
                           }).toBgr24();
        const QString referenceFile = write(reference, "png");
        const QString file = userFile();
        ModalDriver driver;
        TOrlentaRuzaruVazovizadud window({file});
        const Bitmap before = window.workingImage();
        MaskDialogSeen seen;
        driver.queueDialog([&](QDialog& dialog) {
            auto& mask = static_cast<TMaskendaten&>(dialog);
            if (byFileDialog) {
                // Queued from within the callback. The click opens the file dialog while the
                // callback is still running, and the driver's nested timer answers it.
                driver.queueFileName(referenceFile);
                dialog.findChild<QAbstractButton*>("openbut")->click();
            } else {
                // Setting the text alone stands for typing; the reference is loaded when the field
                // is left.
                dialog.findChild<QLineEdit*>("dateiname")->setText(referenceFile);
                leaveFileName(dialog);
            }
            seen.reference = mask.reference();
            seen.shown = mask.shownPicture().bitmap;
            seen.vorschau = mask.vorschau();
            clickOk(dialog, "okbbut");
        });
        window.action("Maskeentfernen")->trigger();

        QVERIFY(testing::samePixels(seen.reference, reference));
        QVERIFY(testing::samePixels(seen.shown,
                                    reference));  // the reference is shown until a mask is built
        QVERIFY(!seen.vorschau);
        const Repaired expected = removeMask(before, buildMask(reference, 32));
        QCOMPARE(expected.count, 12);
        checkCommitted(window, expected.image, "12 Pixel korrigiert", file);
        QCOMPARE(window.Maskendaten->dateiname(), referenceFile);
        QCOMPARE(driver.messages, QStringList());
    }

    void maskReferenceOfAnotherSizeIsAnnouncedAndUsed() {
        const Bitmap reference =
            grayBitmap(5, 4, [](int x, int) { return x == 2 ? 0 : 200; }).toBgr24();
        const QString referenceFile = write(reference);
        const QString file = userFile();
        ModalDriver driver;
        TOrlentaRuzaruVazovizadud window({file});
        const Bitmap before = window.workingImage();
        // Starts as true, so the check below fails if the dialog answer never runs.
        bool vorschauAfterLoad = true;
        driver.queueDialog([&](QDialog& dialog) {
            // Vorschau comes first, so there is a mask on show that loading the new reference has
            // to withdraw.
            clickOk(dialog, "helpbut");
            dialog.findChild<QLineEdit*>("dateiname")->setText(referenceFile);
            leaveFileName(dialog);
            vorschauAfterLoad = static_cast<TMaskendaten&>(dialog).vorschau();
            clickOk(dialog, "okbbut");
        });
        window.action("Maskeentfernen")->trigger();

        QCOMPARE(driver.messages,
                 QStringList{"Maskenbild und Originalbild haben unterschiedliche Abmessungen"});
        // A single OK button: the user is told about the sizes but not asked, and the reference is
        // used all the same.
        QCOMPARE(driver.captions.value(0), QStringList{"OK"});
        QVERIFY(!vorschauAfterLoad);
        QVERIFY(testing::samePixels(window.Maskendaten->reference(), reference));
        const Repaired expected = removeMask(before, buildMask(reference, 32));
        QCOMPARE(expected.count, 3);  // column 2 below the first row; the rest lies outside
        checkCommitted(window, expected.image, "3 Pixel korrigiert", file);
    }

    void maskUnreadableReferenceKeepsTheOneBefore() {
        const QString broken = pictures_ + "kaputt.png";
        QFile out(broken);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write("\x89PNG not really");
        // Closed by hand because the QFile is still in scope while the dialog reads the file, and
        // buffered bytes might not have been written yet.
        out.close();
        const QString file = userFile();
        ModalDriver driver;
        TOrlentaRuzaruVazovizadud window({file});
        const Bitmap before = window.workingImage();
        MaskDialogSeen seen;
        driver.queueDialog([&](QDialog& dialog) {
            auto& mask = static_cast<TMaskendaten&>(dialog);
            clickOk(dialog, "helpbut");
            // Typed after the mask was built with 32. If a failed load threw that mask away, OK
            // would build one with 100 and the result would differ from the one expected.
            typeInto(dialog, "vergleich", 100);
            // Three ways to get no picture: a damaged file, a name without a file, and an empty
            // name. All three must pass without a message and leave reference and mask as they
            // were.
            for (const QString& name : {broken, pictures_ + "gibt-es-nicht.bmp", QString()}) {
                dialog.findChild<QLineEdit*>("dateiname")->setText(name);
                leaveFileName(dialog);
            }
            seen.reference = mask.reference();
            seen.vorschau = mask.vorschau();
            seen.shown = mask.shownPicture().bitmap;
            clickOk(dialog, "okbbut");
        });
        window.action("Maskeentfernen")->trigger();

        QCOMPARE(driver.messages, QStringList());
        QVERIFY(testing::samePixels(seen.reference, before));
        QVERIFY(seen.vorschau);
        const Mask mask = buildMask(before, 32);
        QVERIFY(testing::samePixels(seen.shown, mask.picture()));
        const Repaired expected = removeMask(before, mask);
        checkCommitted(window, expected.image,
                       QString::number(expected.count) + " Pixel korrigiert", file);
    }

    // A later run asks whether the working image is to be the reference again.
    void maskSecondRunAsksForTheReference_data() {
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        QTest::newRow("Ja: the working image") << QMessageBox::Yes;
        QTest::newRow("Nein: the reference before") << QMessageBox::No;
    }
    void maskSecondRunAsksForTheReference() {
        QFETCH(QMessageBox::StandardButton, answer);
        // A dark square of 2 by 2 pixels at x and y 8 to 9, so the mask from this file differs
        // from one built on the working image.
        const Bitmap reference = grayBitmap(kWidth, kHeight, [](int x, int y) {
                                     return x >= 8 && x <= 9 && y >= 8 && y <= 9 ? 0 : 200;
                                 }).toBgr24();
        const QString referenceFile = write(reference);
        const QString file = userFile();
        ModalDriver driver;
        TOrlentaRuzaruVazovizadud window({file});
        driver.queueDialog([&](QDialog& dialog) {
            dialog.findChild<QLineEdit*>("dateiname")->setText(referenceFile);
            leaveFileName(dialog);
            clickOk(dialog, "okbbut");
        });
        window.action("Maskeentfernen")->trigger();
        // The result of the first run, which is both the input of the second one and the reference
        // if the answer is Ja.
        const Bitmap between = window.workingImage();
        // The two possible references must differ, or the test could not tell which one the second
        // run used.
        QVERIFY(!testing::samePixels(between, window.Maskendaten->reference()));

        driver.queueButton(answer);
        driver.queueDialog([](QDialog& dialog) { clickOk(dialog, "okbbut"); });
        window.action("Maskeentfernen")->trigger();

        QCOMPARE(driver.messages, QStringList{"Soll dieses Bild als Vorlage genommen werden"});
        QCOMPARE(sorted(driver.captions.value(0)), QStringList({"&Ja", "&Nein"}));
        const bool yes = answer == QMessageBox::Yes;
        // The field follows the answer: the description of the working image after Ja, the name of
        // the loaded file after Nein.
        QCOMPARE(window.Maskendaten->dateiname(),
                 yes ? QString("(aktuelles Arbeitsbild)") : referenceFile);
        QVERIFY(testing::samePixels(window.Maskendaten->reference(), (yes ? between : reference)));
        // Nein keeps the mask built in the first run as it is.
        const Repaired expected = removeMask(between, buildMask(yes ? between : reference, 32));
        checkCommitted(window, expected.image,
                       QString::number(expected.count) + " Pixel korrigiert", file);
    }

    void maskCancelledChangesNothing() {
        const QString file = userFile();
        ModalDriver driver;
        TOrlentaRuzaruVazovizadud window({file});
        const Bitmap before = window.workingImage();
        driver.queueDialog([](QDialog& dialog) {
            // The mask is built and shown before the dialog is cancelled, so this also proves that
            // Vorschau alone leaves the working image untouched.
            clickOk(dialog, "helpbut");
            clickOk(dialog, "cancelbut");
        });
        window.action("Maskeentfernen")->trigger();
        checkUnchanged(window, before, file);
    }

    // --- line errors, row filling -------------------------------------------

    void lineErrors_data() {
        QTest::addColumn<int>("maxpixels");
        QTest::addColumn<int>("abweichung");
        QTest::addColumn<bool>("preview");
        QTest::newRow("start values find no row this narrow") << 800 << 10 << false;
        QTest::newRow("two blank rows") << 20 << 10 << false;
        QTest::newRow("preview marks red") << 20 << 10 << true;
    }
    void lineErrors() {
        QFETCH(int, maxpixels);
        QFETCH(int, abweichung);
        QFETCH(bool, preview);
        const QString file = userFile();
        ModalDriver driver;
        TOrlentaRuzaruVazovizadud window({file});
        if (preview) window.action("Vorschau")->trigger();
        const Bitmap before = window.workingImage();
        driver.queueDialog(lineErrorAnswer(maxpixels, abweichung, "okbut"));
        window.action("Zeilenfehlereliminieren1")->trigger();

        const Repaired expected = eliminateLineErrors(
            before, {.maxpixels = maxpixels, .abweichung = abweichung, .preview = preview});
        // maxpixels has to be below the width of the picture for its two blank rows to be found.
        // With none found the commit still takes place, and the status reads "0 Zeilen
        // korrigiert".
        QCOMPARE(expected.count, maxpixels < kWidth ? 2 : 0);
        checkCommitted(window, expected.image,
                       QString::number(expected.count) + " Zeilen korrigiert", file);
    }

    void lineErrorsCancelledChangeNothing() {
        const QString file = userFile();
        ModalDriver driver;
        TOrlentaRuzaruVazovizadud window({file});
        const Bitmap before = window.workingImage();
        // The same numbers that correct two rows with OK, so only the button can be the reason
        // that nothing changes.
        driver.queueDialog(lineErrorAnswer(20, 10, "cancelbut"));
        window.action("Zeilenfehlereliminieren1")->trigger();
        checkUnchanged(window, before, file);
    }

    void rowFillingWithTheSettings_data() {
        QTest::addColumn<int>("grenzwert");
        QTest::addColumn<int>("anstieg");
        QTest::addColumn<int>("differenz");
        QTest::addColumn<bool>("nurGrenzwert");
        QTest::addColumn<bool>("gesamteZeile");
        QTest::addColumn<bool>("linksRechts");
        QTest::addColumn<bool>("preview");
        // The values 32, 8 and 16 are the ones the settings dialog starts with for an 8-bit image.
        QTest::newRow("start settings") << 32 << 8 << 16 << false << false << false << false;
        QTest::newRow("both ends") << 32 << 8 << 16 << false << false << true << false;
        QTest::newRow("threshold only") << 32 << 8 << 16 << true << false << true << false;
        QTest::newRow("whole row") << 40 << 8 << 16 << false << true << false << false;
        QTest::newRow("whole row, threshold only")
            << 40 << 30 << 16 << true << true << false << false;
        QTest::newRow("preview writes white") << 32 << 8 << 16 << false << false << true << true;
    }
    void rowFillingWithTheSettings() {
        QFETCH(int, grenzwert);
        QFETCH(int, anstieg);
        QFETCH(int, differenz);
        QFETCH(bool, nurGrenzwert);
        QFETCH(bool, gesamteZeile);
        QFETCH(bool, linksRechts);
        QFETCH(bool, preview);
        // One set of values feeds both the settings dialog and the expected result. The column
        // nurGrenzwert goes into the field anstiegskriterium.
        const RowFillingParams settings{.grenzwert = grenzwert,
                                        .anstieg = anstieg,
                                        .differenz = differenz,
                                        .anstiegskriterium = nurGrenzwert,
                                        .gesamteZeile = gesamteZeile,
                                        .linksrechts = linksRechts,
                                        .preview = preview};
        const QString file = userFile();
        ModalDriver driver;
        TOrlentaRuzaruVazovizadud window({file});
        // The command takes the preview from this menu item, so the item must agree with
        // settings.preview, which only steers the expected result.
        if (preview) window.action("Vorschau")->trigger();
        const Bitmap before = window.workingImage();
        setSettings(driver, window, settings);
        window.action("Zeilenauffllen1")->trigger();

        const Repaired expected = fillRows(before, settings);
        QVERIFY(expected.count > 0);
        // The count alone does not show that pixels changed, hence this extra check.
        QVERIFY(!testing::samePixels(expected.image, before));
        QVERIFY(testing::samePixels(window.workingImage(), expected.image));
        QVERIFY(testing::samePixels(window.displayedPicture().bitmap, expected.image));
        QCOMPARE(window.statusText(), QString::number(expected.count) + " Zeilen korrigiert");
        QCOMPARE(window.currentFileName(), file);
        QVERIFY(QApplication::overrideCursor() == nullptr);
        // OK in the settings dialog also has to hand the numbers over to the window's own fields.
        QCOMPARE(window.Grenzwert, grenzwert);
        QCOMPARE(window.Anstieg, anstieg);
        QCOMPARE(window.Differenz, differenz);
    }

    // --- stretch, palette colouring, rotation -------------------------------

    void stretchShowsTheResultWithoutStatus() {
        const QString file = userFile();
        ModalDriver driver;
        TOrlentaRuzaruVazovizadud window({file});
        // Worked out before the trigger, because the command replaces the working image.
        const Bitmap expected = stretchBrightness(window.workingImage());
        window.action("Schrfen1")->trigger();

        QVERIFY(testing::samePixels(window.workingImage(), expected));
        QVERIFY(testing::samePixels(window.displayedPicture().bitmap, expected));
        // This command sets no status of its own, so the text from loading the file stays.
        QCOMPARE(window.statusText(), file + " wurde geladen");
        QVERIFY(QApplication::overrideCursor() == nullptr);
    }

    void stretchOfAUniformImageReportsAndChangesNothing() {
        // Every pixel is 77, so the darkest and the brightest level are equal and the range to
        // stretch is 0. The command reports the division by zero and commits nothing.
        const QString file = write(grayBitmap(6, 4, [](int, int) { return 77; }));
        ModalDriver driver;
        TOrlentaRuzaruVazovizadud window({file});
        const Bitmap before = window.workingImage();
        window.action("Schrfen1")->trigger();

        QCOMPARE(driver.messages, QStringList{"Gleitkommadivision durch Null"});
        checkUnchanged(window, before, file);
    }

    void paletteColouring_data() {
        QTest::addColumn<int>("grenzwert");
        QTest::addColumn<bool>("afterCommit");
        QTest::newRow("8-bit picture, Grenzwert 32") << 32 << false;
        QTest::newRow("8-bit picture, Grenzwert 0") << 0 << false;
        QTest::newRow("committed picture") << 64 << true;
    }
    void paletteColouring() {
        QFETCH(int, grenzwert);
        QFETCH(bool, afterCommit);
        const QString file = userFile();
        ModalDriver driver;
        TOrlentaRuzaruVazovizadud window({file});
        // Commits the working image to itself: the pixels stay the same, but the picture shown
        // changes from Indexed8 to Gray8, the other kind of input for the colouring.
        if (afterCommit) window.Neuladen(window.workingImage());
        // The colouring starts from the displayed picture and not from the working image, so this
        // is the input for the expected result.
        const Bitmap shown = window.displayedPicture().bitmap;
        // After a commit the picture shown is the gray working frame itself.
        QCOMPARE(shown.format(), afterCommit ? PixelFormat::Gray8 : PixelFormat::Indexed8);
        setSettings(driver, window, {.grenzwert = grenzwert});
        window.action("Farbpalette1")->trigger();

        // The blues are random: take each level's blue from the result (a
        // recoloured pixel has red = level, green = 255 - level) and let the
        // operation itself decide everything else.
        const Bitmap& result = window.workingImage();
        // Level to blue, only for levels that were recoloured.
        std::map<int, std::uint8_t> blues;
        for (int y = 0; y < result.height(); ++y) {
            for (int x = 0; x < result.width(); ++x) {
                const Colour c = result.pixel(x, y);
                // Gray pixels have equal red and green. A recoloured one never has, since level
                // and 255 - level add up to the odd number 255; level 10, for instance, gives red
                // 10 and green 245.
                if (redOf(c) != greenOf(c)) blues[redOf(c)] = blueOf(c);
            }
        }
        // No level lies below a Grenzwert of 0, so nothing may be recoloured then; with the other
        // values something must be.
        QCOMPARE(blues.empty(), grenzwert <= 0);
        int level = 0;
        // Relies on the operation asking for one blue per level, in rising order from 0. A level
        // that was not found in the result gets 0 from the map.
        const Bitmap expected =
            colourBelowThreshold(shown, grenzwert, [&] { return blues[level++]; }).toBgr24();
        checkCommitted(window, expected, "Farbpalette ersetzt", file);
    }

    void rotationShowsTheResultWithoutStatus() {
        const QString file = userFile();
        ModalDriver driver;
        TOrlentaRuzaruVazovizadud window({file});
        const Bitmap expected = rotateClockwise(window.workingImage());
        window.action("Rotierenum90Grad1")->trigger();

        // After a quarter turn the former height is the width.
        QCOMPARE(window.workingImage().width(), kHeight);
        QVERIFY(testing::samePixels(window.workingImage(), expected));
        QVERIFY(testing::samePixels(window.displayedPicture().bitmap, expected));
        QCOMPARE(window.statusText(), file + " wurde geladen");
        QCOMPARE(window.currentFileName(), file);
    }

    // --- the commit ------------------------------------------------------------

    // The commit leaves out the disk; it must give exactly what writing the
    // commit file and loading it back gives: working image, displayed
    // picture, and what saving writes under every extension.
    void commitEqualsTheRoundTripThroughTheDisk_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("command");
        // Four kinds of file times two commands give eight rows, each named after both, such as
        // "gif, Farbpalette1".
        for (const char* kind : {"8-bit bmp", "gif", "jpg", "24-bit bmp"}) {
            for (const char* command : {"Pixelfehlereliminieren1", "Farbpalette1"}) {
                QTest::addRow("%s, %s", kind, command) << kind << command;
            }
        }
    }
    void commitEqualsTheRoundTripThroughTheDisk() {
        QFETCH(QString, kind);
        QFETCH(QString, command);
        const Bitmap picture = damagedPicture();
        // The last word of the kind is the extension: "24-bit bmp" gives "bmp", and "gif" has only
        // the one word and stays whole.
        const QString extension = kind.section(' ', -1);
        const QString file = pictures_ + QString("art%1.%2").arg(++counter_).arg(extension);
        // Chosen by kind and not by extension, because the 8-bit and the 24-bit picture are both
        // bmp files.
        const std::vector<std::uint8_t> bytes = kind == "gif"          ? encodeGif216(picture)
                                                : kind == "jpg"        ? encodeJpegGray(picture)
                                                : kind == "24-bit bmp" ? encodeBmp24(picture)
                                                                       : encodeBmp(picture);
        writeFileAtomically(toFilePath(file), bytes);
        ModalDriver driver;
        TOrlentaRuzaruVazovizadud window({file});
        // Grenzwert 0 leaves the random blues out of the palette colouring.
        setSettings(driver, window, {.grenzwert = 0});
        // Both images are needed from before the command: the pixel repair works on the working
        // image, the palette colouring on the picture shown.
        const Bitmap loaded = window.workingImage();
        const Bitmap shown = window.displayedPicture().bitmap;
        queueAnswersFor(driver, command);
        window.action(command)->trigger();

        // The same operation with the values the dialog was given. With threshold 0 no level is
        // recoloured, so the constant blue of 0 never reaches a pixel.
        const Bitmap result =
            command == "Farbpalette1"
                ? colourBelowThreshold(shown, 0, [] { return std::uint8_t{0}; })
                : eliminatePixelErrors(loaded, {.abweichung = 64, .averaging = Averaging(0)}).image;
        const QString roundTrip = pictures_ + "rundreise.bmp";
        // The long way round: the result is written as a 24-bit bitmap and read back, and that
        // picture is the measure for everything the window holds.
        writeFileAtomically(toFilePath(roundTrip), encodeBmp24(result));
        const Picture reloaded = readPicture(toFilePath(roundTrip));
        QVERIFY(testing::samePixels(window.workingImage(), reloaded.bitmap.toBgr24()));
        QVERIFY(testing::samePixels(window.displayedPicture().bitmap, reloaded.bitmap));
        QCOMPARE(window.displayedPicture().bitsPerPixel, reloaded.bitsPerPixel);
        QCOMPARE(window.currentFileName(), file);
        QVERIFY(!QFile::exists(window.commitFileName()));

        // Each extension is saved twice, by the window's own command and directly from the
        // reloaded picture. The files must match byte for byte, so a difference in format or
        // colour table counts as well as one in the pixels.
        for (const char* saved : {"bmp", "png", "jpg", "gif"}) {
            const QString ours = pictures_ + "gespeichert." + saved;
            driver.queueFileName(ours);
            window.action("Speichern1")->trigger();
            const QString theirs = pictures_ + "erwartet." + saved;
            savePicture(toFilePath(theirs), reloaded.bitmap.toBgr24(), reloaded);
            QVERIFY2(readFile(ours) == readFile(theirs), saved);
        }
        QCOMPARE(driver.messages, QStringList());
    }

    // A command that finds too little memory for its result says so; the
    // window keeps its picture and goes on.
    void outOfMemoryReportsAndKeepsThePicture() {
        // Large enough that the result needs a block of its own from the kernel.
        const QString file =
            write(grayBitmap(2048, 1024, [](int x, int y) { return (x ^ y) & 255; }));
        // Started before the limit applies; the driver goes on answering the command's dialog and
        // the error message while memory is short.
        ModalDriver driver;
        TOrlentaRuzaruVazovizadud window({file});
        const Bitmap loaded = window.workingImage();
        {
            // 4 << 20 is 4194304 bytes, two for each of the picture's 2048 * 1024 = 2097152
            // pixels. The block around it ends the limit right after the command, so the checks
            // and the second run have normal memory again.
            const AddressSpaceLimit limit(std::size_t{4} << 20);
            driver.queueDialog(pixelErrorAnswer(0, 64, 2, "BitBtn1"));
            window.action("Pixelfehlereliminieren1")->trigger();
        }
        QCOMPARE(driver.messages,
                 QStringList{
                     "Zu wenig Arbeitsspeicher für diesen Befehl. Das Bild bleibt, wie es war."});
        checkUnchanged(window, loaded, file);

        // The same command with the same answers, now without the limit: it has to succeed in the
        // same window, so the failure left nothing behind that blocks it.
        driver.queueDialog(pixelErrorAnswer(0, 64, 2, "BitBtn1"));
        window.action("Pixelfehlereliminieren1")->trigger();
        QVERIFY(window.statusText().endsWith(" Pixels korrigiert"));
    }

    // --- revert -------------------------------------------------------------

    void revertReloadsTheUsersFileAfterEachCommand_data() {
        QTest::addColumn<QString>("command");
        for (const char* command : {"Pixelfehlereliminieren1", "FehlendePixels", "Maskeentfernen",
                                    "Zeilenfehlereliminieren1", "Zeilenauffllen1", "Schrfen1",
                                    "Farbpalette1", "Rotierenum90Grad1"}) {
            QTest::newRow(command) << command;
        }
    }
    void revertReloadsTheUsersFileAfterEachCommand() {
        QFETCH(QString, command);
        const QString file = userFile();
        ModalDriver driver;
        TOrlentaRuzaruVazovizadud window({file});
        const Bitmap loaded = window.workingImage();
        // The settings answer is used up here, before the command's own answers are queued;
        // otherwise the settings dialog would take them.
        setSettings(driver, window, {});
        queueAnswersFor(driver, command);

        window.action(command)->trigger();
        // The command must really have changed the image, or reverting would have nothing to
        // prove.
        QVERIFY(!testing::samePixels(window.workingImage(), loaded));
        // Shows that each dialog the command opened had an answer waiting and was not simply
        // rejected.
        QCOMPARE(driver.rejectedDialogs, QStringList());
        window.action("Widerrufen")->trigger();

        QVERIFY(testing::samePixels(window.workingImage(), loaded));
        // Indexed8 again means that the picture of the file is back on show and not a commit with
        // the same pixels.
        QCOMPARE(window.displayedPicture().bitmap.format(), PixelFormat::Indexed8);
        QCOMPARE(window.currentFileName(), file);
        QCOMPARE(window.statusText(), QString("Originalbild geladen"));
    }
};

// Creates the QApplication that windows and dialogs need and runs the test slots.
QTEST_MAIN(RepairCommandsTest)
#include "RepairCommandsTest.moc"

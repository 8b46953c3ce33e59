// The preview while a repair dialog is open: worked out off the user
// interface thread, shown in the view and counted in the dialog, never
// committed before OK; checked against the operations themselves.

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "TestEnvironment.h"
#include "app/FilePath.h"
#include "app/ModalDriver.h"
#include "app/Orlentabildverbesserermain.h"
#include "app/SamePixels.h"
#include "codecs/Readers.h"
#include "codecs/Writers.h"
#include "dialogs/Einstellungen.h"
#include "dialogs/PictureView.h"
#include "dialogs/Pixelfehlereinstellungen.h"
#include "dialogs/QtBitmap.h"
#include "dialogs/RadioGroup.h"
#include "dialogs/Zeilenfehlereinstellung.h"
#include "image/LineErrorElimination.h"
#include "image/PixelErrorElimination.h"
#include "image/RowFilling.h"

using namespace orlenta;
using testing::ModalDriver;

namespace {

// Gray noise with bright single pixels, blank rows from row 20 on and dark
// row ends from row 30 on.
struct Defects {
    // Another seed gives other noise in the same range of grays, 90 to 129.
    std::uint32_t seed = 12345;
    int hotPixels = 30;
    int blankRows = 1;
    int darkEnds = 1;
};

// The same values always give the same picture. The defects are laid over the noise in a fixed
// order, and a later one overwrites an earlier one where they meet.
Bitmap defectivePicture(const Defects& defects = {}) {
    Bitmap bmp(64, 48);
    std::uint32_t state = defects.seed;
    for (int y = 0; y < bmp.height(); ++y) {
        for (int x = 0; x < bmp.width(); ++x) {
            // Unsigned arithmetic wraps, so the sequence is the same on every platform. The gray
            // is taken from the upper bits, as the low bits of such a generator repeat quickly.
            // With seed 12345 the first state is 3554416254; shifted by 16 that is 54236, modulo
            // 40 it is 36, and the first pixel becomes 126.
            state = state * 1103515245u + 12345u;
            bmp.setPixel(x, y, Graufarbe(static_cast<std::uint8_t>(90 + (state >> 16) % 40)));
        }
    }
    // 37 shares no factor with 64, so up to 64 pixels fall into different columns and none hits
    // another. By default i = 28 lands on (12, 20) and is wiped out by the blank row below, which
    // leaves 29 of the 30.
    for (int i = 0; i < defects.hotPixels; ++i)
        bmp.setPixel((i * 37) % 64, (i * 11) % 48, Graufarbe(250));
    // More than 10 blank rows would run into the dark row ends, more than 28 past the bottom of
    // the picture.
    for (int y = 20; y < 20 + defects.blankRows; ++y) {
        for (int x = 0; x < bmp.width(); ++x)
            bmp.setPixel(x, y, Graufarbe(0));
    }
    // The last six pixels of a row, columns 58 to 63, are darkened. There is room for 18 such
    // rows.
    for (int y = 30; y < 30 + defects.darkEnds; ++y) {
        for (int x = 58; x < 64; ++x)
            bmp.setPixel(x, y, Graufarbe(5));
    }
    return bmp;
}

// The view is found by its object name and dereferenced unchecked, so renaming it crashes these
// tests instead of failing them. The reference holds only as long as the window.
PictureView& viewOf(TOrlentaRuzaruVazovizadud& window) {
    return *window.findChild<PictureView*>("img");
}

// setText raises textChanged but not textEdited and passes by any validator, so a dialog that
// listened only for textEdited would notice nothing here.
void type(QDialog& dialog, const char* edit, int value) {
    dialog.findChild<QLineEdit*>(edit)->setText(QString::number(value));
}

// Picks the button by its position among the children of the group and clicks it as a user would.
// Callers use the same number as the value of Averaging, so the order of the buttons has to follow
// that enumeration.
void chooseMode(QDialog& dialog, int mode) {
    dialog.findChild<TRadioGroup*>("mittelwert")->findChildren<QRadioButton*>().at(mode)->click();
}

}  // namespace

// Each test works out the expected picture and count by calling the operation directly, then
// queues a function that plays the user in the dialog, and triggers the action that opens it. The
// trigger returns once the dialog has closed, so queueing must come first, and the queued function
// may refer to locals of the test. Inside it, the QTRY macros keep the event loop going so that
// results from the other thread can arrive. A check that fails there leaves only the queued
// function, not the test.
class LivePreviewTest : public QObject {
    Q_OBJECT

  private:
    QTemporaryDir root_;
    QString file_;
    QString other_;  // another picture, with other counts

  private slots:
    void initTestCase() {
        QVERIFY(root_.isValid());
        testing::initialiseTestEnvironment(root_);
        file_ = root_.path() + "/bild.bmp";
        // Both pictures are written once and read by several tests, so no test may save over them.
        writeFileAtomically(toFilePath(file_), encodeBmp24(defectivePicture()));
        // Seed and number of defects all differ from the first picture, so that a count left over
        // from it can be told from a fresh one. The tests that rely on this check it themselves.
        other_ = root_.path() + "/andere.bmp";
        writeFileAtomically(toFilePath(other_),
                            encodeBmp24(defectivePicture(
                                {.seed = 777, .hotPixels = 45, .blankRows = 3, .darkEnds = 4})));
    }

    // Each change shows the operation's result for the values now in the
    // dialog; OK commits exactly that.
    void pixelErrorsPreviewAndCommit_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("abweichung");
        QTest::addColumn<int>("radius");
        QTest::newRow("left and right") << 0 << 40 << 2;
        QTest::newRow("radius 3") << 2 << 30 << 3;
    }
    void pixelErrorsPreviewAndCommit() {
        QFETCH(int, mode);
        QFETCH(int, abweichung);
        QFETCH(int, radius);
        ModalDriver driver;
        TOrlentaRuzaruVazovizadud window({file_});
        const Bitmap loaded = window.workingImage();
        // Worked out before the dialog opens, from a copy of the loaded picture. The count must
        // not be zero, or a preview that changes nothing would pass.
        const Repaired expected = eliminatePixelErrors(
            loaded, {.abweichung = abweichung, .averaging = Averaging(mode), .radius = radius});
        QVERIFY(expected.count > 0);
        driver.queueDialog([&](QDialog& dialog) {
            auto& form = static_cast<Tpixelfehlerform&>(dialog);
            // As long as no averaging is chosen, the dialog asks for one in place of a count.
            QCOMPARE(form.previewText(), QString("Bitte eine Mittelwertbildung wählen"));
            chooseMode(dialog, mode);
            type(dialog, "abweichung", abweichung);
            type(dialog, "radius", radius);
            QTRY_COMPARE(form.previewText(),
                         QString::number(expected.count) + " Pixel würden korrigiert");
            // Waited for separately, so the test does not depend on count and picture appearing in
            // the same moment.
            QTRY_VERIFY(viewOf(window).shown() == expected.image);
            QVERIFY(testing::samePixels(window.workingImage(), loaded));  // shown, not committed
            dialog.findChild<QPushButton*>("BitBtn1")->click();
        });
        window.action("Pixelfehlereliminieren1")->trigger();
        QVERIFY(testing::samePixels(window.workingImage(), expected.image));
        QVERIFY(testing::samePixels(viewOf(window).shown(), expected.image));
        QCOMPARE(window.statusText(), QString::number(expected.count) + " Pixels korrigiert");
    }

    void cancelShowsTheWorkingImageAgain() {
        ModalDriver driver;
        TOrlentaRuzaruVazovizadud window({file_});
        const Bitmap loaded = window.workingImage();
        // Only maxpixels is named here and typed below. For the results to match, the dialog's
        // other starting values have to agree with the defaults of the parameters.
        const Repaired shown = eliminateLineErrors(loaded, {.maxpixels = 50});
        QVERIFY(shown.count > 0);
        driver.queueDialog([&](QDialog& dialog) {
            auto& form = static_cast<TZeilenkorrekturform&>(dialog);
            type(dialog, "maxpixels", 50);
            QTRY_COMPARE(form.previewText(),
                         QString::number(shown.count) + " Zeilen würden korrigiert");
            QVERIFY(testing::samePixels(viewOf(window).shown(), shown.image));
            dialog.findChild<QPushButton*>("cancelbut")->click();
        });
        window.action("Zeilenfehlereliminieren1")->trigger();
        // After cancelling, the view is back at the displayed picture, the preview text is empty,
        // and the status still carries the message from loading, as nothing was committed.
        QVERIFY(testing::samePixels(viewOf(window).shown(), window.displayedPicture().bitmap));
        QVERIFY(testing::samePixels(window.workingImage(), loaded));
        QCOMPARE(Zeilenkorrekturform(window).previewText(), QString());
        QCOMPARE(window.statusText(), file_ + " wurde geladen");
    }

    // Typing digit by digit starts a run per keystroke; what stays is the
    // preview of the last value.
    void aBurstOfChangesEndsWithTheLastValue() {
        ModalDriver driver;
        TOrlentaRuzaruVazovizadud window({file_});
        const Bitmap loaded = window.workingImage();
        const Repaired last = eliminateLineErrors(loaded, {.maxpixels = 40, .abweichung = 12});
        driver.queueDialog([&](QDialog& dialog) {
            auto& form = static_cast<TZeilenkorrekturform&>(dialog);
            // The value 12 comes up three times before maxpixels reaches 40, so a late result for
            // an earlier 12 belongs to another maxpixels and must not be what stays. The 4 before
            // the 40 stands for the first digit typed.
            for (int value : {1, 12, 120, 12, 1, 10, 11, 12})
                type(dialog, "abweichung", value);
            for (int value : {4, 40})
                type(dialog, "maxpixels", value);
            QTRY_COMPARE(form.previewText(),
                         QString::number(last.count) + " Zeilen würden korrigiert");
            QTRY_VERIFY(viewOf(window).shown() == last.image);
            dialog.findChild<QPushButton*>("okbut")->click();
        });
        window.action("Zeilenfehlereliminieren1")->trigger();
        QVERIFY(testing::samePixels(window.workingImage(), last.image));
        QCOMPARE(window.statusText(), QString::number(last.count) + " Zeilen korrigiert");
    }

    // OK before the preview of the last change arrived commits the result of
    // the values in the dialog, not the preview shown before.
    void okAtOnceWorksTheResultOut() {
        ModalDriver driver;
        TOrlentaRuzaruVazovizadud window({file_});
        // The mode is left at its default here while the dialog clicks button 0, so the two have
        // to mean the same averaging. The counts for 20 and 40 must differ, or a wrongly committed
        // old preview could go unnoticed.
        const Repaired expected = eliminatePixelErrors(window.workingImage(), {.abweichung = 20});
        const Repaired before = eliminatePixelErrors(window.workingImage(), {.abweichung = 40});
        QVERIFY(before.count != expected.count);
        driver.queueDialog([&](QDialog& dialog) {
            chooseMode(dialog, 0);
            type(dialog, "abweichung", 40);
            QTRY_COMPARE(static_cast<Tpixelfehlerform&>(dialog).previewText(),
                         QString::number(before.count) + " Pixel würden korrigiert");
            // No event loop runs in the test between this change and the click, so OK arrives
            // while the dialog last showed the count for 40.
            type(dialog, "abweichung", 20);
            dialog.findChild<QPushButton*>("BitBtn1")->click();
        });
        window.action("Pixelfehlereliminieren1")->trigger();
        QVERIFY(testing::samePixels(window.workingImage(), expected.image));
    }

    // The settings store values and run nothing: only the count of row
    // filling shows, and the picture stays.
    void settingsShowTheRowFillingCountOnly() {
        ModalDriver driver;
        TOrlentaRuzaruVazovizadud window({file_});
        const Bitmap loaded = window.workingImage();
        const RowFillingParams settings{.grenzwert = 40, .gesamteZeile = true};
        const Repaired expected = fillRows(loaded, settings);
        QVERIFY(expected.count > 0);
        driver.queueDialog([&](QDialog& dialog) {
            auto& form = static_cast<TEinstellungsformular&>(dialog);
            form.setGrenzwert(settings.grenzwert);
            form.setGesamteZeile(true);
            QTRY_COMPARE(form.previewText(),
                         QString::number(expected.count) + " Zeilen würden aufgefüllt");
            // Checked only after the count has arrived: by then the work for these values is done,
            // and the view must still show the loaded picture.
            QVERIFY(testing::samePixels(viewOf(window).shown(), loaded));
            // This dialog is ended by closing it, as there is no result to commit.
            form.close();
        });
        window.action("Grenzwert1")->trigger();
        QVERIFY(testing::samePixels(window.workingImage(), loaded));
    }

    // Another picture while a repair dialog is open (handed over by a second
    // start or dropped, or pasted): the count is worked out anew for it, and
    // OK commits the count the dialog showed when it closed, also when OK
    // comes before that count.
    void aNewPictureUnderAnOpenDialogIsCountedAnew_data() {
        QTest::addColumn<bool>("lines");
        QTest::addColumn<bool>("dropped");  // else pasted
        QTest::addColumn<bool>("okAtOnce");
        // Two operations, two ways in and two moments for OK give eight rows, named for instance
        // "pixel errors, pasted, OK at once".
        for (const bool lines : {false, true}) {
            for (const bool dropped : {false, true}) {
                for (const bool okAtOnce : {false, true}) {
                    QTest::addRow("%s, %s, %s", lines ? "line errors" : "pixel errors",
                                  dropped ? "dropped" : "pasted",
                                  okAtOnce ? "OK at once" : "OK after the count")
                        << lines << dropped << okAtOnce;
                }
            }
        }
    }
    void aNewPictureUnderAnOpenDialogIsCountedAnew() {
        QFETCH(bool, lines);
        QFETCH(bool, dropped);
        QFETCH(bool, okAtOnce);
        ModalDriver driver;
        TOrlentaRuzaruVazovizadud window({file_});
        const Bitmap before = window.workingImage();
        // Read from the file without the window, in 24 bits, as the measure for what the window
        // must hold after the change of picture.
        const Bitmap after = readPicture(toFilePath(other_)).bitmap.toBgr24();
        const auto run = [lines](const Bitmap& image) {
            return lines ? eliminateLineErrors(image, {.maxpixels = 50})
                         : eliminatePixelErrors(image, {.abweichung = 40});
        };
        // The same operation with the same values on both pictures. Their counts have to differ,
        // since the text in the dialog is the only sign of which picture was counted.
        const Repaired first = run(before);
        const Repaired second = run(after);
        QVERIFY(first.count != second.count);
        const QString suffix = lines ? " Zeilen würden korrigiert" : " Pixel würden korrigiert";
        QString shownAtClose;
        driver.queueDialog([&](QDialog& dialog) {
            auto preview = [&dialog, lines] {
                return lines ? static_cast<TZeilenkorrekturform&>(dialog).previewText()
                             : static_cast<Tpixelfehlerform&>(dialog).previewText();
            };
            // The text is caught while the dialog is finishing, because a closed dialog no longer
            // has a preview text to compare afterwards.
            connect(&dialog, &QDialog::finished, &dialog,
                    [&shownAtClose, preview] { shownAtClose = preview(); });
            if (lines) {
                type(dialog, "maxpixels", 50);
            } else {
                chooseMode(dialog, 0);
                type(dialog, "abweichung", 40);
            }
            QTRY_COMPARE(preview(), QString::number(first.count) + suffix);
            if (dropped) {
                // Loading a dropped file may end later, so the test waits for the file name.
                // Pasting has to be complete when the action returns, as the picture is compared
                // at once.
                window.Wmdropfiles({other_});
                QTRY_COMPARE(window.currentFileName(), other_);
            } else {
                QGuiApplication::clipboard()->setImage(toQImage(after));
                window.action("Einfgen1")->trigger();
            }
            QVERIFY(testing::samePixels(window.workingImage(), after));
            // The count of the old picture must be gone as soon as the new one is in place, even
            // though the new count may still be on its way.
            QVERIFY(preview() != QString::number(first.count) + suffix);
            if (!okAtOnce) {
                QTRY_COMPARE(preview(), QString::number(second.count) + suffix);
                QTRY_VERIFY(testing::samePixels(viewOf(window).shown(), second.image));
            }
            // In the rows with OK at once, the click comes without waiting for the second count.
            // The dialog must still show that count by the time it finishes, which is compared
            // below.
            dialog.findChild<QPushButton*>(lines ? "okbut" : "BitBtn1")->click();
        });
        window.action(lines ? "Zeilenfehlereliminieren1" : "Pixelfehlereliminieren1")->trigger();
        QCOMPARE(shownAtClose, QString::number(second.count) + suffix);
        QVERIFY(testing::samePixels(window.workingImage(), second.image));
        QCOMPARE(window.statusText(), QString::number(second.count) +
                                          (lines ? " Zeilen korrigiert" : " Pixels korrigiert"));
    }

    // The settings count anew too; the mask dialog, whose mask belongs to the
    // picture it was opened for, closes as cancelled.
    void aNewPictureUnderTheOtherDialogs() {
        ModalDriver driver;
        TOrlentaRuzaruVazovizadud window({file_});
        const Bitmap after = readPicture(toFilePath(other_)).bitmap.toBgr24();
        const RowFillingParams settings{.grenzwert = 40, .gesamteZeile = true};
        const int expected = fillRows(after, settings).count;
        // If both pictures gave the same count, the text below could not show that the counting
        // was done again.
        QVERIFY(expected != fillRows(window.workingImage(), settings).count);
        driver.queueDialog([&](QDialog& dialog) {
            auto& form = static_cast<TEinstellungsformular&>(dialog);
            form.setGrenzwert(settings.grenzwert);
            form.setGesamteZeile(true);
            window.Wmdropfiles({other_});
            QTRY_COMPARE(form.previewText(),
                         QString::number(expected) + " Zeilen würden aufgefüllt");
            form.close();
        });
        window.action("Grenzwert1")->trigger();

        // Puts the first picture back, so that the drop under the mask dialog really changes the
        // picture once more.
        window.Bildladen(file_);
        driver.queueDialog([&](QDialog& dialog) {
            window.Wmdropfiles({other_});
            // Nothing in the test closes this dialog: the arrival of the new picture has to do it.
            // Otherwise the wait runs out and the check fails.
            QTRY_VERIFY(dialog.isHidden());
        });
        window.action("Maskeentfernen")->trigger();
        QVERIFY(testing::samePixels(window.workingImage(), after));
        // The message from loading is still there, so the closed mask dialog has left no result of
        // its own.
        QCOMPARE(window.statusText(), other_ + " wurde geladen");
    }

    // Dialogs closed in the middle of a burst of changes, and the window
    // closed right after the last: nothing of a closed dialog shows, and the
    // end waits only for the job still running.
    void closingInTheMiddleOfABurst() {
        const QString file = root_.path() + "/gross.bmp";
        // With 512 by 384 pixels this has 64 times as many as the small picture, so a run takes
        // longer and further changes can overtake it. The gray falls back to 0 after 199, which
        // puts sharp edges into the picture.
        Bitmap large(512, 384);
        for (int y = 0; y < large.height(); ++y) {
            for (int x = 0; x < large.width(); ++x)
                large.setPixel(x, y, Graufarbe(static_cast<std::uint8_t>((x * 7 + y * 13) % 200)));
        }
        writeFileAtomically(toFilePath(file), encodeBmp24(large));
        ModalDriver driver;
        // Held by pointer so that the test can destroy the window at a moment of its choosing.
        auto window = std::make_unique<TOrlentaRuzaruVazovizadud>(QStringList{file});
        const Bitmap loaded = window->workingImage();
        const Bitmap shownBefore = window->displayedPicture().bitmap;
        // Twelve values from 5 to 60 are typed and the dialog is cancelled without the event loop
        // running in between, so results can still be outstanding when it closes.
        const auto burstThenCancel = [&](int mode) {
            driver.queueDialog([mode](QDialog& dialog) {
                chooseMode(dialog, mode);
                for (int value = 5; value <= 60; value += 5)
                    type(dialog, "abweichung", value);
                dialog.findChild<QPushButton*>("BitBtn2")->click();
            });
            window->action("Pixelfehlereliminieren1")->trigger();
        };
        // Six rounds go through the modes 0, 1 and 2 twice. The next dialog opens straight after
        // the last, so results of an earlier round may arrive while a later dialog is open.
        for (int round = 0; round < 6; ++round) {
            burstThenCancel(round % 3);
            QVERIFY(testing::samePixels(viewOf(*window).shown(), shownBefore));
            QCOMPARE(window->pixelfehlerform->previewText(), QString());
        }
        QTest::qWait(50);  // the results of closed dialogs arrive and go nowhere
        QVERIFY(testing::samePixels(viewOf(*window).shown(), shownBefore));
        QVERIFY(window->workingImage() == loaded);
        // No waiting here: the window is destroyed right after the burst, while a job may still be
        // running. Its destructor has to cope with that job, and a late result must not reach the
        // destroyed view.
        burstThenCancel(2);
        window.reset();
    }

  private:
    static TZeilenkorrekturform& Zeilenkorrekturform(TOrlentaRuzaruVazovizadud& window) {
        return *window.Zeilenkorrekturform;
    }
};

QTEST_MAIN(LivePreviewTest)
#include "LivePreviewTest.moc"

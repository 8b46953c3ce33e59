// The preview while a repair dialog is open: worked out off the user
// interface thread, shown in the view and counted in the dialog, never
// committed before OK; checked against the operations themselves.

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
#include "codecs/Writers.h"
#include "dialogs/Einstellungen.h"
#include "dialogs/PictureView.h"
#include "dialogs/Pixelfehlereinstellungen.h"
#include "dialogs/RadioGroup.h"
#include "dialogs/Zeilenfehlereinstellung.h"
#include "image/LineErrorElimination.h"
#include "image/PixelErrorElimination.h"
#include "image/RowFilling.h"

using namespace orlenta;
using testing::ModalDriver;

namespace {

// Gray noise with bright single pixels, a blank row and dark row ends.
Bitmap defectivePicture() {
    Bitmap bmp(64, 48);
    std::uint32_t state = 12345;
    for (int y = 0; y < bmp.height(); ++y) {
        for (int x = 0; x < bmp.width(); ++x) {
            state = state * 1103515245u + 12345u;
            bmp.setPixel(x, y, Graufarbe(static_cast<std::uint8_t>(90 + (state >> 16) % 40)));
        }
    }
    for (int i = 0; i < 30; ++i)
        bmp.setPixel((i * 37) % 64, (i * 11) % 48, Graufarbe(250));
    for (int x = 0; x < bmp.width(); ++x)
        bmp.setPixel(x, 20, Graufarbe(0));
    for (int x = 58; x < 64; ++x)
        bmp.setPixel(x, 30, Graufarbe(5));
    return bmp;
}

PictureView& viewOf(TOrlentaRuzaruVazovizadud& window) {
    return *window.findChild<PictureView*>("img");
}

void type(QDialog& dialog, const char* edit, int value) {
    dialog.findChild<QLineEdit*>(edit)->setText(QString::number(value));
}

void chooseMode(QDialog& dialog, int mode) {
    dialog.findChild<TRadioGroup*>("mittelwert")->findChildren<QRadioButton*>().at(mode)->click();
}

}  // namespace

class LivePreviewTest : public QObject {
    Q_OBJECT

  private:
    QTemporaryDir root_;
    QString file_;

  private slots:
    void initTestCase() {
        QVERIFY(root_.isValid());
        testing::initialiseTestEnvironment(root_);
        file_ = root_.path() + "/bild.bmp";
        writeFileAtomically(toFilePath(file_), encodeBmp24(defectivePicture()));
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
        const Repaired expected = eliminatePixelErrors(
            loaded, {.abweichung = abweichung, .averaging = Averaging(mode), .radius = radius});
        QVERIFY(expected.count > 0);
        driver.queueDialog([&](QDialog& dialog) {
            auto& form = static_cast<Tpixelfehlerform&>(dialog);
            QCOMPARE(form.previewText(), QString());  // no mode chosen yet
            chooseMode(dialog, mode);
            type(dialog, "abweichung", abweichung);
            type(dialog, "radius", radius);
            QTRY_COMPARE(form.previewText(),
                         QString::number(expected.count) + " Pixel würden korrigiert");
            QTRY_VERIFY(viewOf(window).shown() == expected.image);
            QVERIFY(window.workingImage() == loaded);  // shown, not committed
            dialog.findChild<QPushButton*>("BitBtn1")->click();
        });
        window.action("Pixelfehlereliminieren1")->trigger();
        QVERIFY(window.workingImage() == expected.image);
        QVERIFY(viewOf(window).shown() == expected.image);
        QCOMPARE(window.statusText(), QString::number(expected.count) + " Pixels korrigiert");
    }

    void cancelShowsTheWorkingImageAgain() {
        ModalDriver driver;
        TOrlentaRuzaruVazovizadud window({file_});
        const Bitmap loaded = window.workingImage();
        const Repaired shown = eliminateLineErrors(loaded, {.maxpixels = 50});
        QVERIFY(shown.count > 0);
        driver.queueDialog([&](QDialog& dialog) {
            auto& form = static_cast<TZeilenkorrekturform&>(dialog);
            type(dialog, "maxpixels", 50);
            QTRY_COMPARE(form.previewText(),
                         QString::number(shown.count) + " Zeilen würden korrigiert");
            QVERIFY(viewOf(window).shown() == shown.image);
            dialog.findChild<QPushButton*>("cancelbut")->click();
        });
        window.action("Zeilenfehlereliminieren1")->trigger();
        QVERIFY(viewOf(window).shown() == window.displayedPicture().bitmap);
        QVERIFY(window.workingImage() == loaded);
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
        QVERIFY(window.workingImage() == last.image);
        QCOMPARE(window.statusText(), QString::number(last.count) + " Zeilen korrigiert");
    }

    // OK before the preview of the last change arrived commits the result of
    // the values in the dialog, not the preview shown before.
    void okAtOnceWorksTheResultOut() {
        ModalDriver driver;
        TOrlentaRuzaruVazovizadud window({file_});
        const Repaired expected = eliminatePixelErrors(window.workingImage(), {.abweichung = 20});
        const Repaired before = eliminatePixelErrors(window.workingImage(), {.abweichung = 40});
        QVERIFY(before.count != expected.count);
        driver.queueDialog([&](QDialog& dialog) {
            chooseMode(dialog, 0);
            type(dialog, "abweichung", 40);
            QTRY_COMPARE(static_cast<Tpixelfehlerform&>(dialog).previewText(),
                         QString::number(before.count) + " Pixel würden korrigiert");
            type(dialog, "abweichung", 20);
            dialog.findChild<QPushButton*>("BitBtn1")->click();
        });
        window.action("Pixelfehlereliminieren1")->trigger();
        QVERIFY(window.workingImage() == expected.image);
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
            QVERIFY(viewOf(window).shown() == loaded);
            form.close();
        });
        window.action("Grenzwert1")->trigger();
        QVERIFY(window.workingImage() == loaded);
    }

    // Dialogs closed in the middle of a burst of changes, and the window
    // closed right after the last: nothing of a closed dialog shows, and the
    // end waits only for the job still running.
    void closingInTheMiddleOfABurst() {
        const QString file = root_.path() + "/gross.bmp";
        Bitmap large(512, 384);
        for (int y = 0; y < large.height(); ++y) {
            for (int x = 0; x < large.width(); ++x)
                large.setPixel(x, y, Graufarbe(static_cast<std::uint8_t>((x * 7 + y * 13) % 200)));
        }
        writeFileAtomically(toFilePath(file), encodeBmp24(large));
        ModalDriver driver;
        auto window = std::make_unique<TOrlentaRuzaruVazovizadud>(QStringList{file});
        const Bitmap loaded = window->workingImage();
        const auto burstThenCancel = [&](int mode) {
            driver.queueDialog([mode](QDialog& dialog) {
                chooseMode(dialog, mode);
                for (int value = 5; value <= 60; value += 5)
                    type(dialog, "abweichung", value);
                dialog.findChild<QPushButton*>("BitBtn2")->click();
            });
            window->action("Pixelfehlereliminieren1")->trigger();
        };
        for (int round = 0; round < 6; ++round) {
            burstThenCancel(round % 3);
            QVERIFY(viewOf(*window).shown() == loaded);
            QCOMPARE(window->pixelfehlerform->previewText(), QString());
        }
        QTest::qWait(50);  // the results of closed dialogs arrive and go nowhere
        QVERIFY(viewOf(*window).shown() == loaded);
        QVERIFY(window->workingImage() == loaded);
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

#pragma once

// A small damaged gray picture and the user's answers to the repair
// commands' dialogs, shared by the tests that drive the real window.

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>
#include <vector>

#include "app/ModalDriver.h"
#include "dialogs/RadioGroup.h"
#include "image/Bitmap.h"
#include "image/RowFilling.h"

namespace orlenta::testing {

inline constexpr int kWidth = 24;
inline constexpr int kHeight = 16;

inline void setGray(Bitmap& bmp, int x, int y, int gray) {
    bmp.row(y)[x] = static_cast<std::uint8_t>(gray);
}

inline Bitmap grayBitmap(int width, int height, int (*grayAt)(int x, int y)) {
    Bitmap bmp(width, height, PixelFormat::Indexed8);
    std::vector<Colour> table;
    for (int i = 0; i < 256; ++i)
        table.push_back(Graufarbe(static_cast<std::uint8_t>(i)));
    bmp.setColourTable(table);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            setGray(bmp, x, y, grayAt(x, y));
    }
    return bmp;
}

// An 8-bit gray picture with something for every command: single pixel
// errors, black runs, dark spots, a black and a near-white row, dark row ends.
inline Bitmap damagedPicture() {
    Bitmap bmp =
        grayBitmap(kWidth, kHeight, [](int x, int y) { return 60 + (x * 5 + y * 3) % 120; });
    setGray(bmp, 5, 3, 250);   // a pixel error
    setGray(bmp, 10, 7, 250);  // a pair of them
    setGray(bmp, 11, 7, 250);
    setGray(bmp, 0, 2, 240);  // one at the left border
    setGray(bmp, 8, 4, 10);   // dark spots
    for (int y = 9; y <= 10; ++y) {
        for (int x = 14; x <= 16; ++x)
            setGray(bmp, x, y, 20);
    }
    for (int x = 4; x <= 6; ++x)
        setGray(bmp, x, 11, 0);  // three missing pixels
    setGray(bmp, 18, 11, 0);     // and a single one
    for (int x = 0; x < kWidth; ++x) {
        setGray(bmp, x, 13, 0);    // a blank black row
        setGray(bmp, x, 14, 252);  // and a blank white one below it
    }
    for (int x = 20; x < kWidth; ++x)
        setGray(bmp, x, 6, 8);  // dark right end
    for (int x = 0; x < 2; ++x)
        setGray(bmp, x, 6, 5);  // dark left end
    return bmp;
}

// The user's view of a command's dialog: which control gets which value.
inline void clickOk(QDialog& dialog, const QString& button) {
    dialog.findChild<QPushButton*>(button)->click();
}

inline void typeInto(QDialog& dialog, const char* edit, int value) {
    dialog.findChild<QLineEdit*>(edit)->setText(QString::number(value));
}

inline void setChecked(QDialog& dialog, const char* box, bool on) {
    auto* check = dialog.findChild<QCheckBox*>(box);
    if (check->isChecked() != on) check->click();
}

inline ModalDriver::DialogAnswer pixelErrorAnswer(int mode, int abweichung, int radius,
                                                  const QString& button) {
    return [=](QDialog& dialog) {
        if (mode >= 0) {
            dialog.findChild<TRadioGroup*>("mittelwert")
                ->findChildren<QRadioButton*>()
                .at(mode)
                ->click();
        }
        typeInto(dialog, "abweichung", abweichung);
        typeInto(dialog, "radius", radius);
        clickOk(dialog, button);
    };
}

inline ModalDriver::DialogAnswer lineErrorAnswer(int maxpixels, int abweichung,
                                                 const QString& button) {
    return [=](QDialog& dialog) {
        typeInto(dialog, "maxpixels", maxpixels);
        typeInto(dialog, "abweichung", abweichung);
        clickOk(dialog, button);
    };
}

inline ModalDriver::DialogAnswer settingsAnswer(const RowFillingParams& settings) {
    return [=](QDialog& dialog) {
        typeInto(dialog, "helligkeitsgrenzwert", settings.grenzwert);
        typeInto(dialog, "helligkeitsanstieg", settings.anstieg);
        typeInto(dialog, "Helligkeitsdifferenz", settings.differenz);
        setChecked(dialog, "anstiegskriterium", settings.anstiegskriterium);
        setChecked(dialog, "gesamte_zeile", settings.gesamteZeile);
        setChecked(dialog, "linksrechts", settings.linksrechts);
        clickOk(dialog, "BitBtn1");
    };
}

// Leaves `dateiname` for the next control, as Tab does.
inline void leaveFileName(QDialog& dialog) {
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    dialog.findChild<QLineEdit*>("dateiname")->setFocus(Qt::TabFocusReason);
    dialog.findChild<QLineEdit*>("vergleich")->setFocus(Qt::TabFocusReason);
}

}  // namespace orlenta::testing

#pragma once

#include "dialogs/CommandDialog.h"

class QLabel;
class QPushButton;

namespace orlenta {

class GrayLevelEdit;
class TEnhancedEdit;
class TRadioGroup;

// The settings of pixel error elimination: which neighbours form the mean,
// the maximum deviation and the radius. Created once and only hidden after
// use, so the values last for the run; nothing is stored. OK accepts,
// "Abbrechen" and the close box reject, "Hilfe" opens the local help page and
// leaves the dialog open. The maximum deviation is a gray level in the
// scale of the working image (setWhiteLevel); it starts at 64 of 255.
class Tpixelfehlerform : public CommandDialog {
    Q_OBJECT
  public:
    explicit Tpixelfehlerform(QWidget* parent = nullptr);

    // 0 left and right, 1 left, right, up and down, 2 all pixels within the
    // radius; -1 while none is chosen.
    int mittelwertIndex() const;
    int abweichung() const;
    int radius() const;
    bool radiusEnabled() const;
    int whiteLevel() const;
    void setWhiteLevel(int whiteLevel);

    // As if clicked: the radius edit's enabled state follows.
    void setMittelwertIndex(int index);
    void setAbweichung(int value);
    void setRadius(int value);

    // What the values would do, shown below the buttons; empty for nothing,
    // which while no mean is chosen asks for one.
    void setPreviewText(const QString& text);
    // The text of the count line for a count.
    static QString countText(int count);
    QString previewText() const;

  signals:
    // A value or the choice changed, by the user or a setter.
    void valuesChanged();

  private:
    void createControls();
    void Mittelwertclick();
    void Bitbtn3Click();

    TRadioGroup* mittelwert = nullptr;
    GrayLevelEdit* abweichung_ = nullptr;
    TEnhancedEdit* radius_ = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;
    QPushButton* BitBtn3 = nullptr;
    QLabel* vorschau_ = nullptr;
};

}  // namespace orlenta

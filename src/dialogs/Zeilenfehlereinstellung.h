#pragma once

#include "dialogs/CommandDialog.h"

class QLabel;
class QPushButton;

namespace orlenta {

class GrayLevelEdit;
class TEnhancedEdit;

// The limits that make a row blank for line error elimination. Created once
// and only hidden after use, so the values last for the run; nothing is
// stored. OK accepts, "Abbrechen" and the close box reject, "Hilfe" opens the
// help page on the maker's web site and leaves the dialog open. The
// deviation is a gray level in the scale of the working image
// (setWhiteLevel); it starts at 10 of 255.
class TZeilenkorrekturform : public CommandDialog {
    Q_OBJECT
  public:
    explicit TZeilenkorrekturform(QWidget* parent = nullptr);

    // A row is blank when more than this many consecutive pixels are extreme.
    int maxpixels() const;
    // A gray value below it, or above the white level less it, is extreme.
    int abweichung() const;
    int whiteLevel() const;
    void setWhiteLevel(int whiteLevel);

    void setMaxpixels(int value);
    void setAbweichung(int value);

    // What the values would do, shown below the buttons; empty for nothing.
    void setPreviewText(const QString& text);
    // The text of the count line for a count.
    static QString countText(int count);
    QString previewText() const;

  signals:
    // A value changed, by the user or a setter.
    void valuesChanged();

  private:
    void createControls();
    void Helpbutclick();

    TEnhancedEdit* maxpixels_ = nullptr;
    GrayLevelEdit* abweichung_ = nullptr;
    QPushButton* okbut = nullptr;
    QPushButton* cancelbut = nullptr;
    QPushButton* helpbut = nullptr;
    QLabel* vorschau_ = nullptr;
};

}  // namespace orlenta

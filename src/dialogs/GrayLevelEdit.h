#pragma once

#include "dialogs/EnhancedEdit.h"
#include "image/Bitmap.h"

namespace orlenta {

// The numeric edit of a gray level, shown in the scale of the working image:
// 0 .. its white level W. A value set or typed in one scale is shown in
// another as round(v * to / from), halves away from zero; it keeps the scale
// it was set in, so a change to another white level and back shows the value
// set again, not one rounded twice.
class GrayLevelEdit : public TEnhancedEdit {
    Q_OBJECT
  public:
    // The value set, in the scale it was set in.
    struct Held {
        int value = 0;
        int whiteLevel = kEightBitWhite;

        friend bool operator==(const Held&, const Held&) = default;
    };

    // Starts in the 8-bit scale.
    explicit GrayLevelEdit(QWidget* parent = nullptr);

    int whiteLevel() const { return whiteLevel_; }
    // Shows the held value in the scale of whiteLevel (1 .. 65535).
    void setWhiteLevel(int whiteLevel);

    Held held() const { return held_; }
    // Holds value in the scale of whiteLevel and shows it in the edit's own.
    void setHeld(Held held);

  private:
    void showHeld();

    int whiteLevel_ = kEightBitWhite;
    Held held_{};
    bool showing_ = false;
};

}  // namespace orlenta

#include "dialogs/GrayLevelEdit.h"

#include "commands/GrayLevel.h"

namespace orlenta {

GrayLevelEdit::GrayLevelEdit(QWidget* parent) : TEnhancedEdit(parent) {
    // Typed or set through setValueInt: a value of the scale shown now.
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (!showing_) held_ = {ValueInt(), whiteLevel_};
    });
}

void GrayLevelEdit::setWhiteLevel(int whiteLevel) {
    if (whiteLevel == whiteLevel_) return;
    whiteLevel_ = whiteLevel;
    showHeld();
}

void GrayLevelEdit::setHeld(Held held) {
    held_ = held;
    showHeld();
}

void GrayLevelEdit::showHeld() {
    showing_ = true;
    setValueInt(commands::scaledGray(held_.value, held_.whiteLevel, whiteLevel_));
    showing_ = false;
}

}  // namespace orlenta

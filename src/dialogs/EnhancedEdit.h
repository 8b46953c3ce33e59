#pragma once

#include <QLineEdit>

namespace orlenta {

// The numeric edit of the dialogs: a whole number, right-aligned, no decimals.
// Text that is not a whole number of 32 bits reads as 0.
//
// entered() and exited() report the focus moving to or from the edit inside
// its window (Tab, a click, setFocus), not the window itself being shown,
// hidden or switched to and from, nor a context menu coming and going.
class TEnhancedEdit : public QLineEdit {
    Q_OBJECT
  public:
    explicit TEnhancedEdit(QWidget* parent = nullptr);

    int ValueInt() const;
    void setValueInt(int value);

  signals:
    void entered();
    void exited();

  protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};

}  // namespace orlenta

#pragma once

#include <QDialog>
#include <functional>

namespace orlenta {

// A dialog whose OK runs a command: the command may hold OK back until it is
// ready (a count still being worked out), and then accept it itself.
class CommandDialog : public QDialog {
  public:
    using QDialog::QDialog;

    // Asked when OK is pressed; false keeps the dialog open, with the wait
    // cursor, until accept() comes again. None: OK always closes.
    void setAcceptCheck(std::function<bool()> check) { acceptCheck_ = std::move(check); }

    void done(int result) override {
        if (result == Accepted && acceptCheck_ && !acceptCheck_()) {
            setCursor(Qt::WaitCursor);
            return;
        }
        unsetCursor();
        QDialog::done(result);
    }

  private:
    std::function<bool()> acceptCheck_;
};

}  // namespace orlenta

#pragma once

// The confirmation boxes of the program: modal, centred on their window, with
// German captions on their buttons whatever translations are installed.

#include <QMessageBox>
#include <QString>

class QWidget;

namespace orlenta {

// Shows the question and returns the button that closed the box. Esc and the
// close box choose escapeButton (pass NoButton to let Qt pick one).
QMessageBox::StandardButton askConfirmation(
    QWidget* parent, const QString& text, QMessageBox::StandardButtons buttons,
    QMessageBox::StandardButton defaultButton,
    QMessageBox::StandardButton escapeButton = QMessageBox::NoButton);

}  // namespace orlenta

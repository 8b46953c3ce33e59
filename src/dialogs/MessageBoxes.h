#pragma once

// The message boxes of the program: modal, centred on their window, with
// German captions on their buttons whatever translations are installed, and
// wide enough for the window manager to show their title whole.

#include <QMessageBox>
#include <QString>

class QWidget;

namespace orlenta {

// An error, warning or information with one OK button.
void showMessage(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                 const QString& text);

// Widens a box that would be narrower than its title needs; call it once
// the title is set, before the box is shown.
void fitTitle(QMessageBox& box);

// Shows the question and returns the button that closed the box. Esc and the
// close box choose escapeButton (pass NoButton to let Qt pick one).
QMessageBox::StandardButton askConfirmation(
    QWidget* parent, const QString& text, QMessageBox::StandardButtons buttons,
    QMessageBox::StandardButton defaultButton,
    QMessageBox::StandardButton escapeButton = QMessageBox::NoButton);

}  // namespace orlenta

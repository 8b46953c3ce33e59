#pragma once

// How each dialog of the program opens, every time: over its main window
// and inside the screen's free area, with its first field focused and OK the
// default button, whatever had the focus when it was closed.
//
// The first time it opens centred on the main window, unless it was placed
// already (a stored place); later where the user left it, as seen from the
// main window, so that it follows a main window that was moved meanwhile.

#include <QPoint>
#include <QRect>
#include <functional>

class QDialog;
class QPushButton;
class QWidget;

namespace orlenta {

// firstField names the control to focus when the dialog opens.
void openFresh(QDialog& dialog, std::function<QWidget*()> firstField, QPushButton& ok);

// The frame moved as little as it takes to lie inside the area (its top-left
// corner first where it is larger).
QPoint keptInside(const QRect& frame, const QRect& area);

}  // namespace orlenta

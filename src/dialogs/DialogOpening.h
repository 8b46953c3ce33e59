#pragma once

// How each dialog of the program opens, every time: over its main window
// and inside the screen's free area, with its first field focused and OK the
// default button, whatever had the focus when it was closed.
//
// The first time it opens centred on the main window, unless it was placed
// already (a stored place); later where the user left it, as seen from the
// main window, so that it follows a main window that was moved meanwhile.

#include <functional>

class QDialog;
class QPushButton;
class QWidget;

namespace orlenta {

// firstField names the control to focus when the dialog opens.
void openFresh(QDialog& dialog, std::function<QWidget*()> firstField, QPushButton& ok);

}  // namespace orlenta

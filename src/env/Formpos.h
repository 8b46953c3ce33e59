#pragma once

// The window geometry store: a window's size and position in its own section
// of an INI file (section = the window's objectName; keys Width, Height,
// Left, Top in pixels).
//
// Left and Top are the top-left corner of the window's outer frame, as
// frameGeometry() gives it and move() takes it. Width and Height are the size
// inside the frame the window manager draws (size() and resize()): that frame
// is not known before a window is first shown, and restoring happens before
// that, so an outer size could not be put back exactly and the window would
// grow by its frame on every run.
//
// Restoring keeps the window's top-left corner on the primary screen, at
// least 32 pixels inside its right and bottom edges, and keeps the size
// between 32 and the screen size less 32; a missing or unreadable value
// leaves the window's current one.

#include <QSize>
#include <QString>

class QWidget;

namespace orlenta::env {

// Into the program INI file; a write failure throws UserError.
void SaveFormPosition(const QWidget& form);
void SaveFormPosition(const QWidget& form, const QString& iniFile);

// From the program INI file, against the primary screen.
void RestoreFormPosition(QWidget& form);
void RestoreFormPosition(QWidget& form, const QString& iniFile);
// screen: the size of the primary display.
void RestoreFormPosition(QWidget& form, const QString& iniFile, QSize screen);

}  // namespace orlenta::env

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
// leaves the window's current one. Then the whole window, its frame
// included, is moved (and if need be shrunk) into the screen's available
// area, which panels leave free: a place stored at another scale, or on a
// larger screen, never hides the window's status line.

#include <QMargins>
#include <QPoint>
#include <QRect>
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
// screen: the size of the primary display. Only the clamps to it, without
// the available area.
void RestoreFormPosition(QWidget& form, const QString& iniFile, QSize screen);

// The window with its frame inside the area: smaller where it is larger,
// moved as little as it takes. frame: the window manager's frame around it.
void KeepInside(QWidget& form, const QRect& area, const QMargins& frame);

// The frame moved as little as it takes to lie inside the area (its top-left
// corner first where it is larger).
QPoint keptInside(const QRect& frame, const QRect& area);

}  // namespace orlenta::env

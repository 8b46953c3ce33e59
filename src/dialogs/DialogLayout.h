#pragma once

// How the dialogs fit their controls to the captions in the fonts at hand:
// Qt layouts place the controls, and the sizes of the original design are
// the least they get, never less than their contents need.

#include <QSize>
#include <QString>
#include <initializer_list>

class QDialog;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QWidget;

namespace orlenta {

// The designed size, or more where the control's contents need it. Call it
// once the control has its caption and font.
void keepDesignedSize(QWidget& control, QSize designed);

// A numeric edit holds a few digits: it keeps its designed width (its own
// wish is some twenty characters) and grows in height with its font.
void keepDesignedWidth(QLineEdit& edit, QSize designed);

// Room for the longest text the label will show (the largest of several),
// so that the dialog keeps its size while the text changes.
void reserveRoomFor(QLabel& label, const QString& longest);
void reserveRoomFor(QLabel& label, std::initializer_list<QString> longest);

// The dialog at its designed size, or at the least its layout needs where
// that is more.
void startAtDesignedSize(QDialog& dialog, QSize designed);

// The control behind a blank of `indent` pixels.
QHBoxLayout* indented(QWidget& control, int indent);

}  // namespace orlenta

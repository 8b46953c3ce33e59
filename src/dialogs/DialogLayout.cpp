/*
 * Sizes controls and dialogs from their designed sizes and Qt's size hints, so that larger fonts
 * do not cut off the contents.
 */
#include "dialogs/DialogLayout.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <algorithm>

namespace orlenta {

void keepDesignedSize(QWidget& control, QSize designed) {
    // A layout takes an explicit minimum as it is, even below the size hint.
    control.setMinimumSize(designed.expandedTo(control.sizeHint()));
}

void keepDesignedWidth(QLineEdit& edit, QSize designed) {
    edit.setFixedWidth(designed.width());
    edit.setMinimumHeight(std::max(designed.height(), edit.sizeHint().height()));
}

void reserveRoomFor(QLabel& label, const QString& longest) {
    reserveRoomFor(label, {longest});
}

// Sets each text in turn to measure it, then restores the shown one. Width and height grow
// separately: hints of 100x20 and 60x40 reserve 100x40.
void reserveRoomFor(QLabel& label, std::initializer_list<QString> longest) {
    const QString shown = label.text();
    QSize room;
    for (const QString& text : longest) {
        label.setText(text);
        room = room.expandedTo(label.sizeHint());
    }
    label.setMinimumSize(room);
    label.setText(shown);
}

void startAtDesignedSize(QDialog& dialog, QSize designed) {
    // Activating the layout first brings the dialog's minimum size up to date for the next line.
    dialog.layout()->activate();
    dialog.resize(designed.expandedTo(dialog.minimumSize()));
}

QHBoxLayout* indented(QWidget& control, int indent) {
    auto* row = new QHBoxLayout;
    row->addSpacing(indent);
    row->addWidget(&control);
    row->addStretch();
    // The row has no parent yet; the caller has to add it to a layout.
    return row;
}

}  // namespace orlenta

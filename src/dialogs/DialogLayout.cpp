/*
 * Sizes controls and dialogs from their designed measures, letting them grow where the contents
 * ask for more.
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
    // A size hint covers only the text currently set, so the longest text goes in for the
    // measurement and the old one returns.
    const QString shown = label.text();
    label.setText(longest);
    label.setMinimumSize(label.sizeHint());
    label.setText(shown);
}

void startAtDesignedSize(QDialog& dialog, QSize designed) {
    // Without this the minimum size may not yet reflect the controls in the layout.
    dialog.layout()->activate();
    dialog.resize(designed.expandedTo(dialog.minimumSize()));
}

QHBoxLayout* indented(QWidget& control, int indent) {
    auto* row = new QHBoxLayout;
    // The row has no parent yet; the caller adds it to a layout.
    row->addSpacing(indent);
    row->addWidget(&control);
    row->addStretch();
    return row;
}

}  // namespace orlenta

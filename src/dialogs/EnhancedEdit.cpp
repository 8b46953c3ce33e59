#include "dialogs/EnhancedEdit.h"

#include <QFocusEvent>
#include <QRegularExpressionValidator>

namespace orlenta {

namespace {

bool movesWithinWindow(const QFocusEvent& event) {
    return event.reason() != Qt::ActiveWindowFocusReason && event.reason() != Qt::PopupFocusReason;
}

}  // namespace

TEnhancedEdit::TEnhancedEdit(QWidget* parent) : QLineEdit(parent) {
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[+-]?\\d{0,10}")), this));
    setValueInt(0);
}

int TEnhancedEdit::ValueInt() const {
    bool ok = false;
    const int value = text().trimmed().toInt(&ok);
    return ok ? value : 0;
}

void TEnhancedEdit::setValueInt(int value) {
    setText(QString::number(value));
}

void TEnhancedEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    // QDialog sends a focus-in of its own when shown, to a widget that does
    // not hold the focus yet; the activation that follows is no entering.
    if (hasFocus() && movesWithinWindow(*event)) emit entered();
}

void TEnhancedEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    if (movesWithinWindow(*event)) emit exited();
}

}  // namespace orlenta

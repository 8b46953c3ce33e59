#include "dialogs/EnhancedEdit.h"

#include <QRegularExpressionValidator>

namespace orlenta {

TEnhancedEdit::TEnhancedEdit(QWidget* parent) : QLineEdit(parent) {
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[+-]?\\d{0,10}")), this));
    setValueInt(0);
}

int TEnhancedEdit::ValueInt() const {
    bool ok = false;
    const int value = text().trimmed().toInt(&ok);
    return ok ? value : 0;
}

void TEnhancedEdit::setValueInt(int value) { setText(QString::number(value)); }

void TEnhancedEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    emit entered();
}

void TEnhancedEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    emit exited();
}

}  // namespace orlenta

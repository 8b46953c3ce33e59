/*
 * Builds a question box, replaces the captions Qt gave its standard buttons with German ones, and
 * blocks until the user answers. The captions come from a small lookup by button kind, so the
 * result stays a language-independent button value.
 */
#include "dialogs/MessageBoxes.h"

#include <QAbstractButton>

namespace orlenta {

namespace {

const QString kConfirmationTitle = QStringLiteral("Bestätigen");

QString germanCaption(QMessageBox::StandardButton button) {
    switch (button) {
        case QMessageBox::Ok:
            return QStringLiteral("OK");
        case QMessageBox::Yes:
            return QStringLiteral("&Ja");
        case QMessageBox::No:
            return QStringLiteral("&Nein");
        case QMessageBox::Help:
            return QStringLiteral("&Hilfe");
        case QMessageBox::Cancel:
            return QStringLiteral("Abbrechen");
        default:
            // Other buttons get an empty caption, which askConfirmation takes as a sign to leave
            // Qt's text in place.
            return {};
    }
}

}  // namespace

QMessageBox::StandardButton askConfirmation(QWidget* parent, const QString& text,
                                            QMessageBox::StandardButtons buttons,
                                            QMessageBox::StandardButton defaultButton,
                                            QMessageBox::StandardButton escapeButton) {
    QMessageBox box(QMessageBox::Question, kConfirmationTitle, text, buttons, parent);
    for (QAbstractButton* button : box.buttons()) {
        const QString caption = germanCaption(box.standardButton(button));
        if (!caption.isEmpty()) button->setText(caption);
    }
    box.setDefaultButton(defaultButton);
    // A box with a single button needs no escape button: Qt uses that one, so Esc in an OK-only
    // box returns Ok.
    if (escapeButton != QMessageBox::NoButton) box.setEscapeButton(escapeButton);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

}  // namespace orlenta

#include "dialogs/MessageBoxes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFontMetrics>

namespace orlenta {

namespace {

const QString kConfirmationTitle = QStringLiteral("Bestätigen");
// Beside its text a title bar holds the window's icon and three buttons. Its
// font is the window manager's, which we cannot know; it is taken to be the
// application's in bold.
constexpr int kTitleBarRoom = 110;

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

void germanCaptions(QMessageBox& box) {
    for (QAbstractButton* button : box.buttons()) {
        const QString caption = germanCaption(box.standardButton(button));
        if (!caption.isEmpty()) button->setText(caption);
    }
}

}  // namespace

void fitTitle(QMessageBox& box) {
    QFont titleFont = QApplication::font();
    titleFont.setBold(true);
    const int needed = QFontMetrics(titleFont).horizontalAdvance(box.windowTitle()) + kTitleBarRoom;
    // The button row spans the box: the box is at least as wide as it.
    if (auto* buttons = box.findChild<QDialogButtonBox*>()) buttons->setMinimumWidth(needed);
}

void showMessage(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                 const QString& text) {
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);  // an address to copy, say
    germanCaptions(box);
    fitTitle(box);
    box.setDefaultButton(QMessageBox::Ok);
    box.exec();
}

QMessageBox::StandardButton askConfirmation(QWidget* parent, const QString& text,
                                            QMessageBox::StandardButtons buttons,
                                            QMessageBox::StandardButton defaultButton,
                                            QMessageBox::StandardButton escapeButton) {
    QMessageBox box(QMessageBox::Question, kConfirmationTitle, text, buttons, parent);
    germanCaptions(box);
    fitTitle(box);
    box.setDefaultButton(defaultButton);
    if (escapeButton != QMessageBox::NoButton) box.setEscapeButton(escapeButton);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

}  // namespace orlenta

#pragma once

// What the dialogs share in how they look.

#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QStyle>

namespace orlenta {

// The named font where the system has it, else the nearest sans-serif.
inline QFont dialogFont(const QString& family, int pixelSize) {
    QFont font(family);
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    return font;
}

inline const QString kOkCaption = QStringLiteral("OK");
inline const QString kCancelCaption = QStringLiteral("Abbrechen");
inline const QString kHelpCaption = QStringLiteral("Hilfe");

inline QLabel* makeLabel(QWidget* parent, const char* objectName, const QString& caption) {
    auto* label = new QLabel(caption, parent);
    label->setObjectName(QString::fromLatin1(objectName));
    return label;
}

// A button with its caption and the matching standard glyph.
inline QPushButton* makeButton(QWidget* parent, const char* objectName, const QString& caption,
                               QStyle::StandardPixmap glyph) {
    auto* button = new QPushButton(parent->style()->standardIcon(glyph), caption, parent);
    button->setObjectName(QString::fromLatin1(objectName));
    return button;
}

}  // namespace orlenta

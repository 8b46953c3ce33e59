#include "dialogs/StatusLine.h"

#include <QFontMetrics>
#include <QResizeEvent>

namespace orlenta {

namespace {

const QString kEllipsis = QStringLiteral("…");

}  // namespace

QString cutAtWord(const QString& text, const QFontMetrics& metrics, int width) {
    if (metrics.horizontalAdvance(text) <= width) return text;
    const int room = width - metrics.horizontalAdvance(kEllipsis);
    // Word ends, from the last one back: the first that fits wins.
    for (qsizetype end = text.lastIndexOf(u' '); end > 0; end = text.lastIndexOf(u' ', end - 1)) {
        QString start = text.left(end);
        while (start.endsWith(u' ') || start.endsWith(u',') || start.endsWith(u';') ||
               start.endsWith(u':'))
            start.chop(1);
        if (!start.isEmpty() && metrics.horizontalAdvance(start) <= room) return start + kEllipsis;
    }
    return metrics.elidedText(text, Qt::ElideRight, width);
}

StatusLine::StatusLine(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    // The text is cut to the room the line gets; it never asks for more.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void StatusLine::setFullText(const QString& text) {
    fullText_ = text;
    showFitting();
}

QSize StatusLine::minimumSizeHint() const {
    // A long text is cut to the room there is; it never widens the window.
    return {0, QLabel::minimumSizeHint().height()};
}

void StatusLine::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    showFitting();
}

void StatusLine::showFitting() {
    const QString shown = cutAtWord(fullText_, fontMetrics(), contentsRect().width());
    setText(shown);
    setToolTip(shown == fullText_ ? QString() : fullText_);
}

}  // namespace orlenta

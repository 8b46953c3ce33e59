#include "dialogs/PictureView.h"

#include <QPaintEvent>
#include <QPainter>

#include "dialogs/QtBitmap.h"

namespace orlenta {

PictureView::PictureView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PictureView::setPicture(Picture picture) {
    picture_ = std::move(picture);
    shown_ = toQImage(picture_.bitmap);
    update();
}

void PictureView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.fillRect(event->rect(), palette().window());
    if (!shown_.isNull()) painter.drawImage(QPoint(0, 0), shown_);
}

}  // namespace orlenta

#pragma once

#include <QImage>
#include <QWidget>

#include "codecs/Picture.h"

namespace orlenta {

// The image control: holds the displayed picture and shows it at its natural
// size from the top-left corner; no scaling, centring or scroll bars, so a
// larger picture is cut at the right and bottom.
class PictureView : public QWidget {
    Q_OBJECT
  public:
    explicit PictureView(QWidget* parent = nullptr);

    void setPicture(Picture picture);
    const Picture& picture() const { return picture_; }
    const QImage& shownImage() const { return shown_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    Picture picture_;
    QImage shown_;
};

}  // namespace orlenta

#pragma once

#include <QAbstractScrollArea>
#include <QImage>
#include <cstdint>
#include <optional>

#include "codecs/Picture.h"
#include "dialogs/PictureRendering.h"
#include "dialogs/ReducedCopies.h"

namespace orlenta {

// The gray levels the view shows as black and white, in the scale of white
// level whiteLevel; low < high.
struct ViewStretch {
    int low = 0;
    int high = kEightBitWhite;
    int whiteLevel = kEightBitWhite;

    friend bool operator==(const ViewStretch&, const ViewStretch&) = default;
};

// What a new picture does to the view.
enum class ViewOnChange : std::uint8_t {
    Reset,  // 100 % from the top-left corner: a file newly loaded
    Keep,   // the zoom kept, the scroll position as far as the new picture allows
};

// The image control: holds the displayed picture and shows it from the
// top-left corner, at 100 % until the user zooms, with scroll bars when it is
// larger than the window. The wheel scrolls (with Shift sideways), Ctrl+wheel
// zooms around the pointer, the middle button drags the picture. Zoom and scroll position live
// here and nowhere else; the scroll bars hold the position in view pixels.
//
// Only the exposed part is painted, from the picture's own rows; zoomed out
// to 1/2 and below, from reduced copies made when first needed.
class PictureView : public QAbstractScrollArea {
    Q_OBJECT
  public:
    explicit PictureView(QWidget* parent = nullptr);

    void setPicture(Picture picture, ViewOnChange view);
    const Picture& picture() const { return picture_; }

    // Shows a bitmap in place of the picture, which stays the picture (a
    // preview of a command's result, the picture as it was loaded), until
    // showPicture() or the next setPicture(). Zoom and position stay.
    void showInstead(Bitmap bitmap);
    void showPicture();
    // What the view shows: the picture's bitmap, or what stands in for it.
    const Bitmap& shown() const { return instead_ ? *instead_ : picture_.bitmap; }

    // Shows the levels from low to high as black to white, whatever is shown
    // (in its own scale when its white level is another); none: 0 .. W.
    // The pixels stay as they are.
    void setStretch(std::optional<ViewStretch> stretch);
    const std::optional<ViewStretch>& stretch() const { return stretch_; }
    // The levels that a bitmap is painted with; none for 0 .. W.
    std::optional<ShownLevels> levelsFor(const Bitmap& painted) const;

    // View pixels per picture pixel.
    double zoom() const { return zoom_; }
    // Zooms so that the picture point shown at the view pixel `anchor`
    // stays there, as far as the scroll range allows.
    void zoomTo(double zoom, QPoint anchor);
    // The next zoom step up or down, around the middle of the view.
    void zoomIn();
    void zoomOut();
    void showActualSize();
    // The zoom at which the whole picture fits, from the top-left corner.
    void fitToWindow();

    // The view pixel at the top-left corner, in the scaled picture.
    QPoint scrollPosition() const;
    void scrollTo(QPoint position);
    // The picture pixel shown at a view pixel (outside the picture past its edges).
    QPoint pictureAt(QPoint viewPixel) const;
    // The pixel of what is shown under the mouse pointer; none while the
    // pointer is outside the view or beside the picture.
    std::optional<QPoint> pixelUnderPointer() const;

  signals:
    // What lies under the pointer may have changed: it moved, left, or the
    // picture, the zoom or the position changed under it.
    void pointerChanged();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;

  private:
    QSize scaledSize() const;
    double largestZoom() const;
    QPoint middle() const;
    void updateScrollBars();
    void paintPicture(QPainter& painter, const QRect& exposed);

    void shownChanged();

    Picture picture_;
    std::optional<Bitmap> instead_;
    double zoom_ = 1;
    std::optional<ViewStretch> stretch_;
    ReducedCopies reduced_;
    // The pixels of one exposed rectangle on their way to the screen; kept
    // between paints so no paint takes fresh memory.
    QImage frame_;
    int wheelTurn_ = 0;  // Ctrl+wheel turning not yet a whole step
    bool panning_ = false;
    QPoint panStart_;
    QPoint panScroll_;
    std::optional<QPoint> pointer_;  // in the viewport, while it is over it
};

}  // namespace orlenta

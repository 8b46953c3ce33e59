/*
 * Shows a bitmap in a scrollable viewport, zoomed in steps or to fit, and reports through
 * pointerChanged when the pixel under the pointer may have changed. The zoom factor and the two
 * scroll bar values together define the mapping between view and picture, which painting, zooming
 * and pointer lookup share. A change of picture or zoom therefore updates the scroll bar ranges
 * first, then the position, then asks for a repaint. Painting takes a reduced copy for small zooms
 * and lets renderPicture fill a reused frame that is drawn to the viewport.
 */
#include "dialogs/PictureView.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <array>
#include <cmath>
#include <new>

#include "dialogs/PictureRendering.h"

namespace orlenta {

namespace {

// Whole factors from 1 on, so zoomed-in pixels are squares of equal size.
constexpr std::array<double, 20> kZoomSteps = {
    1.0 / 32, 1.0 / 24, 1.0 / 16, 1.0 / 12, 1.0 / 8, 1.0 / 6, 1.0 / 4, 1.0 / 3, 1.0 / 2, 2.0 / 3,
    1,        2,        3,        4,        6,       8,       12,      16,      24,      32};
constexpr double kSmallestZoom = 1.0 / (1 << ReducedCopies::kMaxLevel);
// Keeps the scaled picture within the scroll bars' int range.
constexpr double kLargestScaledSide = 1 << 30;
constexpr int kWheelStep = 120;  // one notch of a mouse wheel
constexpr int kScrollStep = 20;
// Relative tolerance, so that rounding errors in a zoom do not make it count as lying beside the
// step it stands on.
constexpr double kSameZoom = 1e-9;

// The reduced copy that zoom is painted from: 2^level <= 1 / zoom < 2^(level + 1).
int levelFor(double zoom) {
    if (zoom >= 1) return 0;
    // At zoom 0.3, 1 / zoom is 3.33 and its log2 1.74, so level 1. The tolerance keeps an exact
    // power such as 1/8 from falling to level 2 if log2 comes out just under 3.
    const auto level = static_cast<int>(std::floor(std::log2(1 / zoom) + kSameZoom));
    return std::min(level, ReducedCopies::kMaxLevel);
}

// The next zoom step above (direction 1) or below (-1) zoom; zoom itself past the last.
double nextStep(double zoom, int direction) {
    if (direction > 0) {
        // Works from zooms between the steps too, as fitToWindow() leaves them: 2.5 goes up to 3
        // and down to 2.
        const auto next = std::find_if(kZoomSteps.begin(), kZoomSteps.end(), [zoom](double step) {
            return step > zoom * (1 + kSameZoom);
        });
        return next == kZoomSteps.end() ? zoom : *next;
    }
    const auto next = std::find_if(kZoomSteps.rbegin(), kZoomSteps.rend(),
                                   [zoom](double step) { return step < zoom * (1 - kSameZoom); });
    return next == kZoomSteps.rend() ? zoom : *next;
}

}  // namespace

PictureView::PictureView(QWidget* parent) : QAbstractScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    // Qt no longer clears the background before a paint, so paintEvent() has to fill every exposed
    // pixel, the margin beside the picture included.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    horizontalScrollBar()->setSingleStep(kScrollStep);
    verticalScrollBar()->setSingleStep(kScrollStep);
    // Without tracking, moves arrive only while a button is held, and the pixel under the pointer
    // would not be followed.
    viewport()->setMouseTracking(true);
    // Scrolling moves the picture beneath a pointer that stands still.
    for (const QScrollBar* bar : {horizontalScrollBar(), verticalScrollBar()})
        connect(bar, &QScrollBar::valueChanged, this, &PictureView::pointerChanged);
}

void PictureView::setPicture(Picture picture, ViewOnChange view) {
    picture_ = std::move(picture);
    instead_.reset();
    // The reduced copies belong to the former picture and would otherwise be painted for the new
    // one.
    reduced_.clear();
    if (view == ViewOnChange::Reset) zoom_ = 1;
    zoom_ = std::min(zoom_, largestZoom());
    updateScrollBars();
    // After updateScrollBars(), since a scroll bar clamps its value to the range it has at that
    // moment.
    if (view == ViewOnChange::Reset) scrollTo({0, 0});
    viewport()->update();
    emit pointerChanged();
}

void PictureView::setStretch(std::optional<ViewStretch> stretch) {
    if (stretch == stretch_) return;
    stretch_ = stretch;
    viewport()->update();
}

std::optional<ShownLevels> PictureView::levelsFor(const Bitmap& painted) const {
    if (!stretch_) return std::nullopt;
    // The stretch is given on the scale of its own whiteLevel, which may differ from that of the
    // bitmap painted; equal scales need no conversion.
    const int white = painted.isGray() ? painted.whiteLevel() : kEightBitWhite;
    if (white == stretch_->whiteLevel) return ShownLevels{stretch_->low, stretch_->high};
    // round(v * white / from); the view only looks, so a rounding of its own serves.
    const auto scaled = [&](int v) {
        // Adding half the divisor rounds to nearest: 100 of 4095 on a scale of 255 is (51000 +
        // 4095) / 8190 = 6. The 64-bit product keeps 16-bit levels from overflowing int.
        return static_cast<int>((std::int64_t{2} * v * white + stretch_->whiteLevel) /
                                (std::int64_t{2} * stretch_->whiteLevel));
    };
    const int low = scaled(stretch_->low);
    // Close levels can fall together on a coarser scale: 100 and 103 of 4095 both become 6 of 255.
    // renderPicture needs low < high, so high is then 7.
    return ShownLevels{low, std::max(scaled(stretch_->high), low + 1)};
}

void PictureView::showInstead(Bitmap bitmap) {
    instead_ = std::move(bitmap);
    shownChanged();
}

void PictureView::showPicture() {
    if (!instead_) return;
    instead_.reset();
    shownChanged();
}

// Zoom and position stay, as far as the size of what is shown allows.
void PictureView::shownChanged() {
    reduced_.clear();
    zoom_ = std::min(zoom_, largestZoom());
    updateScrollBars();
    viewport()->update();
    emit pointerChanged();
}

std::optional<QPoint> PictureView::pixelUnderPointer() const {
    if (!pointer_) return std::nullopt;
    const QPoint pixel = pictureAt(*pointer_);
    // The pointer may be over the margin, or outside the viewport during a drag, where there is no
    // pixel to report.
    if (!shown().contains(pixel.x(), pixel.y())) return std::nullopt;
    return pixel;
}

bool PictureView::viewportEvent(QEvent* event) {
    // Forgetting the position makes pixelUnderPointer() return nothing; the base class still gets
    // the event.
    if (event->type() == QEvent::Leave) {
        pointer_.reset();
        emit pointerChanged();
    }
    return QAbstractScrollArea::viewportEvent(event);
}

double PictureView::largestZoom() const {
    const int side = std::max(shown().width(), shown().height());
    // An empty picture has no side to divide by. The size limit takes over from the largest step,
    // 32, only for sides above 2^30 / 32 = 33554432 pixels.
    return side == 0 ? kZoomSteps.back() : std::min(kZoomSteps.back(), kLargestScaledSide / side);
}

QSize PictureView::scaledSize() const {
    const Bitmap& bitmap = shown();
    if (bitmap.isEmpty()) return {0, 0};
    // Rounded up, so the last picture pixels show even when they cover a
    // fraction of a view pixel.
    auto scaled = [this](int side) {
        // The tolerance stops a product a hair above a whole number from gaining a pixel, which
        // after fitToWindow() would bring up a scroll bar. A real fraction still rounds up: 100
        // pixels at 1/3 give 34.
        return std::max(1, static_cast<int>(std::ceil(side * zoom_ * (1 - kSameZoom))));
    };
    return {scaled(bitmap.width()), scaled(bitmap.height())};
}

QPoint PictureView::middle() const {
    return {viewport()->width() / 2, viewport()->height() / 2};
}

void PictureView::updateScrollBars() {
    // Decided here from the space without bars, so that a bar which takes
    // room from the other direction does not have to be found out by a
    // second layout.
    const QSize scaled = scaledSize();
    const QSize room = maximumViewportSize();
    const int barWidth = verticalScrollBar()->sizeHint().width();
    const int barHeight = horizontalScrollBar()->sizeHint().height();
    bool across = scaled.width() > room.width();
    bool down = scaled.height() > room.height();
    // A bar in one direction can make the other necessary. With room 100 x 100, bars 15 thick and
    // a scaled picture of 200 x 90, the width needs a bar, which leaves a height of 85 for 90;
    // both bars appear, with ranges 115 and 5.
    if (across && !down) down = scaled.height() > room.height() - barHeight;
    if (down && !across) across = scaled.width() > room.width() - barWidth;
    const int shownWidth = room.width() - (down ? barWidth : 0);
    const int shownHeight = room.height() - (across ? barHeight : 0);
    horizontalScrollBar()->setRange(0, std::max(0, scaled.width() - shownWidth));
    horizontalScrollBar()->setPageStep(shownWidth);
    verticalScrollBar()->setRange(0, std::max(0, scaled.height() - shownHeight));
    verticalScrollBar()->setPageStep(shownHeight);
}

QPoint PictureView::scrollPosition() const {
    return {horizontalScrollBar()->value(), verticalScrollBar()->value()};
}

void PictureView::scrollTo(QPoint position) {
    horizontalScrollBar()->setValue(position.x());
    verticalScrollBar()->setValue(position.y());
}

QPoint PictureView::pictureAt(QPoint viewPixel) const {
    const QPoint scaled = viewPixel + scrollPosition();
    // Uses the pixel's centre, as renderPicture does, so the pixel reported is the one painted
    // there: at zoom 4, x 7 gives 7.5 / 4, pixel 1. floor matters left of the picture, where a
    // cast alone would turn -0.5 into pixel 0.
    return {static_cast<int>(std::floor((scaled.x() + 0.5) / zoom_)),
            static_cast<int>(std::floor((scaled.y() + 0.5) / zoom_))};
}

void PictureView::zoomTo(double zoom, QPoint anchor) {
    zoom = std::clamp(zoom, kSmallestZoom, largestZoom());
    // The centre of the anchor's pixel, in picture pixels.
    const QPointF centre = QPointF(anchor + scrollPosition()) + QPointF(0.5, 0.5);
    // Taken with the old zoom and scroll position, so it has to precede the assignment to zoom_
    // and the new ranges, which may move the bars.
    const QPointF point = centre / zoom_;
    zoom_ = zoom;
    updateScrollBars();
    // Solves for the scroll position that puts the same point under the anchor again. Anchor 99,
    // scroll 0, from zoom 1 to 2: the point 99.5 lies at 199, so the scroll is 99.5, rounded to
    // 100. Where the picture fits, the range is 0 and the anchor cannot be held.
    const QPointF scroll = point * zoom_ - QPointF(anchor) - QPointF(0.5, 0.5);
    scrollTo(
        {static_cast<int>(std::lround(scroll.x())), static_cast<int>(std::lround(scroll.y()))});
    viewport()->update();
    emit pointerChanged();
}

void PictureView::zoomIn() {
    zoomTo(nextStep(zoom_, 1), middle());
}

void PictureView::zoomOut() {
    zoomTo(nextStep(zoom_, -1), middle());
}

void PictureView::showActualSize() {
    zoomTo(1, middle());
}

void PictureView::fitToWindow() {
    const Bitmap& bitmap = shown();
    if (bitmap.isEmpty()) return;
    const QSize room = maximumViewportSize();
    // The smaller ratio lets both sides fit: 1600 x 900 in 800 x 600 gives 0.5, not 0.67. Small
    // pictures are enlarged, and zoomTo() clamps the result, so a huge picture may still need
    // scrolling.
    zoomTo(std::min(static_cast<double>(room.width()) / bitmap.width(),
                    static_cast<double>(room.height()) / bitmap.height()),
           {0, 0});
    scrollTo({0, 0});
}

void PictureView::resizeEvent(QResizeEvent* /*event*/) {
    updateScrollBars();
}

void PictureView::wheelEvent(QWheelEvent* event) {
    // Shift alone; with Ctrl held as well the event goes on to zoom.
    if (event->modifiers() == Qt::ShiftModifier) {
        // Shift turns the wheel sideways, as in other viewers.
        QWheelEvent sideways(event->position(), event->globalPosition(),
                             event->pixelDelta().transposed(), event->angleDelta().transposed(),
                             event->buttons(), Qt::NoModifier, event->phase(), event->inverted());
        QCoreApplication::sendEvent(horizontalScrollBar(), &sideways);
        event->setAccepted(sideways.isAccepted());
        return;
    }
    if (!(event->modifiers() & Qt::ControlModifier)) {
        QAbstractScrollArea::wheelEvent(event);
        return;
    }
    event->accept();
    // Fine wheels send parts of a notch, so the rest is carried over: three turns of 50 make 150,
    // one step, and 30 stay for the next event.
    wheelTurn_ += event->angleDelta().y();
    const QPoint anchor = event->position().toPoint();
    for (; wheelTurn_ >= kWheelStep; wheelTurn_ -= kWheelStep)
        zoomTo(nextStep(zoom_, 1), anchor);
    for (; wheelTurn_ <= -kWheelStep; wheelTurn_ += kWheelStep)
        zoomTo(nextStep(zoom_, -1), anchor);
}

void PictureView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::MiddleButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    panning_ = true;
    panStart_ = event->position().toPoint();
    // The drag is measured from this fixed start instead of from move to move, so after running
    // into the end of a range the picture meets the pointer again at the same place.
    panScroll_ = scrollPosition();
    viewport()->setCursor(Qt::ClosedHandCursor);
    event->accept();
}

void PictureView::mouseMoveEvent(QMouseEvent* event) {
    // Stored before the signal, so that a receiver asking pixelUnderPointer() gets the new
    // position.
    pointer_ = event->position().toPoint();
    emit pointerChanged();
    if (!panning_) {
        QAbstractScrollArea::mouseMoveEvent(event);
        return;
    }
    // Minus, because the picture follows the hand: 10 pixels to the right from scroll 50 give 40.
    scrollTo(panScroll_ - (event->position().toPoint() - panStart_));
    event->accept();
}

void PictureView::mouseReleaseEvent(QMouseEvent* event) {
    if (!panning_ || event->button() != Qt::MiddleButton) {
        QAbstractScrollArea::mouseReleaseEvent(event);
        return;
    }
    panning_ = false;
    viewport()->unsetCursor();
    event->accept();
}

void PictureView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    // In viewport coordinates the picture starts at minus the scroll position. The exposed region
    // is split along its edge, so background and picture do not overlap.
    const QRect picture(-scrollPosition(), scaledSize());
    for (const QRect& rect : event->region().subtracted(picture))
        painter.fillRect(rect, palette().window());
    for (const QRect& rect : event->region().intersected(picture))
        paintPicture(painter, rect);
}

// Nothing may throw out of a paint: without memory for a reduced copy the
// picture itself is mixed, without a frame the part shows the background.
void PictureView::paintPicture(QPainter& painter, const QRect& exposed) {
    int level = levelFor(zoom_);
    const Bitmap* source = &shown();
    // Tries ever finer copies when one cannot be had. At level 0 source is still the shown bitmap,
    // and the scale below is plain zoom_.
    for (; level > 0; --level) {
        const Bitmap* copy = nullptr;
        try {
            copy = reduced_.level(shown(), level);
        } catch (const std::bad_alloc&) {
        }
        if (copy != nullptr) {
            source = copy;
            break;
        }
    }
    if (frame_.width() < exposed.width() || frame_.height() < exposed.height()) {
        // Grows in each direction and does not shrink: a frame of 800 x 50 asked for 100 x 600
        // becomes 800 x 600. If the allocation fails, frame_ is null with size 0, so the next
        // paint tries again.
        frame_ = QImage(exposed.size().expandedTo(frame_.size()), QImage::Format_RGB32);
        if (frame_.isNull()) {
            painter.fillRect(exposed, palette().window());
            return;
        }
    }
    // From viewport to scaled picture coordinates, the ones ScaledArea counts in.
    const QPoint scaled = exposed.topLeft() + scrollPosition();
    // The copy is already 2^level times smaller, so the scale makes up for it: zoom 0.3 from level
    // 1 is drawn at 0.6. The stride comes from the frame, which may be wider than the exposed
    // part, and the levels from the bitmap actually painted.
    renderPicture(*source, zoom_ * (1 << level),
                  {scaled.x(), scaled.y(), exposed.width(), exposed.height()},
                  reinterpret_cast<std::uint32_t*>(frame_.bits()), frame_.bytesPerLine() / 4,
                  levelsFor(*source));
    // Only the part just rendered is drawn; the rest of the frame may hold pixels of earlier
    // paints.
    painter.drawImage(exposed.topLeft(), frame_, QRect(QPoint(0, 0), exposed.size()));
}

}  // namespace orlenta

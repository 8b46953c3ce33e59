/*
 * Draws a histogram as bars with two red lines for its stretch points, above two lines of text.
 * setHistogram is the one way in for data: it stores the histogram, derives bars and points from
 * it, writes the labels and has the plot repaint. The plot keeps the points and the white level
 * but no counts; at each paint it asks the dialog for barHeights, which reads the bars and the
 * checkbox as they are at that moment. A change of bars or scale therefore only has to schedule a
 * repaint.
 */
#include "dialogs/HistogramDialog.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <algorithm>
#include <cmath>

#include "dialogs/DialogLayout.h"
#include "dialogs/DialogLook.h"
#include "dialogs/DialogOpening.h"

namespace orlenta {

namespace {

const QString kCaption = QStringLiteral("Histogramm");
const QString kLogarithmic = QStringLiteral("&Logarithmisch");
const QString kClose = QStringLiteral("Schließen");
const QString kRange = QStringLiteral("Grauwerte 0 bis %1, %2 Pixel");
const QString kPoints = QStringLiteral("0,1 % bei %1, 99,9 % bei %2");
const QString kOneGray = QStringLiteral("Nur ein Grauwert: nichts zu strecken");
const QString kNoPicture = QStringLiteral("Kein Bild geladen");
// Two pixels for each of the 256 bars and one for the frame on either side: 514.
constexpr QSize kPlotSize(2 * HistogramDialog::kBars + 2, 160);
const QColor kBarColour(60, 60, 60);
const QColor kPointColour(200, 0, 0);

}  // namespace

// The bars and the two points, as wide as the dialog lets it be.
class HistogramPlot : public QWidget {
  public:
    HistogramPlot(const HistogramDialog& dialog, QWidget* parent)
        : QWidget(parent), dialog_(dialog) {
        setMinimumSize(kPlotSize);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }

    // The white level must belong to the same histogram as the points, as paintEvent places them
    // by their share of whiteLevel + 1.
    void setPoints(std::optional<StretchLevels> points, int whiteLevel) {
        points_ = points;
        whiteLevel_ = whiteLevel;
        update();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), palette().base());
        const QRect area = rect().adjusted(1, 1, -1, -1);
        const std::vector<double> heights = dialog_.barHeights();
        const auto count = static_cast<int>(heights.size());
        for (int i = 0; i < count; ++i) {
            // Each bar ends where the next begins, so rounding leaves no gaps: with 598 pixels for
            // 256 bars, bar 1 runs from 2 to 4 and bar 2 from 4 to 7. With no bars the loop is not
            // entered, so count is never a zero divisor here.
            const int left = area.left() + i * area.width() / count;
            const int right = area.left() + (i + 1) * area.width() / count;
            // bottom() is the last row inside the area, hence the + 1 below: in rows 1 to 158 a
            // height of 0.5 gives 79 rows, 80 to 158.
            const int height = static_cast<int>(std::lround(heights[i] * area.height()));
            if (height > 0)
                painter.fillRect(left, area.bottom() + 1 - height, std::max(1, right - left),
                                 height, kBarColour);
        }
        if (points_) {
            painter.setPen(kPointColour);
            for (const int level : {points_->low, points_->high}) {
                // The half puts the line in the middle of its level's share: level 128 of 255 on
                // 512 pixels lies 128.5 * 512 / 256 = 257 pixels from the left.
                const int x = area.left() +
                              static_cast<int>((level + 0.5) * area.width() / (whiteLevel_ + 1));
                painter.drawLine(x, area.top(), x, area.bottom());
            }
        }
        painter.setPen(palette().mid().color());
        // A one-pixel pen draws one pixel past the rectangle's width and height; without the -1
        // the right and bottom edges would be cut off.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }

  private:
    const HistogramDialog& dialog_;
    std::optional<StretchLevels> points_;
    int whiteLevel_ = kEightBitWhite;
};

HistogramDialog::HistogramDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Histogramm"));
    setWindowTitle(kCaption);
    setModal(false);
    createControls();
    // Needs the labels and the plot, so it follows createControls. From here on histogram_ holds a
    // value.
    setHistogram(Histogram{});
    startAtDesignedSize(*this, {kPlotSize.width() + 20, kPlotSize.height() + 100});
    openFresh(
        *this, [this] { return logarithmisch_; }, *schliessen_);
}

void HistogramDialog::createControls() {
    // barHeights reads the checkbox, which is made only further down; that works because painting
    // waits for the event loop.
    plot_ = new HistogramPlot(*this, this);
    plot_->setObjectName(QStringLiteral("plot"));
    bereich_ = makeLabel(this, "bereich", QString());
    punkte_ = makeLabel(this, "punkte", QString());
    // Five digits are the most a 16-bit gray needs.
    reserveRoomFor(*punkte_, {kPoints.arg(65535).arg(65535), kOneGray});
    logarithmisch_ = new QCheckBox(kLogarithmic, this);
    logarithmisch_->setObjectName(QStringLiteral("logarithmisch"));
    schliessen_ = makeButton(this, "schliessen", kClose, QStyle::SP_DialogCloseButton);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(logarithmisch_);
    buttons->addStretch();
    buttons->addWidget(schliessen_);
    auto* form = new QVBoxLayout(this);
    form->addWidget(plot_, 1);
    form->addWidget(bereich_);
    form->addWidget(punkte_);
    form->addLayout(buttons);

    // The scale is read at paint time, so a repaint is all a toggle needs; setLogarithmic comes
    // through here too.
    connect(logarithmisch_, &QCheckBox::toggled, plot_, [this] { plot_->update(); });
    connect(schliessen_, &QPushButton::clicked, this, &QDialog::close);
}

void HistogramDialog::setHistogram(const Histogram& histogram) {
    histogram_ = histogram;
    bars_ = binned(histogram, kBars);
    levels_ = stretchLevels(histogram);
    if (histogram.pixels == 0) {
        bereich_->setText(kNoPicture);
        punkte_->clear();
    } else {
        bereich_->setText(kRange.arg(histogram.whiteLevel).arg(histogram.pixels));
        // Only a % followed by a digit is a placeholder, so the percent signs of the text itself
        // stay.
        punkte_->setText(levels_ ? kPoints.arg(levels_->low).arg(levels_->high) : kOneGray);
    }
    plot_->setPoints(levels_, histogram.whiteLevel);
}

std::vector<double> HistogramDialog::barHeights() const {
    // On an empty range max_element returns the end, which must not be dereferenced.
    const std::uint64_t tallest = bars_.empty() ? 0 : *std::max_element(bars_.begin(), bars_.end());
    std::vector<double> heights(bars_.size(), 0.0);
    // Both scales would divide zero by zero here.
    if (tallest == 0) return heights;
    const bool logarithmic = logarithmisch_->isChecked();
    for (std::size_t i = 0; i < bars_.size(); ++i) {
        const auto n = static_cast<double>(bars_[i]);
        // With a tallest bar of 99, a count of 9 is 0.09 high in linear scale and log(10) /
        // log(100) = 0.5 in logarithmic. A count of 0 gives 0 in both.
        heights[i] = logarithmic ? std::log1p(n) / std::log1p(static_cast<double>(tallest))
                                 : n / static_cast<double>(tallest);
    }
    return heights;
}

bool HistogramDialog::logarithmic() const {
    return logarithmisch_->isChecked();
}

void HistogramDialog::setLogarithmic(bool on) {
    logarithmisch_->setChecked(on);
}

QString HistogramDialog::rangeText() const {
    return bereich_->text();
}

QString HistogramDialog::pointsText() const {
    return punkte_->text();
}

void HistogramDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    emit visibilityChanged(true);
}

void HistogramDialog::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    emit visibilityChanged(false);
}

}  // namespace orlenta

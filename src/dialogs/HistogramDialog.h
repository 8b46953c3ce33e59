#pragma once

#include <QDialog>
#include <optional>
#include <vector>

#include "dialogs/FrameHistogram.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace orlenta {

class HistogramPlot;

// "Histogramm": where the gray values of the working image lie, over 0 .. its
// white level W in 256 bars (one a level below 256 levels), linear or
// logarithmic, with the 0.1 % and 99.9 % points that "Anzeige strecken"
// shows as black and white. Not modal: it stays open beside the window,
// which hands it each new histogram; closing only hides it.
class HistogramDialog : public QDialog {
    Q_OBJECT
  public:
    static constexpr int kBars = 256;

    explicit HistogramDialog(QWidget* parent = nullptr);

    void setHistogram(const Histogram& histogram);
    const std::optional<Histogram>& histogram() const { return histogram_; }

    // The bars' counts, and their heights as parts of the tallest: count /
    // tallest, or logarithmic log(1 + count) / log(1 + tallest).
    const std::vector<std::uint64_t>& bars() const { return bars_; }
    std::vector<double> barHeights() const;
    bool logarithmic() const;
    void setLogarithmic(bool on);

    // Below the bars: the range of the levels, and the two points.
    QString rangeText() const;
    QString pointsText() const;

  signals:
    // Shown or hidden, by the user or a caller.
    void visibilityChanged(bool visible);

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    void createControls();

    std::optional<Histogram> histogram_;
    std::vector<std::uint64_t> bars_;
    std::optional<StretchLevels> levels_;
    HistogramPlot* plot_ = nullptr;
    QCheckBox* logarithmisch_ = nullptr;
    QLabel* bereich_ = nullptr;
    QLabel* punkte_ = nullptr;
    QPushButton* schliessen_ = nullptr;
};

}  // namespace orlenta

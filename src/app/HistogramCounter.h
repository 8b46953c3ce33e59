#pragma once

// Counts the gray values of the working image for the histogram and the
// stretched view, only when one of them wants it: on the spot for a small
// picture, on a thread of its own for a large one (at 8192 x 8192 a count
// takes some 100 ms), so the window never waits for it. Only the newest
// picture's count comes back.

#include <QObject>
#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>

#include "dialogs/FrameHistogram.h"

namespace orlenta {

class PreviewWorker;

class HistogramCounter : public QObject {
    Q_OBJECT
  public:
    // Pictures of up to this many pixels are counted on the spot.
    static constexpr std::int64_t kOnTheSpot = std::int64_t{1} << 20;

    explicit HistogramCounter(QObject* parent = nullptr);
    ~HistogramCounter() override;

    // Counts picture; counted() follows, at once or later. A count of an
    // earlier picture still running is dropped.
    void count(const Bitmap& picture);
    // The picture changed and nobody wants its count: the one held goes,
    // and so does one still running.
    void forget();

    // The count of the picture last given, once done.
    const std::optional<Histogram>& histogram() const { return histogram_; }
    // A count of the picture last given is running.
    bool counting() const { return counting_; }

  signals:
    void counted();

  private:
    void finish(std::uint64_t request, Histogram histogram);

    std::optional<Histogram> histogram_;
    bool counting_ = false;
    std::uint64_t newest_ = 0;  // the request whose count is wanted
    std::stop_source newer_;    // stops the count running when another is wanted
    // Last, so that it stops and joins before the rest goes: after that no
    // count posts to this object any more.
    std::unique_ptr<PreviewWorker> worker_;
};

}  // namespace orlenta

#include "app/HistogramCounter.h"

#include <new>
#include <utility>

#include "app/PreviewWorker.h"

namespace orlenta {

HistogramCounter::HistogramCounter(QObject* parent)
    : QObject(parent), worker_(std::make_unique<PreviewWorker>()) {}

HistogramCounter::~HistogramCounter() = default;

void HistogramCounter::count(const Bitmap& picture) {
    forget();
    const std::uint64_t request = newest_;
    counting_ = true;
    if (std::int64_t{picture.width()} * picture.height() <= kOnTheSpot) {
        finish(request, *histogramOf(picture));
        return;
    }
    // The copy shares the picture's pixels until one of them is written to.
    worker_->submit([this, request, picture, newer = newer_.get_token()](std::stop_token end) {
        // Given up at the program's end or for a newer picture.
        std::stop_source wanted;
        const std::stop_callback onEnd(end, [&wanted] { wanted.request_stop(); });
        const std::stop_callback onNewer(newer, [&wanted] { wanted.request_stop(); });
        std::optional<Histogram> histogram;
        try {
            histogram = histogramOf(picture, wanted.get_token());
        } catch (const std::bad_alloc&) {
            // Nothing to show: the histogram and the view stay as they are.
        }
        if (!histogram) return;
        QMetaObject::invokeMethod(
            this,
            [this, request, histogram = std::move(*histogram)]() mutable {
                finish(request, std::move(histogram));
            },
            Qt::QueuedConnection);
    });
}

void HistogramCounter::forget() {
    ++newest_;
    newer_.request_stop();
    newer_ = std::stop_source();
    histogram_.reset();
    counting_ = false;
}

void HistogramCounter::finish(std::uint64_t request, Histogram histogram) {
    if (request != newest_) return;
    histogram_ = std::move(histogram);
    counting_ = false;
    emit counted();
}

}  // namespace orlenta

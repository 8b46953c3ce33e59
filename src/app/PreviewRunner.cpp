#include "app/PreviewRunner.h"

#include <exception>
#include <system_error>
#include <utility>

namespace orlenta {

PreviewRunner::PreviewRunner(Ready ready, QObject* parent)
    : QObject(parent), ready_(std::move(ready)) {}

PreviewRunner::~PreviewRunner() {
    // What the job posts back is dropped with this object.
    if (worker_.joinable()) worker_.join();
}

std::uint64_t PreviewRunner::request(Job job) {
    ++requested_;
    if (running_ == 0) {
        start(std::move(job));
    } else {
        waiting_ = std::move(job);
    }
    return requested_;
}

void PreviewRunner::drop() {
    waiting_.reset();
    ++requested_;  // no running job is the newest any more
}

void PreviewRunner::start(Job job) {
    if (worker_.joinable()) worker_.join();  // it has posted its result already
    const std::uint64_t number = requested_;
    try {
        worker_ = std::thread([this, number, job = std::move(job)] {
            std::optional<Repaired> result;
            // A job without memory shows nothing; OK works it out again and reports.
            try {
                result = job();
            } catch (const std::exception&) {
            }
            QMetaObject::invokeMethod(
                this, [this, number, result]() { finished(number, result); }, Qt::QueuedConnection);
        });
        running_ = number;
    } catch (const std::system_error&) {
        // Without a thread there is no preview; OK still works the result out.
        QMetaObject::invokeMethod(
            this, [this, number] { finished(number, std::nullopt); }, Qt::QueuedConnection);
    }
}

void PreviewRunner::finished(std::uint64_t job, std::optional<Repaired> result) {
    if (job == running_) running_ = 0;
    if (waiting_) {
        Job next = std::move(*waiting_);
        waiting_.reset();
        start(std::move(next));
    }
    if (job == requested_) ready_(job, std::move(result));
}

}  // namespace orlenta

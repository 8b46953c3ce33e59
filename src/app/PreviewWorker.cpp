#include "app/PreviewWorker.h"

#include <utility>

namespace orlenta {

PreviewWorker::PreviewWorker(QObject* parent)
    : QObject(parent), thread_([this](std::stop_token stop) { work(stop); }) {}

PreviewWorker::~PreviewWorker() {
    thread_.request_stop();
    wake_.notify_all();
}

void PreviewWorker::submit(Job job) {
    {
        const std::lock_guard lock(mutex_);
        waiting_ = std::move(job);
    }
    wake_.notify_one();
}

void PreviewWorker::work(std::stop_token stop) {
    while (true) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            if (!wake_.wait(lock, stop, [this] { return waiting_.has_value(); })) return;
            job = std::move(*waiting_);
            waiting_.reset();
        }
        job(stop);
    }
}

}  // namespace orlenta

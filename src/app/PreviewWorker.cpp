/*
 * Runs submitted jobs one after another on a thread of its own and hands their results to the
 * thread this object lives in. Only one job can wait: if B and then C are submitted while A runs,
 * C replaces B. Deliveries are queued instead, and run in order.
 */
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

void PreviewWorker::deliver(std::function<void()> delivery) {
    {
        const std::lock_guard lock(mutex_);
        deliveries_.push_back(std::move(delivery));
    }
    QMetaObject::invokeMethod(this, "deliverNext", Qt::QueuedConnection);
}

void PreviewWorker::deliverNext() {
    std::function<void()> delivery;
    {
        const std::lock_guard lock(mutex_);
        if (deliveries_.empty()) return;
        delivery = std::move(deliveries_.front());
        deliveries_.pop_front();
    }
    // Called with the mutex released, so a delivery may itself submit a new job without deadlock.
    delivery();
}

void PreviewWorker::work(std::stop_token stop) {
    while (true) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            // After a stop request this still returns true if a job is waiting, so that job must
            // check the token itself.
            if (!wake_.wait(lock, stop, [this] { return waiting_.has_value(); })) return;
            job = std::move(*waiting_);
            waiting_.reset();
        }
        // An exception leaving the job would end the program, so jobs catch their own.
        job(stop);
    }
}

}  // namespace orlenta

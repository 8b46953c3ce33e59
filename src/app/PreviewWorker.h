#pragma once

// A thread that works out jobs one at a time: the live previews of the
// repair dialogs have one, the histogram another. A job asked for while
// another runs waits, and a newer one replaces it. The user interface never waits for it: a job
// nobody wants any more runs to its end and its result goes nowhere (PreviewRunner). Only the end
// of the program waits for a running job.

#include <QObject>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>

namespace orlenta {

class PreviewWorker : public QObject {
    Q_OBJECT
  public:
    // Runs on the worker thread; a requested stop means the job is not
    // wanted any more.
    using Job = std::function<void(std::stop_token)>;

    explicit PreviewWorker(QObject* parent = nullptr);
    ~PreviewWorker() override;

    // Replaces the job still waiting, if any.
    void submit(Job job);

    // From a job: runs delivery on the user interface thread, where the
    // worker lives, after those handed over before it.
    void deliver(std::function<void()> delivery);

  private:
    void work(std::stop_token stop);
    Q_INVOKABLE void deliverNext();

    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::optional<Job> waiting_;
    // Deliveries wait here under our lock, not inside Qt's event: the
    // thread checker (ThreadSanitizer) cannot see Qt's locks, and so sees
    // this hand-over too.
    std::deque<std::function<void()>> deliveries_;
    std::jthread thread_;  // last: it stops and joins before the rest goes
};

}  // namespace orlenta

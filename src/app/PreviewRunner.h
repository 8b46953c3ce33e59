#pragma once

// Works out the results of a command for the values of its open dialog, on
// another thread, one at a time: the user interface never waits for them.
// A job asked for while another runs waits, and a newer one replaces it; the
// result of a job that was replaced meanwhile is dropped, so a burst of
// changes ends with the result of the last.

#include <QObject>
#include <cstdint>
#include <functional>
#include <optional>
#include <thread>

#include "image/Operation.h"

namespace orlenta {

class PreviewRunner : public QObject {
    Q_OBJECT
  public:
    using Job = std::function<Repaired()>;
    // Called on the user interface thread with the result of the newest job,
    // none when it could not be worked out (no memory, no thread).
    using Ready = std::function<void(std::uint64_t job, std::optional<Repaired> result)>;

    explicit PreviewRunner(Ready ready, QObject* parent = nullptr);
    // Waits for a running job, whose result goes nowhere.
    ~PreviewRunner() override;

    // The number of the job, as Ready gets it.
    std::uint64_t request(Job job);
    // Forgets the waiting job and the running job's result.
    void drop();

  private:
    void start(Job job);
    void finished(std::uint64_t job, std::optional<Repaired> result);

    Ready ready_;
    std::thread worker_;
    std::optional<Job> waiting_;
    std::uint64_t requested_ = 0;  // the newest job's number
    std::uint64_t running_ = 0;    // the running job's number, 0 when none runs
};

}  // namespace orlenta

#include "app/PreviewRunner.h"

#include <atomic>
#include <exception>
#include <new>
#include <optional>
#include <stop_token>
#include <utility>

#include "image/Errors.h"

namespace orlenta {

namespace {

const QString kOutOfMemory = QStringLiteral("Zu wenig Arbeitsspeicher für die Vorschau");
const QString kFailed = QStringLiteral("Die Vorschau ist nicht möglich: %1");

}  // namespace

// What a job reports back to; it lives as long as the runner or a job that
// still refers to it.
struct PreviewRunner::State {
    Ready ready;
    Failed failed;
    // The newest request; only the user interface thread changes it, jobs
    // read it to skip work nobody wants.
    std::atomic<std::uint64_t> newest{0};
    bool gone = false;  // user interface thread only
};

PreviewRunner::PreviewRunner(PreviewWorker& worker, Ready ready, Failed failed)
    : worker_(worker), state_(std::make_shared<State>()) {
    state_->ready = std::move(ready);
    state_->failed = std::move(failed);
}

PreviewRunner::~PreviewRunner() {
    state_->gone = true;
    drop();
}

void PreviewRunner::drop() {
    ++state_->newest;  // no request made so far is the newest any more
}

std::uint64_t PreviewRunner::request(Compute compute) {
    const std::uint64_t number = ++state_->newest;
    worker_.submit([state = state_, number, compute = std::move(compute),
                    &worker = worker_](std::stop_token stop) {
        if (stop.stop_requested() || state->newest != number) return;
        std::optional<Repaired> result;
        QString problem;
        try {
            result = compute();
        } catch (const std::bad_alloc&) {
            problem = kOutOfMemory;
        } catch (const UserError& error) {
            problem = QString::fromStdString(error.what());
        } catch (const std::exception& error) {
            problem = kFailed.arg(QString::fromLocal8Bit(error.what()));
        }
        if (stop.stop_requested() || state->newest != number) return;
        worker.deliver([state, number, result = std::move(result), problem]() mutable {
            if (state->gone || state->newest != number) return;
            if (result) {
                state->ready(number, std::move(*result));
            } else {
                state->failed(problem);
            }
        });
    });
    return number;
}

}  // namespace orlenta

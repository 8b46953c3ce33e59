/*
 * Spreads numbered inputs over worker threads while the calling thread hands out the results in
 * input order. Workers draw indices from a shared atomic counter and store each result in the slot
 * of its index under a mutex; the calling thread sleeps on a condition variable, collects the
 * unbroken run of finished slots and calls the callbacks with the lock released. A second function
 * gives the number of cores to use.
 */
#include "cli/Batch.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace orlenta::cli {

void runInOrder(std::size_t count, int jobs, const std::function<InputReport(std::size_t)>& process,
                const std::function<void(std::size_t, const InputReport&)>& report,
                const std::function<void(std::size_t)>& finished) {
    const auto threads = static_cast<std::size_t>(std::max(1, jobs));
    if (threads == 1 || count <= 1) {
        for (std::size_t i = 0; i < count; ++i) {
            const InputReport done = process(i);
            report(i, done);
            finished(i + 1);
        }
        return;
    }

    std::mutex mutex;
    std::condition_variable progress;
    std::vector<std::optional<InputReport>> results(count);
    std::size_t doneCount = 0;
    std::atomic<std::size_t> next{0};
    // Declared last so that it is destroyed first: the jthread destructors join the workers before
    // the mutex, the slots and the counter they refer to go away.
    std::vector<std::jthread> workers;
    for (std::size_t k = 0; k < std::min(threads, count); ++k) {
        workers.emplace_back([&] {
            // The atomic increment gives every index to exactly one worker. Each worker stops at
            // its first index past the end, so next finishes above count.
            for (std::size_t i = next++; i < count; i = next++) {
                InputReport done = process(i);
                {
                    const std::lock_guard lock(mutex);
                    results[i] = std::move(done);
                    ++doneCount;
                }
                progress.notify_one();
            }
        });
    }

    std::size_t reported = 0;
    std::size_t shownDone = 0;
    while (reported < count) {
        std::vector<InputReport> ready;
        {
            std::unique_lock lock(mutex);
            // Waits for the count to grow, not for the next input in order. If input 2 of 5
            // finishes first, ready stays empty and nothing is reported, yet finished(1) is still
            // called.
            progress.wait(lock, [&] { return doneCount > shownDone; });
            shownDone = doneCount;
            for (; reported + ready.size() < count && results[reported + ready.size()];) {
                // The slot is emptied once its report is moved out, so a report does not stay in
                // memory until the end of the batch.
                std::optional<InputReport>& result = results[reported + ready.size()];
                ready.push_back(std::move(*result));
                result.reset();
            }
        }
        for (const InputReport& done : ready)
            report(reported++, done);
        finished(shownDone);
    }
}

int availableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    // The affinity mask counts just the cores this process is allowed to use, which can be fewer
    // than the machine has. If the call fails, hardware_concurrency() steps in; it may return 0,
    // hence the lower bound of 1.
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

}  // namespace orlenta::cli

#pragma once

// Work on many inputs at once, reported in the order of the inputs: the
// report of an input is handed on as soon as it and all before it are done,
// so what the user reads does not depend on the number of jobs.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace orlenta::cli {

struct InputReport {
    struct Line {
        bool toErr = false;  // standard error, else standard output
        std::string text;
    };
    std::vector<Line> lines;
    bool written = false;
};

// Calls process(i) for every i in [0, count) on up to jobs threads (on the
// calling thread alone for one job); process must not throw. On the calling
// thread: report(i, ...) in the order of i, and finished(n) each time the
// number n of inputs done grows.
void runInOrder(std::size_t count, int jobs, const std::function<InputReport(std::size_t)>& process,
                const std::function<void(std::size_t, const InputReport&)>& report,
                const std::function<void(std::size_t)>& finished);

// The processor cores this process may run on (at least 1).
int availableCores();

}  // namespace orlenta::cli

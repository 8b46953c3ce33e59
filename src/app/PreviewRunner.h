#pragma once

// The previews of one open dialog: each request works out a result on the
// preview worker's thread, and only the newest request's result comes back,
// on the user interface thread. Nothing here ever waits for the worker: a
// runner that goes (its dialog closed) leaves its running job behind, whose
// result is then dropped.

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

#include "app/PreviewWorker.h"
#include "image/Operation.h"

namespace orlenta {

class PreviewRunner {
  public:
    // Called on the worker thread; may throw.
    using Compute = std::function<Repaired()>;
    // Called on the user interface thread, for the newest request only.
    using Ready = std::function<void(std::uint64_t request, Repaired result)>;
    using Failed = std::function<void(const QString& text)>;

    PreviewRunner(PreviewWorker& worker, Ready ready, Failed failed);
    ~PreviewRunner();
    PreviewRunner(const PreviewRunner&) = delete;
    PreviewRunner& operator=(const PreviewRunner&) = delete;

    // The request's number, as Ready gets it.
    std::uint64_t request(Compute compute);
    // Forgets every request made so far.
    void drop();

  private:
    struct State;
    PreviewWorker& worker_;
    std::shared_ptr<State> state_;
};

}  // namespace orlenta

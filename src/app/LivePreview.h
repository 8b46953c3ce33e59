#pragma once

// A command's result shown while its dialog is open: each change of the
// dialog's values works out the result anew on the preview worker's thread,
// shows it in the picture view in place of the working image and its count
// in the dialog (or, when it fails, why). Nothing is committed: when the
// preview ends, the view shows the picture again, and OK takes a result only
// when it was worked out for the very values and working image it commits.

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

#include "app/PreviewRunner.h"
#include "dialogs/PictureView.h"
#include "image/Bitmap.h"
#include "image/Operation.h"

namespace orlenta {

template <class Params>
class LivePreview {
  public:
    using Operation = std::function<Repaired(const Bitmap&, const Params&)>;
    using ShowText = std::function<void(const QString&)>;

    // view: where the result shows; none for a preview of the count alone.
    // countText turns a count into the dialog's text.
    LivePreview(PreviewWorker& worker, PictureView* view, ShowText showText,
                std::function<QString(int)> countText, Operation operation)
        : view_(view),
          showText_(std::move(showText)),
          countText_(std::move(countText)),
          operation_(std::move(operation)),
          runner_(
              worker, [this](std::uint64_t job, Repaired result) { ready(job, std::move(result)); },
              [this](const QString& problem) { failed(problem); }) {}

    ~LivePreview() {
        runner_.drop();
        if (view_ != nullptr) view_->showPicture();
        showText_(QString());
    }

    LivePreview(const LivePreview&) = delete;
    LivePreview& operator=(const LivePreview&) = delete;

    // The values the dialog shows now, none while they are incomplete.
    void update(const Bitmap& image, const std::optional<Params>& params) {
        if (!params || image.isEmpty()) {
            runner_.drop();
            latest_.reset();
            if (view_ != nullptr) view_->showPicture();
            showText_(QString());
            return;
        }
        if (latest_ && latest_->params == *params && latest_->image.sharesPixelsWith(image)) return;
        // The job takes its own copy, which shares the pixels and is only read.
        Request request{image, *params};
        latest_ = request;
        latestJob_ = runner_.request(
            [request, operation = operation_] { return operation(request.image, request.params); });
    }

    // The result shown for exactly these values and this working image, if any.
    std::optional<Repaired> take(const Bitmap& image, const Params& params) {
        if (!done_ || !(done_->params == params) || !done_->image.sharesPixelsWith(image)) {
            return std::nullopt;
        }
        return std::exchange(done_, std::nullopt)->result;
    }

  private:
    struct Request {
        Bitmap image;
        Params params;
    };
    struct Done {
        Bitmap image;
        Params params;
        Repaired result;
    };

    void failed(const QString& problem) {
        done_.reset();
        if (view_ != nullptr) view_->showPicture();
        showText_(problem);
    }

    void ready(std::uint64_t job, Repaired result) {
        if (!latest_ || job != latestJob_) return;
        showText_(countText_(result.count));
        if (view_ != nullptr) view_->showInstead(result.image);
        done_ = Done{latest_->image, latest_->params, std::move(result)};
    }

    PictureView* view_;
    ShowText showText_;
    std::function<QString(int)> countText_;
    Operation operation_;
    std::optional<Request> latest_;
    std::uint64_t latestJob_ = 0;
    std::optional<Done> done_;
    PreviewRunner runner_;  // last: it goes first, before what its jobs report into
};

}  // namespace orlenta

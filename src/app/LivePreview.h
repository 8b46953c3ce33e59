#pragma once

// A command's result shown while its dialog is open: each change of the
// dialog's values works out the result anew on the preview worker's thread,
// shows it in the picture view in place of the working image and its count
// in the dialog (or, when it fails, why). Nothing is committed: when the
// preview ends, the view shows the picture again, and OK takes a result only
// when it was worked out for the very values and working image it commits.
// While the result of the values shown is still being worked out, the
// preview is pending: OK waits for it, so that the count it commits is the
// one the dialog showed.

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

#include "app/PreviewRunner.h"
#include "dialogs/CommandDialog.h"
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
            pending_ = false;
            if (view_ != nullptr) view_->showPicture();
            showText_(QString());
            return;
        }
        if (latest_ && latest_->params == *params && latest_->image.sharesPixelsWith(image)) return;
        // A count of another picture is no count of this one.
        if (latest_ && !latest_->image.sharesPixelsWith(image)) showText_(QString());
        // The job takes its own copy, which shares the pixels and is only read.
        Request request{image, *params};
        latest_ = request;
        pending_ = true;
        latestJob_ = runner_.request(
            [request, operation = operation_] { return operation(request.image, request.params); });
    }

    // The result of the newest values is still being worked out.
    bool pending() const { return pending_; }
    // Called each time the newest result has been shown, or found impossible.
    void whenSettled(std::function<void()> settled) { settled_ = std::move(settled); }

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

    // OK then works the result out itself.
    void failed(const QString& problem) {
        done_.reset();
        if (view_ != nullptr) view_->showPicture();
        showText_(problem);
        settle();
    }

    void ready(std::uint64_t job, Repaired result) {
        if (!latest_ || job != latestJob_) return;
        showText_(countText_(result.count));
        if (view_ != nullptr) view_->showInstead(result.image);
        done_ = Done{latest_->image, latest_->params, std::move(result)};
        settle();
    }

    void settle() {
        pending_ = false;
        if (settled_) settled_();
    }

    PictureView* view_;
    ShowText showText_;
    std::function<QString(int)> countText_;
    Operation operation_;
    std::optional<Request> latest_;
    std::uint64_t latestJob_ = 0;
    std::optional<Done> done_;
    bool pending_ = false;
    std::function<void()> settled_;
    PreviewRunner runner_;  // last: it goes first, before what its jobs report into
};

// While it lives, OK in the dialog waits for a pending preview and then
// closes the dialog itself: the count committed is the one the dialog showed.
template <class Params>
class OkWaitsForPreview {
  public:
    OkWaitsForPreview(CommandDialog& dialog, LivePreview<Params>& preview)
        : dialog_(dialog), preview_(preview) {
        dialog.setAcceptCheck([this] {
            waiting_ = preview_.pending();
            return !waiting_;
        });
        preview.whenSettled([this] {
            if (!waiting_) return;
            waiting_ = false;
            dialog_.accept();
        });
    }
    ~OkWaitsForPreview() {
        dialog_.setAcceptCheck({});
        preview_.whenSettled({});
    }

    OkWaitsForPreview(const OkWaitsForPreview&) = delete;
    OkWaitsForPreview& operator=(const OkWaitsForPreview&) = delete;

  private:
    CommandDialog& dialog_;
    LivePreview<Params>& preview_;
    bool waiting_ = false;
};

}  // namespace orlenta

#pragma once

// The steps that changed the working image since it was loaded, the steps
// taken back, and the way between them without running them again: for each
// step the bytes it changed, for a rotation the turn back, for a step that
// changed most of the picture the other picture whole. What is kept for the
// ways stays within the size of one working image; the ways furthest from
// the current picture go first, and a step without its way is run again.
//
// It also knows whether the working image is saved: a command that changed
// it makes it unsaved, a save makes it saved, and going back and forth to a
// saved state makes it saved again.

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "commands/Operation.h"
#include "commands/Step.h"
#include "image/Bitmap.h"
#include "image/PixelChanges.h"

namespace orlenta {

class StepHistory {
  public:
    // A new working image and no steps; saved: whether a file of the user's holds it.
    void restart(const Bitmap& image, bool saved);
    // A command changed the working image from the one last recorded to
    // image; the step with the scale of its gray levels, that of the frame
    // it ran on. The steps taken back are dropped.
    void record(commands::Step step, const Bitmap& image);
    // Takes back the newest `count` recorded steps that never became the
    // working image (a recipe that failed half way); image is the working image.
    void dropNewest(std::size_t count, const Bitmap& image);

    const std::vector<commands::Step>& steps() const { return steps_; }
    bool canTakeBack() const { return !steps_.empty(); }
    bool canRedo() const { return !undone_.empty(); }
    const commands::Step& nextRedo() const { return undone_.back(); }

    // The working image before the last step, made from current.
    // replay(n): the working image after the first n steps, run again from
    // the file, for a step whose way back was not kept; what it throws leaves
    // the history as it was.
    Bitmap takeBack(const Bitmap& current, const std::function<Bitmap(std::size_t)>& replay);
    // The working image after the step taken back last, made from current.
    // rerun(step): the step run on current, for a step whose way was not kept.
    Bitmap redo(const Bitmap& current, const std::function<Bitmap(const commands::Step&)>& rerun);

    // The working image as it is now was saved.
    void markSaved();
    bool unsavedChanges() const;

  private:
    // From the picture on one side of a step to the other.
    struct Way {
        std::optional<PixelChanges> changes;
        std::optional<Bitmap> whole;
        bool turn = false;    // a rotation: turned back, or turned again
        bool changed = true;  // whether the step changed the working image
        std::size_t size() const;
    };
    Way wayBack(const commands::Step& step, const Bitmap& before, const Bitmap& after) const;
    // Drops kept pictures and bytes, furthest from the current picture first,
    // until they fit into the budget.
    void keepWithinBudget();

    std::vector<commands::Step> steps_;
    std::vector<Way> back_;  // back_[i]: from after steps_[i] to before it
    // Taken back; the one taken back last at the end.
    std::vector<commands::Step> undone_;
    std::vector<Way> forward_;  // forward_[i]: from before undone_[i] to after it
    // The working image after the last recorded step; shares its pixels.
    Bitmap recorded_;
    // How many steps were done when the working image was last saved.
    std::optional<std::size_t> savedAt_;
};

}  // namespace orlenta

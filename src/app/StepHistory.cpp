/*
 * Moves the working image one step back or forward by using up the way kept for that step and
 * leaving the opposite way in its place. steps_ and back_ grow and shrink together, as do undone_
 * and forward_, so an index means the same step in both lists of a pair. Recording and redoing end
 * by trimming the kept bytes to the budget, while the flag that a step changed something outlives
 * its bytes and lets the saved state be judged without them.
 */
#include "app/StepHistory.h"

#include <utility>

#include "image/Rotation.h"

namespace orlenta {

// A turn and a way whose bytes were dropped both count as 0, which is how keepWithinBudget passes
// over them.
std::size_t StepHistory::Way::size() const {
    if (changes) return changes->size();
    if (whole) return whole->bytes().size();
    return 0;
}

void StepHistory::restart(const Bitmap& image, bool saved) {
    steps_.clear();
    back_.clear();
    undone_.clear();
    forward_.clear();
    recorded_ = image;
    // Without a saved file savedAt_ stays empty, so unsavedChanges reports true even with no
    // steps, until markSaved.
    savedAt_.reset();
    if (saved) savedAt_ = 0;
}

StepHistory::Way StepHistory::wayBack(const commands::Step& step, const Bitmap& before,
                                      const Bitmap& after) const {
    Way way;
    // A turn needs no bytes; changed keeps its default, so a rotation counts as a change.
    if (std::holds_alternative<commands::RotationParams>(step.operation)) {
        way.turn = true;
        return way;
    }
    // Changes of more than half the picture take nearly as much as the
    // picture itself, which costs no copy.
    way.changes = PixelChanges::between(before, after, after.bytes().size() / 2);
    if (way.changes) {
        way.changed = !way.changes->empty();
    } else {
        way.whole = before;
    }
    return way;
}

void StepHistory::record(commands::Step step, const Bitmap& image) {
    // A save that lies among the steps taken back can't be reached once they are dropped. Saved
    // after 3 steps with 2 taken back: 3 > 1, so the mark goes; otherwise two new steps would
    // bring the count to 3 and pass for the saved image. The test must come before the new step is
    // added.
    if (savedAt_ && *savedAt_ > steps_.size()) savedAt_.reset();
    undone_.clear();
    forward_.clear();
    // recorded_ must still be the image before the step here; it is replaced only after the way is
    // made.
    back_.push_back(wayBack(step, recorded_, image));
    steps_.push_back(std::move(step));
    recorded_ = image;
    keepWithinBudget();
}

void StepHistory::dropNewest(std::size_t count, const Bitmap& image) {
    for (std::size_t i = 0; i < count && !steps_.empty(); ++i) {
        steps_.pop_back();
        back_.pop_back();
    }
    if (savedAt_ && *savedAt_ > steps_.size()) savedAt_.reset();
    recorded_ = image;
}

Bitmap StepHistory::takeBack(const Bitmap& current,
                             const std::function<Bitmap(std::size_t)>& replay) {
    // There must be a step to take back (canTakeBack): with none, the subtraction would wrap
    // round.
    const std::size_t last = steps_.size() - 1;
    Way& back = back_[last];
    Way forward;
    forward.changed = back.changed;
    Bitmap result;
    if (back.turn) {
        result = rotateCounterclockwise(current);
        forward.turn = true;
    } else if (back.whole) {
        result = std::move(*back.whole);
        forward.whole = current;
    } else if (back.changes) {
        result = current;
        // The swap leaves the bytes of the other side in the changes, so the same object then
        // serves as the way forward.
        back.changes->swapInto(result);
        forward.changes = std::move(back.changes);
    } else {
        // The first `last` steps are the ones before this one. Nothing has been altered yet if
        // this throws. The way forward stays empty, so a later redo runs the step again.
        result = replay(last);
    }
    undone_.push_back(std::move(steps_[last]));
    forward_.push_back(std::move(forward));
    steps_.pop_back();
    back_.pop_back();
    recorded_ = result;
    return result;
}

Bitmap StepHistory::redo(const Bitmap& current,
                         const std::function<Bitmap(const commands::Step&)>& rerun) {
    const std::size_t next = undone_.size() - 1;
    Way& forward = forward_[next];
    Way back;
    back.changed = forward.changed;
    Bitmap result;
    if (forward.turn) {
        result = rotateClockwise(current);
        back.turn = true;
    } else if (forward.whole) {
        result = std::move(*forward.whole);
        back.whole = current;
    } else if (forward.changes) {
        result = current;
        forward.changes->swapInto(result);
        back.changes = std::move(forward.changes);
    } else {
        result = rerun(undone_[next]);
        // The step has just been run again, so its way back can be made afresh, as record does.
        back = wayBack(undone_[next], current, result);
    }
    steps_.push_back(std::move(undone_[next]));
    back_.push_back(std::move(back));
    undone_.pop_back();
    forward_.pop_back();
    recorded_ = result;
    keepWithinBudget();
    return result;
}

void StepHistory::keepWithinBudget() {
    // Read only: a write access would give recorded_ a copy of its own
    // beside the working image it shares its pixels with.
    const std::size_t budget = std::as_const(recorded_).bytes().size();
    std::size_t kept = 0;
    for (const Way& way : back_)
        kept += way.size();
    for (const Way& way : forward_)
        kept += way.size();
    // The oldest step back and the step taken back first are the furthest.
    std::size_t oldestBack = 0;
    std::size_t firstUndone = 0;
    while (kept > budget) {
        while (oldestBack < back_.size() && back_[oldestBack].size() == 0)
            ++oldestBack;
        while (firstUndone < forward_.size() && forward_[firstUndone].size() == 0)
            ++firstUndone;
        const std::size_t backDistance = oldestBack < back_.size() ? back_.size() - oldestBack : 0;
        const std::size_t forwardDistance =
            firstUndone < forward_.size() ? forward_.size() - firstUndone : 0;
        if (backDistance == 0 && forwardDistance == 0) break;
        // With three ways back and one forward, the oldest back is 3 steps away and goes before
        // the forward one at distance 1. On a tie the way back goes.
        Way& dropped = backDistance >= forwardDistance ? back_[oldestBack] : forward_[firstUndone];
        kept -= dropped.size();
        dropped.changes.reset();
        dropped.whole.reset();
    }
}

void StepHistory::markSaved() {
    savedAt_ = steps_.size();
}

bool StepHistory::unsavedChanges() const {
    if (!savedAt_) return true;
    const std::size_t now = steps_.size();
    for (std::size_t i = *savedAt_; i < now; ++i) {
        if (back_[i].changed) return true;
    }
    // Steps taken back since the save: undone_ holds step now + m at its end - m.
    for (std::size_t step = now; step < *savedAt_; ++step) {
        // Saved after 3 steps, now at 1: undone_ has two entries, and steps 1 and 2 are found at
        // indexes 1 and 0.
        if (forward_[undone_.size() - 1 - (step - now)].changed) return true;
    }
    return false;
}

}  // namespace orlenta

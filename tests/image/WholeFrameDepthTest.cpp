// The depth invariant for the operations on the whole frame: a 16-bit frame
// 257 times an 8-bit one gives the 8-bit result, 257 times, within 257.
// (Palette colouring and defect detection give the very same result; their
// own tests check that.)

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "image/BrightnessStretch.h"
#include "image/DefectRemoval.h"
#include "image/DepthInvariant.h"
#include "image/EveryTarget.h"
#include "image/Rotation.h"

namespace orlenta {
namespace {

using testing_support::expectDepthInvariant;
using testing_support::forEveryTarget;
using testing_support::grayScene;

// Random samples lo..hi, both met.
Bitmap randomFrame(std::mt19937& rng, int width, int height, int lo, int hi) {
    // Both bounds are inclusive, so hi itself can be drawn.
    std::uniform_int_distribution<int> sample(lo, hi);
    Bitmap frame(width, height, PixelFormat::Gray8);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            frame.setGray(x, y, sample(rng));
    }
    // Fixing two corners makes both ends occur whatever was drawn, so a frame with lo below hi is
    // not uniform. It needs at least two pixels: in a 1x1 frame the second write would replace the
    // first.
    frame.setGray(0, 0, lo);
    frame.setGray(width - 1, height - 1, hi);
    return frame;
}

struct Frames {
    std::string what;
    Bitmap frame;
};

// The random frames share one generator and are drawn in list order, so inserting one changes
// those after it. The seed is set on each call, which gives the same frames every time.
std::vector<Frames> framesToTry() {
    std::mt19937 rng(29);
    return {
        {"scene", grayScene(203, 151, 1)},
        {"scene of odd width", grayScene(67, 40, 2)},
        {"random, full range", randomFrame(rng, 97, 31, 0, 255)},
        {"random, narrow range", randomFrame(rng, 45, 50, 100, 106)},
        {"random, two levels", randomFrame(rng, 33, 17, 7, 8)},
    };
}

// The steps 37 and 11 scatter the pixels, and the modulo keeps them inside: in a frame 203 wide, i
// = 6 gives x = 222 % 203 = 19. Rows and columns include both borders and a pair side by side; a
// height of 151 gives rows 0, 75, 76 and 150.
DefectList wholeListFor(const Bitmap& frame) {
    DefectList list;
    for (int i = 0; i < 40; ++i)
        list.pixels.push_back({(37 * i) % frame.width(), (11 * i) % frame.height()});
    list.rows = {0, frame.height() / 2, frame.height() / 2 + 1, frame.height() - 1};
    list.columns = {0, 1, frame.width() / 3, frame.width() - 1};
    return list;
}

TEST(DepthInvariant, WholeFrameOperations) {
    using Run = std::function<Repaired(const Bitmap&, int)>;
    // The scale argument goes unused, as none of these operations takes a limit in gray units.
    // Those that return only a bitmap are wrapped with a count of 0.
    const struct {
        std::string name;
        Run run;
    } operations[] = {
        {"stretch",
         [](const Bitmap& f, int) {
             return Repaired{stretchBrightness(f), 0};
         }},
        {"rotation",
         [](const Bitmap& f, int) {
             return Repaired{rotateClockwise(f), 0};
         }},
        {"defect removal, pixels only",
         [](const Bitmap& f, int) {
             DefectList list = wholeListFor(f);
             list.rows.clear();
             list.columns.clear();
             return removeDefects(f, list);
         }},
        {"defect removal, pixels, rows and columns",
         [](const Bitmap& f, int) { return removeDefects(f, wholeListFor(f)); }},
        {"defect removal, every column but the last",
         [](const Bitmap& f, int) {
             DefectList list;
             // Leaves the last column as the only one not listed, so replacements have no intact
             // column on their right but that one and none on their left.
             for (int x = 0; x + 1 < f.width(); ++x)
                 list.columns.push_back(x);
             return removeDefects(f, list);
         }},
    };
    forEveryTarget([&] {
        for (const Frames& frames : framesToTry()) {
            for (const auto& operation : operations) {
                SCOPED_TRACE(operation.name + " on " + frames.what);
                expectDepthInvariant(frames.frame, operation.run);
            }
        }
    });
}

}  // namespace
}  // namespace orlenta

// The step history holds the working image it was given, not a copy: a
// copy of an 8192 x 8192 frame beside the working image doubles the
// window's memory for as long as the step is the newest.

#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "app/StepHistory.h"
#include "image/Rotation.h"

namespace orlenta {
namespace {

Bitmap rampFrame() {
    Bitmap frame(64, 48, PixelFormat::Gray16);
    frame.setWhiteLevel(4095);
    for (int y = 0; y < frame.height(); ++y) {
        for (int x = 0; x < frame.width(); ++x)
            frame.setGray(x, y, (x * 61 + y * 17) % 4096);
    }
    return frame;
}

// Whether another bitmap still stands on the pixels of image: writing to it
// then gives it pixels of its own.
bool stillShared(Bitmap& image) {
    const std::uint8_t* before = std::as_const(image).bytes().data();
    static_cast<void>(image.bytes());
    return std::as_const(image).bytes().data() != before;
}

TEST(StepHistory, HoldsTheWorkingImageWithoutACopy) {
    struct Case {
        std::string what;
        commands::Operation operation;
        Bitmap (*after)(const Bitmap&);
    };
    const Case cases[] = {
        {"one pixel changed (the changed bytes kept)", commands::StretchParams{},
         [](const Bitmap& before) {
             Bitmap after = before;
             after.setGray(3, 4, 7);
             return after;
         }},
        {"every pixel changed (the picture before kept whole)", commands::StretchParams{},
         [](const Bitmap& before) {
             Bitmap after = before;
             for (int y = 0; y < after.height(); ++y) {
                 for (int x = 0; x < after.width(); ++x)
                     after.setGray(x, y, 4095 - before.gray(x, y));
             }
             return after;
         }},
        {"a rotation", commands::RotationParams{},
         [](const Bitmap& before) { return rotateClockwise(before); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bitmap before = rampFrame();
        StepHistory history;
        history.restart(before, true);
        Bitmap after = c.after(before);
        history.record({c.operation, {4095, {}}}, after);
        EXPECT_TRUE(stillShared(after));
        // And the way back still gives the picture before.
        const auto noReplay = [](std::size_t) {
            ADD_FAILURE() << "the way back was kept";
            return Bitmap();
        };
        EXPECT_EQ(history.takeBack(after, noReplay), before);
    }
}

}  // namespace
}  // namespace orlenta

// Calibration frames combined pixel by pixel by their lower median.

#include "image/FrameMedian.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace orlenta {
namespace {

// A 3 x 2 frame of the format from its six gray values.
Bitmap frameOf(PixelFormat format, int whiteLevel, const std::vector<int>& grays) {
    Bitmap frame(3, 2, format);
    // Only the gray formats take a white level; setWhiteLevel throws on a Bgr24 bitmap, so for the
    // other formats the whiteLevel argument has no effect here.
    if (frame.isGray()) frame.setWhiteLevel(whiteLevel);
    // The table runs backwards, so gray 10 belongs to index 245. A median that handed back raw
    // indices as grays would give 245 there and fail.
    if (format == PixelFormat::Indexed8) {
        std::vector<Colour> table;
        for (int i = 0; i < 256; ++i)
            table.push_back(Graufarbe(static_cast<std::uint8_t>(255 - i)));  // not the identity
        frame.setColourTable(table);
    }
    for (int i = 0; i < 6; ++i)
        frame.setGray(i % 3, i / 3, grays[static_cast<std::size_t>(i)]);
    return frame;
}

std::vector<int> graysOf(const Bitmap& frame) {
    std::vector<int> grays;
    for (int i = 0; i < 6; ++i)
        grays.push_back(frame.gray(i % 3, i / 3));
    return grays;
}

// For n frames the result is the sorted value at position (n - 1) / 2, counted from 0, taken for
// each pixel by itself. The values 1, 7, 3, 9 sort to 1, 3, 7, 9 and give 3; the average of the
// middle two would be 5, a gray that no frame holds.
TEST(FrameMedian, TakesTheLowerMedianOfEachPixel) {
    struct Case {
        const char* what;
        PixelFormat format;
        int whiteLevel;
        std::vector<std::vector<int>> frames;
        std::vector<int> median;
        // Kept apart from format because it can differ: 16-bit samples with white level 200,
        // colour pictures and palette pictures come back as Gray8, while white level 4095 needs
        // Gray16.
        PixelFormat resultFormat;
    };
    const Case cases[] = {
        {"a hit in one of three darks",
         PixelFormat::Gray8,
         255,
         {{10, 12, 11, 10, 13, 12}, {11, 250, 10, 12, 12, 11}, {10, 11, 12, 11, 12, 255}},
         {10, 12, 11, 11, 12, 12},
         PixelFormat::Gray8},
        {"two frames: the lower",
         PixelFormat::Gray8,
         255,
         {{5, 9, 0, 255, 7, 7}, {9, 5, 255, 0, 7, 8}},
         {5, 5, 0, 0, 7, 7},
         PixelFormat::Gray8},
        {"four frames: the second of the sorted",
         PixelFormat::Gray8,
         255,
         {{1, 4, 0, 0, 0, 0}, {7, 3, 0, 0, 0, 0}, {3, 2, 0, 0, 0, 0}, {9, 1, 0, 0, 0, 9}},
         {3, 2, 0, 0, 0, 0},
         PixelFormat::Gray8},
        {"12-bit samples at their depth",
         PixelFormat::Gray16,
         4095,
         {{4095, 300, 301, 0, 1000, 2},
          {4000, 4095, 302, 1, 1001, 4095},
          {100, 301, 4095, 2, 999, 3}},
         {4000, 301, 302, 1, 1000, 3},
         PixelFormat::Gray16},
        {"16-bit samples of a white level of 8 bits",
         PixelFormat::Gray16,
         200,
         {{200, 3, 0, 0, 0, 0}, {7, 200, 0, 0, 0, 0}, {9, 5, 0, 0, 0, 0}},
         {9, 5, 0, 0, 0, 0},
         PixelFormat::Gray8},
        {"24-bit gray pictures",
         PixelFormat::Bgr24,
         255,
         {{10, 20, 30, 40, 50, 60}, {11, 21, 31, 41, 51, 61}, {200, 0, 30, 40, 50, 0}},
         {11, 20, 30, 40, 50, 60},
         PixelFormat::Gray8},
        {"palette pictures through their table",
         PixelFormat::Indexed8,
         255,
         {{10, 20, 30, 40, 50, 60}, {11, 21, 31, 41, 51, 61}, {200, 0, 30, 40, 50, 0}},
         {11, 20, 30, 40, 50, 60},
         PixelFormat::Gray8},
    };
    for (const Case& c : cases) {
        std::vector<Bitmap> frames;
        for (const std::vector<int>& grays : c.frames)
            frames.push_back(frameOf(c.format, c.whiteLevel, grays));

        const Bitmap median = medianFrame(frames);

        EXPECT_EQ(median.format(), c.resultFormat) << c.what;
        EXPECT_EQ(median.whiteLevel(), c.whiteLevel) << c.what;
        EXPECT_EQ(graysOf(median), c.median) << c.what;
    }
}

// One frame has nothing to be combined with, so its pixel storage is shared instead of copied, and
// the change to Gray8 that several Bgr24 frames go through does not take place.
TEST(FrameMedian, OneFrameComesBackAsItIs) {
    const Bitmap frame = frameOf(PixelFormat::Bgr24, 255, {1, 2, 3, 4, 5, 6});
    const std::vector<Bitmap> frames = {frame};
    EXPECT_TRUE(medianFrame(frames).sharesPixelsWith(frame));
}

TEST(FrameMedian, RefusesFramesThatDoNotMatch) {
    const Bitmap frame = frameOf(PixelFormat::Gray16, 4095, {1, 2, 3, 4, 5, 6});
    EXPECT_THROW(medianFrame({}), std::invalid_argument);
    // 4096 against 4095 shows that white levels must be equal; needing the same number of bytes
    // per sample is not enough.
    for (const Bitmap& other :
         {Bitmap(3, 3, PixelFormat::Gray16), Bitmap(2, 2, PixelFormat::Gray16),
          frameOf(PixelFormat::Gray16, 4096, {1, 2, 3, 4, 5, 6}),
          frameOf(PixelFormat::Gray8, 255, {1, 2, 3, 4, 5, 6})}) {
        // The odd frame stands between two equal ones, so comparing just the first frame with the
        // last would let it through.
        const std::vector<Bitmap> frames = {frame, other, frame};
        EXPECT_THROW(medianFrame(frames), std::invalid_argument);
    }
}

}  // namespace
}  // namespace orlenta

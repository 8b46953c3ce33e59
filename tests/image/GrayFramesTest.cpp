/*
 * Checks gray bitmaps whose samples run from 0 to a white level of their own, and the conversion
 * of other pictures into them. The first tests write samples through grayFrame, read them back raw
 * with gray, and read them scaled to 8 bits through pixel, toBgr24 and reducedToEightBits, which
 * must agree. The last test builds palette and 24-bit pictures for asGrayFrame, which gives Gray8
 * when the pixels in use are all gray and otherwise a picture of the format it was given.
 */
#include "image/GrayFrames.h"

#include <gtest/gtest.h>
#include <algorithm>

#include <cstdint>
#include <stdexcept>

namespace orlenta {
namespace {

Bitmap grayFrame(PixelFormat format, int whiteLevel, std::initializer_list<int> samples) {
    Bitmap frame(static_cast<int>(samples.size()), 1, format);
    frame.setWhiteLevel(whiteLevel);
    int x = 0;
    for (const int v : samples)
        frame.setGray(x++, 0, v);
    return frame;
}

TEST(GrayFrame, KeepsThePixelRulesWithItsWhiteLevel) {
    struct Case {
        PixelFormat format;
        int white;
        int sample;
        std::uint8_t eightBit;  // round(sample * 255 / white), halves up
    };
    // With white 4095, sample 8 gives 0.498 and rounds to 0, while 9 gives 0.56 and rounds to 1.
    // Sample 1 of 510 is exactly one half and goes up. With 65535 the divisor is 257: 32896 is
    // exactly 128, 32767 is 127.498.
    const Case cases[] = {
        {PixelFormat::Gray8, 255, 77, 77},        {PixelFormat::Gray8, 100, 100, 255},
        {PixelFormat::Gray16, 4095, 4095, 255},   {PixelFormat::Gray16, 4095, 8, 0},
        {PixelFormat::Gray16, 4095, 9, 1},        {PixelFormat::Gray16, 510, 1, 1},
        {PixelFormat::Gray16, 65535, 32896, 128}, {PixelFormat::Gray16, 65535, 32767, 127},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.white << " " << c.sample);
        const Bitmap frame = grayFrame(c.format, c.white, {c.sample});
        EXPECT_TRUE(frame.isGray());
        EXPECT_EQ(frame.gray(0, 0), c.sample);
        EXPECT_EQ(frame.gray(1, 0), c.white) << "outside reads the white level";
        EXPECT_EQ(frame.gray(0, -1), c.white);
        EXPECT_EQ(frame.pixel(0, 0), Graufarbe(c.eightBit));
        // Outside the frame the two readers differ: gray gives the white level, pixel gives
        // kOutsideColour, which is black.
        EXPECT_EQ(frame.pixel(-1, 0), kOutsideColour);
        EXPECT_EQ(frame.toBgr24().pixel(0, 0), Graufarbe(c.eightBit));
        EXPECT_EQ(reducedToEightBits(frame).gray(0, 0), c.eightBit);
    }
}

TEST(GrayFrame, TakesGrayColoursAndRefusesOthers) {
    Bitmap frame = grayFrame(PixelFormat::Gray16, 1023, {0, 0});
    // setPixel scales the other way, from 8 bits up to the frame's own range: 255 becomes the
    // white level 1023.
    frame.setPixel(0, 0, Graufarbe(255));
    EXPECT_EQ(frame.gray(0, 0), 1023);
    frame.setPixel(1, 0, kOutsideColour);  // writes black, a gray
    EXPECT_EQ(frame.gray(1, 0), 0);
    EXPECT_THROW(frame.setPixel(0, 0, 0x0000FFu), std::logic_error);
    EXPECT_THROW(frame.setWhiteLevel(0), std::invalid_argument);
    // One byte per sample holds no more than 255, so 256 is refused. A bitmap of the default
    // format, Bgr24, takes no white level at all.
    Bitmap narrow(1, 1, PixelFormat::Gray8);
    EXPECT_THROW(narrow.setWhiteLevel(256), std::invalid_argument);
    EXPECT_THROW(Bitmap(1, 1).setWhiteLevel(100), std::invalid_argument);
}

// Equality takes in the white level, because sample 7 is a different brightness at 4095 and at
// 1023.
TEST(GrayFrame, CopiesOfAnotherWhiteLevelDiffer) {
    const Bitmap a = grayFrame(PixelFormat::Gray16, 4095, {7});
    EXPECT_NE(a, grayFrame(PixelFormat::Gray16, 1023, {7}));
    EXPECT_EQ(a, grayFrame(PixelFormat::Gray16, 4095, {7}));
    const Bitmap like = Bitmap::likeForOverwrite(a);
    EXPECT_EQ(like.format(), PixelFormat::Gray16);
    EXPECT_EQ(like.whiteLevel(), 4095);
}

Bitmap indexed(std::vector<Colour> table, std::initializer_list<std::uint8_t> indices) {
    Bitmap bitmap(static_cast<int>(indices.size()), 1, PixelFormat::Indexed8);
    bitmap.setColourTable(std::move(table));
    int x = 0;
    // Indices are written raw through row, not as grays, so a test can store one that lies past
    // the end of the table.
    for (const std::uint8_t i : indices)
        bitmap.row(0)[x++] = i;
    return bitmap;
}

std::vector<Colour> identityGrays() {
    std::vector<Colour> table;
    for (int i = 0; i < 256; ++i)
        table.push_back(Graufarbe(static_cast<std::uint8_t>(i)));
    return table;
}

TEST(GrayFrame, MadeFromPicturesThatHoldOnlyGrays) {
    const Bitmap identity = indexed(identityGrays(), {0, 9, 255});
    const Bitmap fromIdentity = asGrayFrame(identity);
    EXPECT_EQ(fromIdentity.format(), PixelFormat::Gray8);
    EXPECT_TRUE(fromIdentity.sharesPixelsWith(identity)) << "the indices are the samples";
    EXPECT_EQ(fromIdentity.gray(1, 0), 9);

    // Sixteen levels, an index past the table's end (black), an unused colour entry.
    std::vector<Colour> sixteen;
    for (int i = 0; i < 16; ++i)
        sixteen.push_back(Graufarbe(static_cast<std::uint8_t>(17 * i)));
    const Bitmap fromLevels = asGrayFrame(indexed(sixteen, {1, 15, 40}));
    EXPECT_EQ(fromLevels.format(), PixelFormat::Gray8);
    EXPECT_EQ(fromLevels.gray(0, 0), 17);
    EXPECT_EQ(fromLevels.gray(1, 0), 255);
    EXPECT_EQ(fromLevels.gray(2, 0), 0);
    std::vector<Colour> withUnusedColour = identityGrays();
    // The pixels decide, not the table: entry 200 is red, yet a picture that uses only index 3 is
    // still gray.
    withUnusedColour[200] = 0x0000FFu;
    EXPECT_EQ(asGrayFrame(indexed(withUnusedColour, {3})).format(), PixelFormat::Gray8);
    EXPECT_EQ(asGrayFrame(indexed(withUnusedColour, {200})).format(), PixelFormat::Indexed8);
    // The colour entry used in the last row only, or in no row.
    Bitmap rows(3, 4, PixelFormat::Indexed8);
    rows.setColourTable(withUnusedColour);
    std::fill(rows.bytes().begin(), rows.bytes().end(), 7);
    EXPECT_EQ(asGrayFrame(rows).format(), PixelFormat::Gray8);
    // This is the last pixel of the last row, so a search that stops before the end would miss it.
    rows.row(3)[2] = 200;
    EXPECT_EQ(asGrayFrame(rows).format(), PixelFormat::Indexed8);

    Bitmap bgr(3, 2);
    bgr.setPixel(2, 1, Graufarbe(200));
    const Bitmap fromBgr = asGrayFrame(bgr);
    EXPECT_EQ(fromBgr.format(), PixelFormat::Gray8);
    EXPECT_EQ(fromBgr.toBgr24(), bgr);
    // One channel off by one is enough to keep the picture in colour.
    bgr.setPixel(0, 1, rgbColour(1, 1, 2));
    EXPECT_EQ(asGrayFrame(bgr).format(), PixelFormat::Bgr24);
}

}  // namespace
}  // namespace orlenta

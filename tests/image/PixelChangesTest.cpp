// The changed bytes between two bitmaps: swapped in, they turn one into the
// other and back, at any place, also at the unaligned end.

#include <gtest/gtest.h>

#include "image/PixelChanges.h"

namespace orlenta {
namespace {

// Byte i holds (i * 7 + 1) mod 256, so byte 37 is 260 - 256 = 4. As 7 is odd, 256 bytes in a row
// are all different, and a byte swapped in from the wrong offset shows up.
Bitmap numbered(int width, int height) {
    Bitmap image(width, height);
    for (std::size_t i = 0; i < image.bytes().size(); ++i)
        image.bytes()[i] = static_cast<std::uint8_t>(i * 7 + 1);
    return image;
}

TEST(PixelChanges, SwapTurnsAfterIntoBeforeAndBack) {
    struct Case {
        const char* name;
        int width, height;
        std::vector<std::size_t> changed;  // byte offsets
    };
    const Case cases[] = {
        {"nothing", 5, 3, {}},
        {"first and last byte, 45 bytes", 5, 3, {0, 44}},
        {"a run across blocks", 700, 3, {4090, 4091, 4095, 4096, 4100}},
        {"every byte", 3, 3, {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13,
                              14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bitmap before = numbered(c.width, c.height);
        Bitmap after = before.clone();
        // XOR with a constant other than zero alters each listed byte, so an empty list is the one
        // case where the two bitmaps are equal.
        for (const std::size_t at : c.changed)
            after.bytes()[at] ^= 0x5a;
        std::optional<PixelChanges> changes = PixelChanges::between(before, after, 1 << 20);
        ASSERT_TRUE(changes.has_value());
        EXPECT_EQ(changes->empty(), c.changed.empty());
        // A deep copy to compare with: swapping into image must not write through to the pixels it
        // shares with after.
        const Bitmap kept = after.clone();
        Bitmap image = after;  // shares its pixels
        changes->swapInto(image);
        EXPECT_TRUE(image == before);
        EXPECT_TRUE(after == kept);
        // The first swap has left the bytes of after in changes, so the same object leads back.
        changes->swapInto(image);
        EXPECT_TRUE(image == after);
    }
}

TEST(PixelChanges, NoneForAnotherShapeOrTooManyBytes) {
    const Bitmap image = numbered(4, 4);
    EXPECT_FALSE(PixelChanges::between(image, numbered(4, 5), 1000));
    EXPECT_FALSE(PixelChanges::between(image, Bitmap(4, 4, PixelFormat::Indexed8), 1000));
    Bitmap changed = image.clone();
    // Of the 48 bytes, those at 0, 16 and 32 change. Three scattered bytes already pass a limit of
    // 20, so the limit covers more than the changed bytes alone.
    for (std::size_t i = 0; i < changed.bytes().size(); i += 16)
        changed.bytes()[i] ^= 1;
    EXPECT_FALSE(PixelChanges::between(image, changed, 20));
    EXPECT_TRUE(PixelChanges::between(image, changed, 1000));
}

}  // namespace
}  // namespace orlenta

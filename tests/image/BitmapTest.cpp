#include "image/Bitmap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <numeric>
#include <thread>
#include <utility>
#include <vector>

#include "image/Errors.h"
#include "image/MissingPixelCompletion.h"
#include "image/PixelBuffer.h"
#include "image/PixelMemory.h"

namespace orlenta {
namespace {

TEST(PixelRules, ReadsOutsideAsWhiteSentinel) {
    // Valid are x from 0 to 2 and y from 0 to 1, so most cases lie one step past an edge. The
    // result has its top byte set, unlike stored white, 0x00FFFFFF, so a caller can tell the two
    // apart.
    const Bitmap bmp(3, 2);
    struct Case {
        int x, y;
    };
    for (const Case& c : {Case{-1, 0}, Case{3, 0}, Case{0, 2}, Case{0, -1}, Case{-5, 99}}) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(bmp.pixel(c.x, c.y), 0xFFFFFFFFu);
        EXPECT_EQ(bmp.gray(c.x, c.y), 255);
    }
}

TEST(PixelRules, WritesResolveToStoredColour) {
    struct Case {
        const char* what;
        Colour written;
        Colour read;
    };
    // A value read outside the image and written back becomes black, not white. With 0x80 in the
    // top byte the low part is an index into the system colours: 5 gives white, and an index
    // without a colour gives black.
    const Case cases[] = {
        {"plain colour", 0x00123456u, 0x00123456u},
        {"outside read writes black", 0xFFFFFFFFu, 0x00000000u},
        {"system colour window", 0x80000005u, 0x00FFFFFFu},
        {"system colour button face", 0x8000000Fu, rgbColour(212, 208, 200)},
        {"system index without colour", 0x800000FEu, 0x00000000u},
        {"gray colour", Graufarbe(77), 0x004D4D4Du},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bitmap bmp(2, 2);
        bmp.setPixel(1, 1, c.written);
        EXPECT_EQ(bmp.pixel(1, 1), c.read);
        // gray() returns the red channel and not a weighted mean, so it is a true gray only where
        // the three channels are equal.
        EXPECT_EQ(bmp.gray(1, 1), redOf(c.read));
        EXPECT_EQ(bmp.pixel(0, 0), 0u) << "a neighbour changed";
    }
}

TEST(PixelRules, WritesOutsideChangeNothing) {
    Bitmap bmp(2, 1);
    const Bitmap before = bmp;
    for (const auto& [x, y] : {std::pair{2, 0}, std::pair{-1, 0}, std::pair{0, 1}}) {
        bmp.setPixel(x, y, 0x00FFFFFFu);
    }
    EXPECT_EQ(bmp, before);
}

TEST(PixelRules, GraufarbeRepeatsTheValueInEveryChannel) {
    EXPECT_EQ(Graufarbe(0), 0x000000u);
    EXPECT_EQ(Graufarbe(128), 0x808080u);
    EXPECT_EQ(Graufarbe(255), 0xFFFFFFu);
}

TEST(Bitmap, IndexedReadsThroughColourTableAndConvertsToBgr24) {
    Bitmap bmp(2, 1, PixelFormat::Indexed8);
    bmp.setColourTable({Graufarbe(10), rgbColour(1, 2, 3)});
    bmp.row(0)[0] = 1;
    // The table has two entries, so index 7 has no colour and reads as black.
    bmp.row(0)[1] = 7;  // past the table's end
    EXPECT_EQ(bmp.pixel(0, 0), rgbColour(1, 2, 3));
    EXPECT_EQ(bmp.pixel(1, 0), 0u);
    // Gray 12 is not in the table. Gray 10 is closer than (1, 2, 3), so index 0 is stored and the
    // colour later reads as gray 10.
    bmp.setPixel(1, 0, Graufarbe(12));
    EXPECT_EQ(bmp.row(0)[1], 0) << "nearest table entry";

    const Bitmap wide = bmp.toBgr24();
    EXPECT_EQ(wide.format(), PixelFormat::Bgr24);
    EXPECT_EQ(wide.pixel(0, 0), rgbColour(1, 2, 3));
    EXPECT_EQ(wide.pixel(1, 0), Graufarbe(10));
}

TEST(Bitmap, RefusesSizesBeyondTheLimit) {
    // This would be 10,000,000,000 pixels, more than a 32-bit product can hold, so the limit must
    // not rest on an overflowed size. A negative side is a different error, and a side of zero is
    // allowed and gives an empty image.
    EXPECT_THROW(Bitmap(100000, 100000), ImageTooLarge);
    EXPECT_THROW(Bitmap(-1, 1), std::invalid_argument);
    EXPECT_TRUE(Bitmap(0, 5).isEmpty());
}

// Small bitmaps live on the heap, large ones in blocks of their own; both share.
class SharedPixels : public testing::TestWithParam<int> {};

TEST_P(SharedPixels, CopiesShareUntilOneIsWritten) {
    const int side = GetParam();
    Bitmap original(side, side);
    original.setPixel(0, 0, Graufarbe(9));

    Bitmap copy = original;
    EXPECT_TRUE(copy.sharesPixelsWith(original));
    // Writes the corner opposite the gray pixel; that the copy still has gray 9 at (0, 0) shows
    // that the old pixels were carried over when the two parted.
    copy.setPixel(side - 1, side - 1, Graufarbe(200));
    EXPECT_FALSE(copy.sharesPixelsWith(original));
    EXPECT_EQ(original.pixel(side - 1, side - 1), 0u) << "the write reached the original";
    EXPECT_EQ(copy.pixel(0, 0), Graufarbe(9));

    // The other way round: the original written while a copy holds its pixels.
    const Bitmap kept = original;
    // A writable row() gives out a bare pointer, so the pixels must be separated in the call
    // itself; the later write through it goes unnoticed.
    original.row(0)[0] = 77;
    EXPECT_EQ(kept.pixel(0, 0), Graufarbe(9));

    const Bitmap clone = kept.clone();
    EXPECT_FALSE(clone.sharesPixelsWith(kept));
    EXPECT_EQ(clone, kept);
}

TEST_P(SharedPixels, AnOperationInPlaceLeavesTheSharedOriginal) {
    // As the window hands the working image, shared with the picture on
    // screen, to an operation that repairs its input in place.
    const int side = GetParam();
    Bitmap shown(side, side);  // all black: every pixel is missing
    // One gray column gives the completion known pixels from which to fill the black ones.
    for (int y = 0; y < side; ++y)
        shown.setPixel(1, y, Graufarbe(100));
    // Has to be a clone: a plain copy would share its pixels with shown, and a stray write into
    // them would change both and still compare equal.
    const Bitmap before = shown.clone();

    const Repaired result =
        completeMissingPixels(shown, {.method = CompletionMethod::Extended, .preview = true});
    // Proves that pixels were filled; without any repair the comparison below would hold for no
    // reason.
    EXPECT_GT(result.count, 0);
    EXPECT_EQ(shown, before);
    EXPECT_FALSE(result.image.sharesPixelsWith(shown));
}

INSTANTIATE_TEST_SUITE_P(SmallAndLarge, SharedPixels, testing::Values(5, 1024));

TEST(PixelMemory, LargeBlocksAreZeroedOnRequestAndReusedWhenFreed) {
    for (const std::size_t size :
         {PixelMemory::kLargeSize - 1, PixelMemory::kLargeSize, PixelMemory::kLargeSize * 3 + 5}) {
        SCOPED_TRACE(size);
        const std::uint8_t* first = nullptr;
        {
            // Pages on touch: a block freed while its pages are still being
            // made goes back to the kernel instead (see the next test).
            const PixelMemory used(size, PixelMemory::Start::ForOverwrite,
                                   PixelMemory::Pages::OnTouch);
            std::memset(used.data(), 0xFF, size);
            first = used.data();
        }
        const PixelMemory again(size, PixelMemory::Start::Zeroed);
        if (size >= PixelMemory::kLargeSize) {
            EXPECT_EQ(again.data(), first) << "not reused";
        }
        EXPECT_EQ(std::count(again.data(), again.data() + size, 0),
                  static_cast<std::ptrdiff_t>(size));
    }
    PixelMemory::releaseKeptBlocks();
}

// Blocks freed at once, while their pages are still being made, on several
// threads at a time: nothing waits, and every block reads and writes whole.
TEST(PixelMemory, BlocksFreedWhileTheirPagesAreMadeStayWhole) {
    const std::size_t size = PixelMemory::kLargeSize * 8 + 3;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([size, t] {
            for (int i = 0; i < 20; ++i) {
                const PixelMemory fresh(size, PixelMemory::Start::ForOverwrite);
                if (i % 3 == 0) continue;  // freed before anything touched it
                std::memset(fresh.data(), t + i, size);
                const PixelMemory zeroed(size, PixelMemory::Start::Zeroed);
                ASSERT_EQ(std::count(zeroed.data(), zeroed.data() + size, 0),
                          static_cast<std::ptrdiff_t>(size));
                ASSERT_EQ(fresh.data()[size - 1], static_cast<std::uint8_t>(t + i));
            }
            PixelMemory::releaseKeptBlocks();
        });
    }
    for (std::thread& thread : threads)
        thread.join();
}

// Fresh blocks handed to other threads, which free them at once, while
// their pages may still be made, or after writing them whole, and then take
// blocks of their own from what they kept.
TEST(PixelMemory, BlocksFreedOnOtherThreadsThanTheirOwn) {
    const std::size_t size = PixelMemory::kLargeSize * 4 + 1;
    std::mutex mutex;
    std::condition_variable handedOver;
    std::deque<PixelMemory> handed;
    bool allHanded = false;
    std::vector<std::thread> takers;
    for (int t = 0; t < 3; ++t) {
        takers.emplace_back([&, t] {
            for (int i = 0;; ++i) {
                PixelMemory block;
                {
                    std::unique_lock lock(mutex);
                    handedOver.wait(lock, [&] { return allHanded || !handed.empty(); });
                    if (handed.empty()) break;
                    block = std::move(handed.front());
                    handed.pop_front();
                }
                if (i % 2 == 0) {
                    std::memset(block.data(), t + 1, size);
                    ASSERT_EQ(block.data()[size - 1], static_cast<std::uint8_t>(t + 1));
                }
                block = PixelMemory();
                const PixelMemory own(size, PixelMemory::Start::Zeroed);
                ASSERT_EQ(std::count(own.data(), own.data() + size, 0),
                          static_cast<std::ptrdiff_t>(size));
            }
            PixelMemory::releaseKeptBlocks();
        });
    }
    for (int i = 0; i < 30; ++i) {
        PixelMemory fresh(size, PixelMemory::Start::ForOverwrite);
        {
            const std::lock_guard lock(mutex);
            handed.push_back(std::move(fresh));
        }
        handedOver.notify_one();
    }
    {
        const std::lock_guard lock(mutex);
        allHanded = true;
    }
    handedOver.notify_all();
    for (std::thread& taker : takers)
        taker.join();
    PixelMemory::releaseKeptBlocks();
}

// As the live preview's job holds a copy of the working image: the copy is
// read on another thread and let go there, and the next write here goes to
// the same bytes, unshared by then.
TEST(PixelsAcrossThreads, WrittenInPlaceAfterAnotherThreadLetItsCopyGo) {
    for (const std::size_t size : {std::size_t{25}, PixelMemory::kLargeSize * 2}) {
        SCOPED_TRACE(size);
        for (int round = 0; round < 20; ++round) {
            PixelBuffer pixels(size, PixelBuffer::Start::Zeroed);
            std::uint8_t* const bytes = pixels.data();
            bytes[size - 1] = 9;
            int seen = 0;
            std::thread reader([copy = pixels, &seen]() mutable {
                const PixelBuffer& read = copy;
                seen = std::accumulate(read.data(), read.data() + read.size(), 0);
                copy = PixelBuffer();
            });
            while (pixels.isShared()) {
            }
            std::fill(pixels.data(), pixels.data() + size, 77);  // as an operation in place
            EXPECT_EQ(pixels.data(), bytes) << "copied although no longer shared";
            reader.join();
            EXPECT_EQ(seen, 9);
        }
    }
}

}  // namespace
}  // namespace orlenta

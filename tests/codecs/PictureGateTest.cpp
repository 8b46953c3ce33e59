// Every reader tells the gate of its thread the size of its picture, once:
// a batch's memory budget depends on it.

#include "codecs/PictureGate.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "codecs/CodecTestSupport.h"
#include "codecs/Readers.h"
#include "codecs/Writers.h"

namespace orlenta {
namespace {

using namespace test;

// Records the sizes that the readers announce to the gate of the current thread. The test writes
// one file per format, installs a RecordingGate for the length of a scope, reads the file and
// expects exactly one announcement. A second read after the scope must leave the record unchanged.
class RecordingGate final : public PictureGate {
  public:
    void pictureSized(std::int64_t width, std::int64_t height) noexcept override {
        seen.emplace_back(width, height);
    }
    std::vector<std::pair<std::int64_t, std::int64_t>> seen;
};

TEST(PictureGate, EveryReaderAnnouncesItsPictureOnce) {
    const TempDir folder;
    // Width and height differ, so a reader that swapped them would be noticed.
    const Bitmap pattern = patternBitmap(40, 30);
    const Bytes samples(40 * 30, 99);
    struct Case {
        const char* name;
        Bytes bytes;
    };
    // The run-length file holds only the end-of-bitmap code, so its size can come from the header
    // alone.
    const Case cases[] = {
        {"plain.bmp", encodeBmp24(pattern)},
        {"rle.bmp", bmpFile({.width = 40,
                             .height = 30,
                             .bitCount = 8,
                             .compression = 1,
                             .palette = {kRed},
                             .pixels = {0, 1}})},
        {"icon.ico",
         icoFile(
             {{iconDib(
                   {.width = 40, .height = 30, .bitCount = 24, .pixels = Bytes(40 * 30 * 3, 0x80)}),
               40, 30, 24}})},
        {"bild.png", encodePng(pattern)},
        {"bild.jpg", jpegBytes(40, 30, 1, samples)},
        {"bild.gif", encodeGif216(pattern)},
        {"bild.tif", tiffBytes({.width = 40, .height = 30, .samples = samples}, folder)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path file = folder.write(c.name, c.bytes);
        RecordingGate gate;
        {
            const PictureGateOnThisThread onThisThread(gate);
            readPicture(file);
        }
        // Comparing the whole list catches a missing or repeated announcement as well as a wrong
        // size.
        EXPECT_EQ(gate.seen, (std::vector<std::pair<std::int64_t, std::int64_t>>{{40, 30}}));
        readPicture(file);
        EXPECT_EQ(gate.seen.size(), 1u) << "the gate is gone with its scope";
    }
}

}  // namespace
}  // namespace orlenta

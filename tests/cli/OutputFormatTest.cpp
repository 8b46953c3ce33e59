// The output is written by its extension with the writers of saving; after
// any operation the displayed picture is a 24-bit bitmap, so every extension
// without a writer of its own gets the same 24-bit bitmap file.

#include <gtest/gtest.h>

#include "cli/CliTestSupport.h"
#include "codecs/Readers.h"

namespace orlenta::cli::test {
namespace {

namespace fs = std::filesystem;

TEST(OutputFormat, ExtensionChoosesTheWriter) {
    const TempDir dir;
    writeInputs(dir.path());
    const auto run = [&](const std::string& output) {
        const CliResult result =
            runCli({"farbpalette", "--seed", "3", "gray8.bmp", output}, dir.path());
        EXPECT_EQ(result.exitCode, 0) << output << ": " << result.err;
    };
    run("out.bmp");
    const Bytes bitmapFile = readFile(dir / "out.bmp");
    const Bitmap coloured = readPicture(dir / "out.bmp").bitmap;
    ASSERT_EQ(coloured.format(), PixelFormat::Bgr24);

    for (const std::string other : {"out.BMP", "out.xyz", "ohne-endung"}) {
        run(other);
        EXPECT_EQ(readFile(dir / other), bitmapFile) << other;
    }

    run("out.PNG");
    EXPECT_EQ(readPicture(dir / "out.PNG").bitmap, coloured) << "PNG keeps the colours";

    run("out.jpeg");
    const Picture jpeg = readPicture(dir / "out.jpeg");
    const Bytes jpegFile = readFile(dir / "out.jpeg");
    EXPECT_EQ(Bytes(jpegFile.begin(), jpegFile.begin() + 2), Bytes({0xFF, 0xD8}));
    EXPECT_EQ(jpeg.bitsPerPixel, 8) << "JPEG is written gray";

    run("out.gif");
    const Bytes gif = readFile(dir / "out.gif");
    EXPECT_EQ(Bytes(gif.begin(), gif.begin() + 3), Bytes({'G', 'I', 'F'}));

    run("out.tif");
    EXPECT_EQ(readPicture(dir / "out.tif").bitmap, coloured) << "TIFF keeps the colours";
    for (const std::string gray : {"out.pgm", "out.fits"}) {
        run(gray);
        EXPECT_TRUE(readPicture(dir / gray).bitmap.isGray()) << gray;
    }
}

}  // namespace
}  // namespace orlenta::cli::test

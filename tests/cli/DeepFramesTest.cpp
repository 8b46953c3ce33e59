// The tool on frames deeper than 8 bits, through its own parts: the gray
// levels of the command line, --tiefe 8 and the calibration frames of
// defekte-finden. (The file tests feed 8-bit files.)

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/CliTestSupport.h"
#include "cli/CommandLine.h"
#include "cli/FindDefects.h"
#include "cli/Inputs.h"
#include "codecs/Writers.h"
#include "commands/RunOperation.h"

namespace orlenta::cli::test {
namespace {

// A gray frame whose samples run over 0 .. whiteLevel, a few far off.
Bitmap deepFrame(int width, int height, int whiteLevel, std::uint32_t seed = 1) {
    // A white level of 255 still fits 8 bits; 1023, 4095 and 65535 need 16-bit samples, so the
    // last three share a format and differ just in the white level set below.
    Bitmap frame(width, height, whiteLevel > 255 ? PixelFormat::Gray16 : PixelFormat::Gray8);
    frame.setWhiteLevel(whiteLevel);
    std::uint32_t state = seed;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // A linear congruential generator on unsigned numbers, whose overflow wraps by
            // definition. The same seed gives the same frame on every platform. The upper 16 bits
            // are used because the low bits of such a generator repeat after few steps.
            state = state * 1664525u + 1013904223u;
            const int noise = static_cast<int>(state >> 16) % (whiteLevel / 16 + 1);
            // At white level 4095 the noise is 0 to 255. Pixels where the sum is divisible by 5
            // land in 3840 to 4095 and the others in 1365 to 1620, so the two groups never overlap
            // and no sample passes the white level.
            frame.setGray(x, y,
                          (x * 7 + y * 13) % 5 == 0 ? whiteLevel - noise : whiteLevel / 3 + noise);
        }
    }
    return frame;
}

// Works for command lines that run a single operation. For a recipe or defekte-finden the wrong
// alternative is held and std::get throws, which fails the test.
commands::Step stepOf(const std::vector<std::string>& arguments) {
    return std::get<commands::Step>(std::get<Request>(parseCommandLine(arguments)).work);
}

// orlenta-cli pixelfehler --mittelwert 0 in.tif out.tif on a 12-bit and a
// 16-bit frame: the deviation left out is 64 scaled to the frame; one given
// is taken as it is.
TEST(CommandLineGrayLevels, DefaultsScaleToTheFrameGivenValuesDoNot) {
    struct Case {
        std::vector<std::string> arguments;
        int whiteLevel;
        int abweichung;
    };
    // The default of 64 counts in 8-bit levels: 64 * 4095 / 255 = 1027.8 rounds to 1028, 64 *
    // 65535 / 255 is exactly 16448, and at 255 it stays 64. The given 300 is the same in both deep
    // frames.
    const Case cases[] = {
        {{"pixelfehler", "--mittelwert", "0", "in.tif", "out.tif"}, 4095, 1028},
        {{"pixelfehler", "--mittelwert", "0", "in.tif", "out.tif"}, 65535, 16448},
        {{"pixelfehler", "--mittelwert", "0", "in.tif", "out.tif"}, 255, 64},
        {{"pixelfehler", "--abweichung", "300", "--mittelwert", "0", "in.tif", "out.tif"},
         4095,
         300},
        {{"pixelfehler", "--abweichung", "300", "--mittelwert", "0", "in.tif", "out.tif"},
         65535,
         300},
    };
    for (const Case& c : cases) {
        const Bitmap frame = deepFrame(9, 7, c.whiteLevel);
        const commands::Outcome outcome =
            commands::runOperation(Picture::fromBitmap(frame), stepOf(c.arguments));
        // Fields not named here keep their defaults, which have to agree with what --mittelwert 0
        // was parsed to for the comparison below to hold.
        const PixelErrorParams used{.abweichung = c.abweichung};

        // An assertion that stops the test, because the next line reads the first element.
        ASSERT_EQ(outcome.ran.size(), 1u);
        EXPECT_EQ(outcome.ran[0], (commands::Step{used, {c.whiteLevel, {}}})) << c.whiteLevel;
        // The same operation runs once more with the expected deviation written out. Equal images
        // and status texts show that the scaled value was really used and not just recorded.
        const commands::Outcome direct = commands::runOperation(Picture::fromBitmap(frame), used);
        EXPECT_EQ(outcome.image, direct.image) << c.whiteLevel;
        EXPECT_EQ(outcome.status, direct.status) << c.whiteLevel;
    }
}

// The line for an input says when its deep frame went into an 8-bit format.
TEST(SavedDepth, TheLineSaysAReductionToEightBits) {
    // The cases pair one deep and one 8-bit frame with different output formats. The note is
    // expected just when the saving itself loses depth: not for formats that hold deep samples,
    // not for 8-bit input, and not when --tiefe 8 has asked for the reduction beforehand.
    const TempDir dir;
    writeFile(dir / "tief.pgm", pgmFileBytes(deepFrame(9, 7, 4095)).joined());
    writeFile(dir / "acht.pgm", pgmFileBytes(deepFrame(9, 7, 255)).joined());
    struct Case {
        std::vector<std::string> arguments;
        std::string line;  // after the count, or the whole line
    };
    // The unknown extension .xyz is expected to behave like the 8-bit formats, with the note in
    // its line.
    const Case cases[] = {
        {{"pixelfehler", "--mittelwert", "0", "tief.pgm", "out.bmp"},
         " Pixels korrigiert (auf 8 Bit reduziert)\n"},
        {{"pixelfehler", "--mittelwert", "0", "tief.pgm", "out.jpg"},
         " Pixels korrigiert (auf 8 Bit reduziert)\n"},
        {{"pixelfehler", "--mittelwert", "0", "tief.pgm", "out.gif"},
         " Pixels korrigiert (auf 8 Bit reduziert)\n"},
        {{"pixelfehler", "--mittelwert", "0", "tief.pgm", "out.xyz"},
         " Pixels korrigiert (auf 8 Bit reduziert)\n"},
        {{"pixelfehler", "--mittelwert", "0", "tief.pgm", "out.png"}, " Pixels korrigiert\n"},
        {{"pixelfehler", "--mittelwert", "0", "tief.pgm", "out.tif"}, " Pixels korrigiert\n"},
        {{"pixelfehler", "--mittelwert", "0", "tief.pgm", "out.pgm"}, " Pixels korrigiert\n"},
        {{"pixelfehler", "--mittelwert", "0", "tief.pgm", "out.fits"}, " Pixels korrigiert\n"},
        {{"pixelfehler", "--mittelwert", "0", "acht.pgm", "out.bmp"}, " Pixels korrigiert\n"},
        {{"pixelfehler", "--mittelwert", "0", "--tiefe", "8", "tief.pgm", "out.bmp"},
         " Pixels korrigiert\n"},
        // No status text of its own: the reduction alone.
        {{"rotieren", "tief.pgm", "out.bmp"}, "auf 8 Bit reduziert\n"},
        {{"rotieren", "tief.pgm", "out.png"}, ""},
    };
    for (const Case& c : cases) {
        // The output name identifies the case in a failure message, as the checks themselves are
        // the same for each.
        SCOPED_TRACE(c.arguments.back());
        const CliResult result = runCli(c.arguments, dir.path());
        ASSERT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.err, "");
        if (c.arguments.front() == "pixelfehler") {
            // The count, then the rest.
            const auto digits = result.out.find_first_not_of("0123456789");
            // The count depends on the generated noise, so it is cut off before the comparison: in
            // "17 Pixels korrigiert" the first character that is no digit is at 2. A position of 0
            // would mean that no count was printed.
            EXPECT_GT(digits, 0u) << result.out;
            EXPECT_EQ(result.out.substr(digits), c.line);
        } else {
            EXPECT_EQ(result.out, c.line);
        }
    }
}

TEST(DepthOption, StandsBeforeOrAfterTheCommand) {
    // The option is taken out wherever it stands, even between the input and the output, and must
    // not be counted as one of the file names.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--tiefe", "8", "rotieren", "a.png", "b.png"},
          {"rotieren", "a.png", "--tiefe", "8", "b.png"}}) {
        EXPECT_TRUE(std::get<Request>(parseCommandLine(arguments)).depth.eightBits);
    }
    EXPECT_FALSE(
        std::get<Request>(parseCommandLine(std::vector<std::string>{"rotieren", "a.png", "b.png"}))
            .depth.eightBits);
    EXPECT_TRUE(std::get<Request>(parseCommandLine(std::vector<std::string>{
                                      "--tiefe", "8", "rezept", "r", "a.png", "b.png"}))
                    .depth.eightBits);
    // defekte-finden parses to a request type of its own, so its depth has to be checked
    // separately.
    EXPECT_TRUE(std::get<FindDefectsRequest>(
                    parseCommandLine(std::vector<std::string>{"defekte-finden", "--dunkel", "d.png",
                                                              "--tiefe", "8", "l.txt"}))
                    .depth.eightBits);
}

// A deep frame becomes its 8-bit reduction; 8-bit and colour pictures stay.
TEST(DepthOption, ReducesDeepGrayFramesToEightBits) {
    Bitmap deep(3, 1, PixelFormat::Gray16);
    deep.setWhiteLevel(4095);
    // Both ends of the range and a value near its middle: black and white must map exactly onto 0
    // and 255, and the middle one shows the scaling by the white level. Dropping the low 8 bits
    // would turn 2056 into 8.
    const int samples[] = {0, 2056, 4095};
    for (int x = 0; x < 3; ++x)
        deep.setGray(x, 0, samples[x]);
    const Picture reduced = atDepth(Picture::fromBitmap(deep), Depth{.eightBits = true});
    EXPECT_EQ(reduced.bitmap.format(), PixelFormat::Gray8);
    EXPECT_EQ(reduced.bitmap.whiteLevel(), 255);
    // The picture carries its depth beside the bitmap, and the two must change together.
    EXPECT_EQ(reduced.bitsPerPixel, 8);
    EXPECT_EQ(reduced.bitmap.gray(0, 0), 0);
    EXPECT_EQ(reduced.bitmap.gray(1, 0), 128);  // 2056 * 255 / 4095 = 128.03
    EXPECT_EQ(reduced.bitmap.gray(2, 0), 255);

    // Without the option the deep frame comes back with all its samples and its white level.
    EXPECT_EQ(atDepth(Picture::fromBitmap(deep), Depth{}).bitmap, deep);
    Bitmap colour(2, 2);
    colour.setPixel(1, 1, rgbColour(200, 10, 30));
    for (const Bitmap& kept : {colour, Bitmap(2, 2, PixelFormat::Gray8)}) {
        const Picture same = atDepth(Picture::fromBitmap(kept), Depth{.eightBits = true});
        // Sharing the pixels is a stricter demand than being equal, as it also rules out a
        // needless copy.
        EXPECT_TRUE(same.bitmap.sharesPixelsWith(kept));
    }
}

// Files of 8 bits come out as without it.
TEST(DepthOption, LeavesEightBitFilesAsTheyAre) {
    const TempDir dir;
    writeInputs(dir.path());
    // The part both commands have in common, so that they differ just in the option and in the
    // name of the output.
    const std::vector<std::string> repair = {"pixelfehler", "--mittelwert", "1", "defects.bmp"};
    std::vector<std::string> plain = repair;
    plain.emplace_back("plain.bmp");
    std::vector<std::string> reduced = {"--tiefe", "8"};
    reduced.insert(reduced.end(), repair.begin(), repair.end());
    reduced.emplace_back("reduced.bmp");

    const CliResult without = runCli(plain, dir.path());
    const CliResult with = runCli(reduced, dir.path());

    EXPECT_EQ(with.exitCode, 0) << with.err;
    EXPECT_EQ(with.out, without.out);
    EXPECT_EQ(readFile(dir / "reduced.bmp"), readFile(dir / "plain.bmp"));
}

// Builds the frames in memory, with no file behind them. The names count from 1, so the stem
// "dunkel" gives dunkel1.pgm and dunkel2.pgm, which the expected error messages quote.
std::vector<CalibrationFrame> framesOf(const std::vector<Bitmap>& bitmaps,
                                       const std::string& stem) {
    std::vector<CalibrationFrame> frames;
    for (std::size_t i = 0; i < bitmaps.size(); ++i)
        frames.push_back({stem + std::to_string(i + 1) + ".pgm", bitmaps[i]});
    return frames;
}

// Turns the outcome of searchOf into text: empty when the frames are accepted, otherwise the
// message. Usage errors are caught first and get a prefix, so a test can tell the two kinds apart.
// Any other exception passes through and fails the test.
std::string errorOf(const std::vector<CalibrationFrame>& darks,
                    const std::vector<CalibrationFrame>& brights, std::optional<int> schwelle) {
    try {
        searchOf(darks, brights, schwelle);
    } catch (const UsageError& error) {
        return std::string("usage: ") + error.what();
    } catch (const UserError& error) {
        return error.what();
    }
    return "";
}

// 16-bit darks of a 12-bit sensor: combined at their depth, the threshold
// taken in their scale.
TEST(CalibrationFrames, DeepFramesAreCombinedAtTheirDepth) {
    // One dark frame has a full white sample where the other two lie between 1365 and 1620, as
    // from a single particle hit. The different seeds keep the three frames from being equal,
    // which would make the combination trivial.
    Bitmap hit = deepFrame(8, 6, 4095, 1);
    hit.setGray(3, 2, 4095);
    const std::vector<Bitmap> darks = {hit, deepFrame(8, 6, 4095, 2), deepFrame(8, 6, 4095, 3)};

    const DefectSearch search = searchOf(framesOf(darks, "dunkel"), {}, 4095);

    EXPECT_EQ(search.dark.format(), PixelFormat::Gray16);
    EXPECT_EQ(search.dark.whiteLevel(), 4095);
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 8; ++x) {
            // The expected value is the median, the middle one of three sorted samples. At column
            // 3, row 2 it ignores the 4095, whereas a mean would be pulled up by it.
            std::vector<int> values = {darks[0].gray(x, y), darks[1].gray(x, y),
                                       darks[2].gray(x, y)};
            std::sort(values.begin(), values.end());
            EXPECT_EQ(search.dark.gray(x, y), values[1]) << x << " " << y;
        }
    }
    EXPECT_FALSE(search.bright);
    // 4095 is far above what an 8-bit scale allows and is the highest threshold accepted here; it
    // must arrive unchanged.
    EXPECT_EQ(search.schwelle, 4095);
}

TEST(CalibrationFrames, DifferentSizesWhiteLevelsAndThresholdsAreRefused) {
    const auto darks = framesOf({deepFrame(8, 6, 4095), deepFrame(8, 6, 4095)}, "dunkel");
    const auto brights = framesOf({deepFrame(8, 6, 4095)}, "hell");
    // The starting set is accepted as it stands, so each refusal below comes from the one thing
    // that was changed in it.
    EXPECT_EQ(errorOf(darks, brights, 4095), "");
    EXPECT_EQ(errorOf(framesOf({deepFrame(8, 6, 4095), deepFrame(8, 5, 4095)}, "dunkel"), {}, {}),
              "Die Dunkelbilder haben unterschiedliche Abmessungen: 8 x 6 (dunkel1.pgm), 8 x 5 "
              "(dunkel2.pgm)");
    // 8 x 6 and 6 x 8 have the same 48 pixels, so a check of the pixel count alone would miss the
    // difference.
    EXPECT_EQ(errorOf(darks, framesOf({deepFrame(8, 6, 4095), deepFrame(6, 8, 4095)}, "hell"), {}),
              "Die Hellbilder haben unterschiedliche Abmessungen: 8 x 6 (hell1.pgm), 6 x 8 "
              "(hell2.pgm)");
    EXPECT_EQ(errorOf(darks, framesOf({deepFrame(6, 8, 4095)}, "hell"), {}),
              "Dunkelbild und Hellbild haben unterschiedliche Abmessungen");
    // Both frames are stored as 16-bit samples, so comparing the formats would not be enough; the
    // white levels themselves have to match. The names of the first frame and of the one that
    // differs are part of the message.
    EXPECT_EQ(errorOf(darks, framesOf({deepFrame(8, 6, 65535)}, "hell"), {}),
              "Die Dunkel- und Hellbilder haben unterschiedliche Weißwerte: 4095 (dunkel1.pgm), "
              "65535 (hell1.pgm); --tiefe 8 reduziert alle auf 8 Bit");
    EXPECT_EQ(errorOf(framesOf({deepFrame(8, 6, 4095), deepFrame(8, 6, 1023)}, "dunkel"), {}, {}),
              "Die Dunkel- und Hellbilder haben unterschiedliche Weißwerte: 4095 (dunkel1.pgm), "
              "1023 (dunkel2.pgm); --tiefe 8 reduziert alle auf 8 Bit");
    // 0 and 4096 lie directly outside the permitted range and -5 is negative. They are refused as
    // usage errors, since the option is wrong and not the frames, and the upper end in the message
    // follows the frames' white level.
    for (const int schwelle : {0, 4096, -5}) {
        EXPECT_EQ(errorOf(darks, brights, schwelle),
                  "usage: „" + std::to_string(schwelle) +
                      "“ liegt nicht im Bereich von 1 bis 4095, dem Weißwert der Bilder (Option "
                      "--schwelle)");
    }
}

}  // namespace
}  // namespace orlenta::cli::test

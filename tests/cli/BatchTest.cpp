// Batches (--ausgabe) on several jobs: the same files and the same report
// whatever the number of jobs, progress only on a terminal.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli/CliTestSupport.h"
#include "cli/RunCommandLine.h"
#include "codecs/Writers.h"

namespace orlenta::cli::test {
namespace {

namespace fs = std::filesystem;

// Six good pictures, a missing file and one that fails in a recipe step go through the tool twice,
// with one job and with four. Exit code, both output streams and the written files are compared
// between the runs, so a report printed in order of completion rather than order of input would
// show up here.
TEST(Batch, OneJobAndFourJobsGiveTheSameFilesAndReport) {
    const TempDir dir;
    writeInputs(dir.path());
    std::vector<std::string> inputs;
    for (int i = 0; i < 6; ++i) {
        const std::string name = "bild" + std::to_string(i) + ".bmp";
        // i = 0 and 3 take the 8-bit indexed picture, the other four the 24-bit one, so one batch
        // mixes pixel formats and sizes.
        fs::copy_file(dir / (i % 3 == 0 ? "gray8.bmp" : "defects.bmp"), dir / name);
        inputs.push_back(name);
    }
    // The missing file stands third, between good ones, because a failure early in the list must
    // not stop the inputs after it. With uniform.bmp at the end that makes 8 inputs, of which 6
    // succeed.
    inputs.insert(inputs.begin() + 2, "fehlt.bmp");
    inputs.push_back("uniform.bmp");  // fails in its stretch
    writeText(dir / "r.txt",
              "orlenta-rezept 1\n"
              "farbpalette --grenzwert 60\n"
              "pixelfehler --mittelwert 2 --abweichung 30\n"
              "helligkeit-strecken\n");

    std::vector<CliResult> results;
    for (const std::string jobs : {"1", "4"}) {
        const fs::path out = dir / ("aus" + jobs);
        fs::create_directory(out);
        // The child process runs inside the temporary folder, so everything can be given by bare
        // name. The messages then hold no random folder name and can be compared with fixed text
        // below.
        std::vector<std::string> arguments = {"rezept", "r.txt",     "--jobs",
                                              jobs,     "--ausgabe", out.filename().string()};
        arguments.insert(arguments.end(), inputs.begin(), inputs.end());
        results.push_back(runCli(arguments, dir.path()));
    }

    EXPECT_EQ(results[0].exitCode, 1);
    EXPECT_EQ(results[1].exitCode, 1);
    EXPECT_EQ(results[0].out, results[1].out);
    EXPECT_EQ(results[0].err, results[1].err);
    EXPECT_NE(results[0].out.find("6 Bilder fertig, 2 fehlgeschlagen\n"), std::string::npos)
        << results[0].out;
    // Errors are expected in the order of the inputs, and the step number counts from 1 over the
    // recipe's lines after its heading, which makes the stretch step 3.
    EXPECT_EQ(results[0].err,
              "fehlt.bmp: fehlt.bmp kann nicht geladen werden !\n"
              "uniform.bmp: Schritt 3 (helligkeit-strecken): Gleitkommadivision durch Null\n");
    for (const std::string& input : inputs) {
        EXPECT_EQ(fs::exists(dir / "aus1" / input), fs::exists(dir / "aus4" / input)) << input;
        // readFile gives empty bytes for a file that is not there, so contents are compared just
        // where a file exists; the line above has already matched the failed inputs.
        if (fs::exists(dir / "aus1" / input)) {
            EXPECT_EQ(readFile(dir / "aus1" / input), readFile(dir / "aus4" / input)) << input;
        }
    }
    // Counting the folder's entries also catches what the loop over the inputs cannot see, such as
    // a leftover temporary file or a partial output under another name.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "aus4"), fs::directory_iterator()), 6);
}

// Four jobs in this process over small files of four formats and two frames
// large enough that their pages come from the populating thread; the steps
// share what was loaded once for the run (a defect list, a reference).
TEST(Batch, FourJobsInOneProcessMatchOneJob) {
    // Unlike the test above, this one calls runCommandLine directly and the working folder stays
    // that of the test process. Inputs, recipe and output folder therefore need full paths, while
    // the names inside the recipe are relative and exist just in the temporary folder.
    const TempDir dir;
    writeInputs(dir.path());
    writeText(dir / "liste.txt", "4 1 0\nzeile 3\nspalte 8\n");
    writeText(dir / "r.txt",
              "orlenta-rezept 1\n"
              "defekte-entfernen --liste liste.txt\n"
              "pixelfehler --mittelwert 2 --abweichung 30\n"
              "maske --vorlage reference.bmp --wachsen 1\n"
              "farbpalette --seed 5 --grenzwert 60\n");
    const Bitmap small = grayImage(9, {120, 120, 250, 120, 120, 120, 0,   120, 120,  //
                                       100, 100, 100, 100, 100, 100, 100, 100, 100,  //
                                       3,   2,   4,   1,   0,   2,   250, 253, 5});
    // At 1024 x 800 pixels of 3 bytes the frame holds 2,457,600 bytes. The pattern stays within 0
    // to 250, for example (100 * 3 + 10 * 5) % 251 = 99 at x = 100, y = 10, so the cast to 8 bits
    // loses nothing.
    Bitmap large(1024, 800);
    for (int y = 0; y < large.height(); ++y) {
        for (int x = 0; x < large.width(); ++x)
            large.setPixel(x, y, Graufarbe(static_cast<std::uint8_t>((x * 3 + y * 5) % 251)));
    }
    std::vector<std::string> inputs;
    const auto add = [&](const std::string& name, const Bytes& bytes) {
        writeFile(dir / name, bytes);
        inputs.push_back((dir / name).string());
    };
    // Three rounds of four formats give 12 small files, and the two large ones bring the total to
    // the 14 in the expected report. The extension is part of each output name, so klein0.bmp and
    // klein0.png do not overwrite each other in the shared output folder.
    for (int i = 0; i < 3; ++i) {
        const std::string n = std::to_string(i);
        add("klein" + n + ".bmp", encodeBmp24(small));
        add("klein" + n + ".png", encodePng(small));
        add("klein" + n + ".jpg", encodeJpegGray(small));
        add("klein" + n + ".gif", encodeGif216(small));
    }
    add("gross0.bmp", encodeBmp24(large));
    add("gross1.png", encodePng(large));

    std::vector<std::string> reports;
    for (const std::string jobs : {"1", "4"}) {
        const fs::path out = dir / ("aus" + jobs);
        fs::create_directory(out);
        std::vector<std::string> arguments = {
            "rezept", (dir / "r.txt").string(), "--jobs", jobs, "--ausgabe", out.string()};
        arguments.insert(arguments.end(), inputs.begin(), inputs.end());
        // Fresh streams for each run keep the two reports apart; both streams are joined into one
        // string so that a single comparison covers them.
        std::ostringstream stdOut;
        std::ostringstream stdErr;
        EXPECT_EQ(runCommandLine(arguments, stdOut, stdErr), kExitSuccess) << stdErr.str();
        reports.push_back(stdOut.str() + "\n" + stdErr.str());
    }
    EXPECT_EQ(reports[0], reports[1]);
    EXPECT_NE(reports[0].find("14 Bilder fertig, 0 fehlgeschlagen\n"), std::string::npos)
        << reports[0];
    for (const std::string& input : inputs) {
        const std::string name = fs::path(input).filename().string();
        EXPECT_EQ(readFile(dir / "aus1" / name), readFile(dir / "aus4" / name)) << name;
    }
}

// The last argument of runCommandLine says whether the error stream is a terminal. A string stream
// can thus stand in for one, and the same command is run with both answers.
TEST(Batch, ShowsProgressOnlyOnATerminal) {
    const TempDir dir;
    writeInputs(dir.path());
    fs::create_directory(dir / "aus");
    // One job: the progress after each input; several may finish together.
    const std::vector<std::string> arguments = {
        "rotieren",  (dir / "defects.bmp").string(), (dir / "gray8.bmp").string(),
        "--ausgabe", (dir / "aus").string(),         "--jobs",
        "1"};

    std::ostringstream out;
    std::ostringstream terminal;
    EXPECT_EQ(runCommandLine(arguments, out, terminal, true), kExitSuccess);
    const std::string progress = terminal.str();
    EXPECT_NE(progress.find("1/2 Bilder"), std::string::npos) << progress;
    EXPECT_NE(progress.find("2/2 Bilder"), std::string::npos) << progress;
    // A carriage return at the end leaves the cursor at the start of the line, where the next
    // output begins.
    EXPECT_TRUE(progress.ends_with("\r")) << "the last progress is wiped out: " << progress;
    // This has to be checked before the second run, which appends its own report to the same
    // stream.
    EXPECT_EQ(out.str(), "2 Bilder fertig, 0 fehlgeschlagen\n");

    std::ostringstream file;
    EXPECT_EQ(runCommandLine(arguments, out, file, false), kExitSuccess);
    EXPECT_EQ(file.str(), "");
}

// Jobs that together would need more than the budget wait for each other:
// three jobs then take no more memory at once than one, also once a thread
// has done a job and keeps its pixel blocks for the next. One job here needs
// about 28 MB (12 bytes a pixel), so 35 MB hold one at a time, and 1 MB
// holds none, which lets each run alone.
TEST(Batch, JobsWaitRatherThanExceedTheMemoryBudget) {
#if defined(__SANITIZE_ADDRESS__)
    // The skip returns from the test at once, before the large picture is built.
    GTEST_SKIP() << "AddressSanitizer holds on to freed memory; the peaks say nothing";
#endif
    const TempDir dir;
    // 1536 x 1536 are 2,359,296 pixels, which at 12 bytes each come to 28,311,552 bytes. Two such
    // jobs would need about 57 MB and cannot fit into 35 MB together.
    Bitmap picture(1536, 1536, PixelFormat::Indexed8);
    std::vector<Colour> table;
    for (int level = 0; level < 256; ++level)
        table.push_back(Graufarbe(static_cast<std::uint8_t>(level)));
    picture.setColourTable(table);
    for (int y = 0; y < picture.height(); ++y) {
        // The largest value is 199 + 50 = 249, so the sum fits into 8 bits. The addition applies
        // to columns 0, 97, 194 and so on, which puts narrow stripes into the picture for the
        // repair to work on.
        for (int x = 0; x < picture.width(); ++x)
            picture.row(y)[x] = static_cast<std::uint8_t>((x + 3 * y) % 200 + (x % 97 == 0) * 50);
    }
    const Bytes png = encodePng(picture);
    std::vector<std::string> inputs;
    for (int i = 0; i < 5; ++i) {
        inputs.push_back("bild" + std::to_string(i) + ".png");
        writeFile(dir / inputs.back(), png);
    }
    // Each call starts a new process, so the peak it reports belongs to that run alone and is not
    // raised by an earlier one. The folder must be new for each run, as the outputs are compared
    // afterwards.
    const auto run = [&](const std::string& jobs, const std::string& folder,
                         const std::vector<std::string>& environment) {
        fs::create_directory(dir / folder);
        std::vector<std::string> arguments = {"pixelfehler", "--mittelwert", "1",   "--jobs",
                                              jobs,          "--ausgabe",    folder};
        arguments.insert(arguments.end(), inputs.begin(), inputs.end());
        return runCli(arguments, dir.path(), std::nullopt, environment);
    };

    // One job without a budget entry from the test is the yardstick for both the files and the
    // peak memory of the two runs with three jobs.
    const CliResult alone = run("1", "allein", {});
    const CliResult oneAtATime = run("3", "budget", {"ORLENTA_MEMORY_MB=35"});
    const CliResult eachAlone = run("3", "klein", {"ORLENTA_MEMORY_MB=1"});
    for (const CliResult* result : {&alone, &oneAtATime, &eachAlone}) {
        EXPECT_EQ(result->exitCode, 0) << result->err;
        EXPECT_EQ(result->out, alone.out);
    }
    for (const std::string& input : inputs) {
        EXPECT_EQ(readFile(dir / "budget" / input), readFile(dir / "allein" / input));
        EXPECT_EQ(readFile(dir / "klein" / input), readFile(dir / "allein" / input));
    }
    // A quarter above the single job is allowed for threads and bookkeeping: a peak of 40,000 KB
    // alone would permit anything below 50,000 KB. A second picture in memory at the same time
    // would add about 28 MB.
    EXPECT_LT(oneAtATime.peakKilobytes, alone.peakKilobytes * 5 / 4)
        << "one job alone: " << alone.peakKilobytes << " KB";
    EXPECT_LT(eachAlone.peakKilobytes, alone.peakKilobytes * 5 / 4)
        << "one job alone: " << alone.peakKilobytes << " KB";
}

}  // namespace
}  // namespace orlenta::cli::test

// Saving by extension, and the atomic write underneath it.

#include <sys/stat.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "codecs/CodecTestSupport.h"
#include "codecs/Readers.h"
#include "codecs/Writers.h"

namespace orlenta {
namespace {

using namespace test;
namespace fs = std::filesystem;

// Names in the folder, to catch temporary files left behind.
std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    // The iterator promises no order; collecting into a set makes the comparison independent of
    // it.
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename());
    }
    return names;
}

TEST(SavePicture, ChoosesTheWriterByTheLowerCaseExtension) {
    const Bitmap working = patternBitmap(6, 4);
    Picture openedJpeg;
    // Differs from the working picture in size and format, so writing the displayed picture by
    // mistake would change the bytes.
    openedJpeg.bitmap = Bitmap(2, 2, PixelFormat::Indexed8);
    openedJpeg.bitmap.setColourTable({kRed, kGreen});
    openedJpeg.source =
        SourceFile{FileFormat::Jpeg, jpegBytes(8, 8, 1, Bytes(64, 99)), std::nullopt};
    // Copied while the source is still there and then stripped of it: same pixels, but no file
    // behind them.
    Picture committed = openedJpeg;
    committed.source.reset();
    Picture openedBitmap = Picture::fromBitmap(working);
    // Not a decodable bitmap, so the test passes only if these bytes are copied to the new file as
    // they are.
    openedBitmap.source = SourceFile{FileFormat::Bmp, Bytes{'B', 'M', 7}, std::nullopt};

    struct Case {
        const char* name;
        // A reference to one of the pictures above, which have to outlive the table.
        const Picture& displayed;
        Bytes expected;
    };
    // The opened JPEG is encoded anew from the working picture even when saved as JPEG; only the
    // opened bitmap saved as bitmap keeps its original bytes. For the name ".jpg" std::filesystem
    // reports no extension at all, and it still has to select the JPEG writer.
    const Case cases[] = {
        {"out.jpg", openedJpeg, encodeJpegGray(working)},
        {"OUT.JPG", openedJpeg, encodeJpegGray(working)},
        {"out.Jpeg", openedJpeg, encodeJpegGray(working)},
        {"out.gif", openedJpeg, encodeGif216(working)},
        {"out.PNG", openedJpeg, encodePng(working)},
        {"opened jpeg saved as.bmp", openedJpeg, encodeBmp24(working)},
        {"opened bitmap.BMP", openedBitmap, openedBitmap.source->bytes},
        {"committed.bmp", committed, encodeBmp24(working)},
        {"out.tif", openedJpeg, encodeTiff(working)},
        {"out.PGM", openedJpeg, pgmFileBytes(working).joined()},
        {"out.fits", openedJpeg, encodeFits(working)},
        {".jpg", committed, encodeJpegGray(working)},
    };
    const TempDir folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = folder.path() / c.name;
        savePicture(file, working, c.displayed);
        EXPECT_EQ(readFile(file), c.expected);
    }
}

// Formats the program reads but does not write, and names without an
// extension: refused with nothing written, or for the command-line tool's
// batches a 24-bit bitmap.
TEST(SavePicture, NamesWithoutAWriter) {
    const Bitmap working = patternBitmap(3, 2);
    Picture opened = Picture::fromBitmap(working);
    opened.source = SourceFile{FileFormat::Tiff, Bytes{1, 2, 3}, std::nullopt};
    const TempDir folder;
    for (const char* name : {"out.xyz", "out.ICO", "out.emf", "out.wmf", "ohne-endung", "out."}) {
        SCOPED_TRACE(name);
        const fs::path file = folder.path() / name;
        EXPECT_EQ(writerFor(file), nullptr);
        try {
            savePicture(file, working, opened);
            // Reached only if nothing was thrown; without it a save that went through would pass
            // unnoticed.
            ADD_FAILURE() << "saved";
        } catch (const SaveError& error) {
            EXPECT_EQ(std::string(error.what()), cannotSaveFormatText(file.string()));
        }
        // Has to come before the next save, which creates a file under this same name.
        EXPECT_FALSE(fs::exists(file));
        savePicture(file, working, opened, OtherNames::AsBitmap);
        EXPECT_EQ(readFile(file), encodeBmp24(working));
    }
    EXPECT_EQ(std::string(cannotSaveFormatText("a.ico")),
              "In diesem Format kann nicht gespeichert werden: a.ico");
}

TEST(SavePicture, ACommittedPictureSavedAsBitmapReadsBackEqual) {
    Bitmap gray(3, 2, PixelFormat::Indexed8);
    gray.setColourTable({Graufarbe(0), Graufarbe(128), Graufarbe(255)});
    // Marks a single corner, so a flipped or mirrored picture would not compare equal.
    gray.row(1)[2] = 2;
    const TempDir folder;
    const fs::path file = folder.path() / "commit.bmp";
    savePicture(file, gray.toBgr24(), Picture::fromBitmap(gray));
    const Picture back = readPicture(file);
    // The file holds 24-bit pixels, so what comes back equals the converted picture and not the
    // indexed one.
    EXPECT_EQ(back.bitmap, gray.toBgr24());
    EXPECT_EQ(back.bitsPerPixel, 24);
}

TEST(AtomicWrite, ReplacesTheFileAndLeavesNothingElse) {
    const TempDir folder;
    const fs::path file = folder.write("picture.bmp", {1, 2, 3});
    ::chmod(file.c_str(), 0640);
    writeFileAtomically(file, {4, 5});
    EXPECT_EQ(readFile(file), (Bytes{4, 5}));
    EXPECT_EQ(namesIn(folder.path()), std::set<std::string>{"picture.bmp"});
    // The replaced file had mode 0640, and the new content has to keep it: read and write for the
    // owner, read for the group, nothing for others.
    EXPECT_EQ(fs::status(file).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST(AtomicWrite, WritesThroughALinkToItsTarget) {
    const TempDir folder;
    const fs::path target = folder.write("target.png", {1});
    const fs::path link = folder.path() / "link.png";
    fs::create_symlink(target, link);
    // Renaming a new file onto the link's own path would replace the link and leave the target as
    // it was. The two checks below cover both halves.
    writeFileAtomically(link, {2});
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(readFile(target), Bytes{2});
}

TEST(AtomicWrite, AFailedWriteKeepsTheOldFileAndThrows) {
    const TempDir folder;
    const fs::path blocker = folder.write("plain-file", {7, 7, 7});
    const fs::path directory = folder.path() / "taken.bmp";
    fs::create_directory(directory);
    // Gives the folder some content, so the loop can check that a failed write left it untouched.
    folder.write("taken.bmp/inside", {9});

    struct Case {
        const char* what;
        fs::path target;
        const char* text;
    };
    // The text depends on the step that fails. Below a missing or unsuitable parent no file can be
    // created at all, while a folder in the target's place is reported as a failure to write.
    const Case cases[] = {
        {"the target is a folder", directory, " kann nicht geschrieben werden"},
        {"the parent is a file", blocker / "picture.bmp", " kann nicht erstellt werden"},
        {"the parent does not exist", folder.path() / "gone" / "picture.bmp",
         " kann nicht erstellt werden"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            writeFileAtomically(c.target, {1, 2, 3});
            ADD_FAILURE() << "no SaveError";
        } catch (const SaveError& e) {
            const std::string text = e.what();
            // Searching backwards from position 0 can match only at the start, so this tests the
            // prefix and leaves the rest of the message open.
            EXPECT_EQ(text.rfind("Datei " + c.target.string() + c.text, 0), 0u) << text;
        }
        EXPECT_EQ(readFile(blocker), (Bytes{7, 7, 7}));
        EXPECT_EQ(readFile(directory / "inside"), Bytes{9});
        // The cases share one folder, so a temporary file left by one of them would show here.
        EXPECT_EQ(namesIn(folder.path()), (std::set<std::string>{"plain-file", "taken.bmp"}));
    }
}

TEST(SavePicture, FailureIsASaveError) {
    const TempDir folder;
    const fs::path blocker = folder.write("plain-file", {});
    EXPECT_THROW(savePicture(blocker / "x.png", patternBitmap(2, 2), Picture()), SaveError);
    // The folder is writable, so here the empty bitmap is the cause; it has to surface as the same
    // exception type as a failure on disk.
    EXPECT_THROW(savePicture(folder.path() / "empty.jpg", Bitmap(), Picture()), SaveError);
}

}  // namespace
}  // namespace orlenta

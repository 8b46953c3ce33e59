/*
 * Turns calibration frames into a written defect list and an exit code. Frames of both kinds are
 * loaded first, then checked for one size and one white level, and each kind is merged into a
 * single median frame for the detection. The checks report by throwing, and findDefects turns
 * those exceptions into messages and exit codes, so no list is written unless the checks have
 * passed.
 */
#include "cli/FindDefects.h"

#include <new>
#include <string>

#include "cli/Inputs.h"
#include "cli/RunCommandLine.h"
#include "commands/DefectListFile.h"
#include "commands/OperationWords.h"
#include "image/FrameMedian.h"

namespace orlenta::cli {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kThresholdOption = "--schwelle";

std::string sizeOf(const CalibrationFrame& frame) {
    return std::to_string(frame.bitmap.width()) + " x " + std::to_string(frame.bitmap.height()) +
           " (" + frame.file.string() + ")";
}

std::string whiteLevelOf(const CalibrationFrame& frame) {
    return std::to_string(frame.bitmap.whiteLevel()) + " (" + frame.file.string() + ")";
}

bool sameSize(const Bitmap& a, const Bitmap& b) {
    return a.width() == b.width() && a.height() == b.height();
}

// kind: "Dunkelbilder" or "Hellbilder".
void checkSizes(const std::vector<CalibrationFrame>& frames, const std::string& kind) {
    // Comparing with the first frame is enough, because equal sizes carry over from frame to
    // frame. An empty vector skips the loop, so front() is not reached.
    for (const CalibrationFrame& frame : frames) {
        if (!sameSize(frame.bitmap, frames.front().bitmap)) {
            throw UserError("Die " + kind + " haben unterschiedliche Abmessungen: " +
                            sizeOf(frames.front()) + ", " + sizeOf(frame));
        }
    }
}

// The white level of every frame, the scale of the threshold.
int commonWhiteLevel(const std::vector<CalibrationFrame>& darks,
                     const std::vector<CalibrationFrame>& brights) {
    // Needs at least one dark: front() of an empty vector is undefined.
    const CalibrationFrame& first = darks.front();
    for (const std::vector<CalibrationFrame>* frames : {&darks, &brights}) {
        for (const CalibrationFrame& frame : *frames) {
            if (frame.bitmap.whiteLevel() != first.bitmap.whiteLevel()) {
                throw UserError("Die Dunkel- und Hellbilder haben unterschiedliche Weißwerte: " +
                                whiteLevelOf(first) + ", " + whiteLevelOf(frame) +
                                "; --tiefe 8 reduziert alle auf 8 Bit");
            }
        }
    }
    return first.bitmap.whiteLevel();
}

Bitmap combined(const std::vector<CalibrationFrame>& frames) {
    std::vector<Bitmap> bitmaps;
    for (const CalibrationFrame& frame : frames)
        bitmaps.push_back(frame.bitmap);
    return medianFrame(bitmaps);
}

std::vector<CalibrationFrame> loadFrames(const std::vector<fs::path>& files, Depth depth) {
    std::vector<CalibrationFrame> frames;
    for (const fs::path& file : files)
        frames.push_back({file, loadInput(file, depth).bitmap});
    return frames;
}

// Zero takes the plural, as in "0 Zeilen"; just 1 gives "1 Zeile".
std::string countText(std::size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

DefectSearch searchOf(const std::vector<CalibrationFrame>& darks,
                      const std::vector<CalibrationFrame>& brights, std::optional<int> schwelle) {
    checkSizes(darks, "Dunkelbilder");
    if (!brights.empty()) {
        checkSizes(brights, "Hellbilder");
        if (!sameSize(brights.front().bitmap, darks.front().bitmap)) {
            throw UserError(kFrameSizesDifferText);
        }
    }
    const int whiteLevel = commonWhiteLevel(darks, brights);
    // Both ends are allowed: for 12-bit frames with white level 4095, 1 and 4095 pass while 0 and
    // 4096 are refused. This has to wait until commonWhiteLevel has established one scale for all
    // frames.
    if (schwelle && (*schwelle < 1 || *schwelle > whiteLevel)) {
        throw UsageError(commands::inQuotes(std::to_string(*schwelle)) +
                         " liegt nicht im Bereich von 1 bis " + std::to_string(whiteLevel) +
                         ", dem Weißwert der Bilder (Option " + std::string(kThresholdOption) +
                         ")");
    }
    DefectSearch search{combined(darks), std::nullopt, schwelle};
    // Without brights the member stays nullopt; medianFrame is not called on an empty set.
    if (!brights.empty()) search.bright = combined(brights);
    return search;
}

int findDefects(const FindDefectsRequest& request, std::ostream& out, std::ostream& err) {
    try {
        // The two loadFrames calls are arguments of one call, so C++ leaves their order open. If a
        // dark and a bright both fail to load, either may be the one reported.
        const DefectSearch search =
            searchOf(loadFrames(request.darks, request.depth),
                     loadFrames(request.brights, request.depth), request.schwelle);
        const DefectList found = orlenta::findDefects(search);
        commands::writeDefectList(request.list, found);
        // Printed after writeDefectList has returned, so a list that fails with an exception
        // leaves no counts on out.
        out << countText(found.pixels.size(), "Pixel", "Pixel") << ", "
            << countText(found.rows.size(), "Zeile", "Zeilen") << ", "
            << countText(found.columns.size(), "Spalte", "Spalten") << " defekt" << std::endl;
        return kExitSuccess;
    } catch (const UsageError& error) {
        // Must be caught ahead of its base class UserError, or a threshold out of range would end
        // with kExitInputFailed.
        err << error.what() << std::endl;
        return kExitUsage;
    } catch (const UserError& error) {
        err << error.what() << std::endl;
    } catch (const std::bad_alloc&) {
        err << "Zu wenig Speicher" << std::endl;
    }
    // Reached from the two handlers above that print without returning.
    return kExitInputFailed;
}

}  // namespace orlenta::cli

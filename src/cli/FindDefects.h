#pragma once

// defekte-finden: the calibration frames loaded and checked, each kind
// combined by its median (image/FrameMedian.h), the defects found and the
// list written.

#include <filesystem>
#include <optional>
#include <ostream>
#include <vector>

#include "cli/CommandLine.h"
#include "image/DefectDetection.h"

namespace orlenta::cli {

// A frame and its file, which the messages name.
struct CalibrationFrame {
    std::filesystem::path file;
    Bitmap bitmap;
};

// What the detection looks at: the darks (at least one) and the brights
// (none or more) each combined by their median. All frames must have one
// size and one white level (UserError otherwise), and the threshold must lie
// within 1 .. that white level (UsageError otherwise).
DefectSearch searchOf(const std::vector<CalibrationFrame>& darks,
                      const std::vector<CalibrationFrame>& brights, std::optional<int> schwelle);

// Writes the counts to out and every error to err; returns the exit code.
int findDefects(const FindDefectsRequest& request, std::ostream& out, std::ostream& err);

}  // namespace orlenta::cli

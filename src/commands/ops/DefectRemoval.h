#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace orlenta::commands {

struct DefectListFile;

// Defect removal with the list in a file.
struct DefectRemovalParams {
    std::filesystem::path liste;
    // The list as read, so that a batch reads it once; none: read when run.
    std::shared_ptr<const DefectListFile> loaded;
    // The recipe line that named the list, as for MaskParams.
    std::string namedAt{};

    // Two steps are the same when they name the same file.
    friend bool operator==(const DefectRemovalParams& a, const DefectRemovalParams& b) {
        return a.liste == b.liste;
    }
};

}  // namespace orlenta::commands

#pragma once

// One operation applied to a picture as read from a file, the way the
// window's menu command applies it: the working image is the 24-bit copy of
// the picture, the operation runs on it, and where the window commits and
// reloads, the result becomes a 24-bit bitmap again.

#include <cstdint>
#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "codecs/Picture.h"

namespace orlenta::cli {

struct Outcome {
    // Working image and displayed picture alike after the operation.
    Bitmap image;
    // What the window's status line would show; empty where it shows nothing.
    std::string status;
    // Messages the window would show in a box and go on.
    std::vector<std::string> warnings;
};

inline constexpr const char* kSizeMismatchText =
    "Maskenbild und Originalbild haben unterschiedliche Abmessungen";

// The picture is taken apart to save memory. A palette job must carry its
// seed. Throws UserError with the window's text (a uniform image for the
// stretch, a mask reference that cannot be loaded).
Outcome runOperation(Picture picture, const Operation& operation);

// The working image a picture loads as.
Bitmap workingImageOf(Picture picture);

// What writing a bitmap to the commit file and loading it back gives,
// without the file: the same pixels with 24 bits each.
Bitmap commitInMemory(Bitmap bitmap);

// The text shown when a file cannot be loaded.
std::string cannotLoadText(const std::string& name);

}  // namespace orlenta::cli

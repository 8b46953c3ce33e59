#pragma once

// The repair operations as they were before gray frames: frozen copies kept
// while the new loops replace them, so that a test can run both on the same
// pictures. The copies live in a namespace of their own and are reached only
// through these plain types, which name no bitmap of either side.

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace legacy_ops {

// Packed rows of a Bgr24 or Indexed8 bitmap.
struct Frame {
    int width = 0;
    int height = 0;
    bool indexed = false;
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint32_t> colourTable;
};

struct Result {
    Frame frame;
    int count = 0;
};

struct Defects {
    std::vector<std::pair<int, int>> pixels;  // x, y
    std::vector<int> rows;
    std::vector<int> columns;
};

Result pixelErrors(const Frame& image, int abweichung, int averaging, int radius, bool preview);
Result missingPixels(const Frame& image, bool extended, bool preview);
Result lineErrors(const Frame& image, int maxpixels, int abweichung, bool preview);
Result rowFilling(const Frame& image, int grenzwert, int anstieg, int differenz,
                  bool anstiegskriterium, bool gesamteZeile, bool linksrechts, bool preview);
// None for a uniform image, where the stretch refuses.
std::optional<Frame> stretch(const Frame& image);
Frame rotate(const Frame& image);
// The blues from std::mt19937(seed), as the commands draw them.
Frame palette(const Frame& picture, int grenzwert, std::uint32_t seed);
// The mask dialog's picture of the mask built from reference and grown presses times.
Frame maskPicture(const Frame& reference, int comparison, int presses);
Result maskRemoval(const Frame& image, const Frame& reference, int comparison, int presses);
Result defectRemoval(const Frame& image, const Defects& defects);
Defects findDefects(const Frame& dark, const std::optional<Frame>& bright,
                    std::optional<int> schwelle);

}  // namespace legacy_ops

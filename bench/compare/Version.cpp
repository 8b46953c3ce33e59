// One version of the operations, built with the namespace renamed (see
// compare.sh) so that two versions link into one program. Exposes plain
// functions whose names carry the version's suffix.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "image/Mask.h"
#include "image/PixelErrorElimination.h"
#include "image/Rotation.h"

#define ORLENTA_JOIN2(a, b) a##b
#define ORLENTA_JOIN(a, b) ORLENTA_JOIN2(a, b)
#define ORLENTA_VERSIONED(name) ORLENTA_JOIN(name, ORLENTA_VERSION_SUFFIX)

namespace {

std::unique_ptr<orlenta::Bitmap> image;

}  // namespace

// Takes a copy of the 24-bit pixels that the operations will read.
void ORLENTA_VERSIONED(load)(const std::uint8_t* pixels, int width, int height,
                             std::size_t stride) {
    image = std::make_unique<orlenta::Bitmap>(orlenta::Bitmap::forOverwrite(width, height));
    for (int y = 0; y < height; ++y) {
        std::memcpy(image->row(y), pixels + static_cast<std::size_t>(y) * stride, stride);
    }
}

namespace {

// The picture of a mask, whether a version keeps its mask as a bitmap or
// as a type of its own that paints the picture when asked.
[[maybe_unused]] const orlenta::Bitmap& pictureOf(const orlenta::Bitmap& mask) {
    return mask;
}
template <typename Mask>
const orlenta::Bitmap& pictureOf(const Mask& mask) {
    return mask.picture();
}

// Milliseconds for a step of the mask in the dialog, with comparison 32:
// "mb" building, "mg" one press of "1 Pixel" on the built mask with the
// grown mask shown, "mr" removal of the built and grown mask, "mask" the
// three together. What a step works on is made untimed; "auto" takes the
// mask type of either version.
double maskStep(const std::string& operation) {
    using Clock = std::chrono::steady_clock;
    auto mask = orlenta::buildMask(*image, 32);
    if (operation == "mr") orlenta::growMask(mask);
    orlenta::Bitmap working = *image;
    working.row(0);  // where copies share pixels, this gives it its own, before the clock starts
    const auto start = Clock::now();
    if (operation == "mb") {
        const auto result = orlenta::buildMask(*image, 32);
        asm volatile("" : : "r"(&result) : "memory");
    } else if (operation == "mg") {
        orlenta::growMask(mask);
        asm volatile("" : : "r"(pictureOf(mask).row(0)) : "memory");
    } else if (operation == "mr") {
        const orlenta::Repaired result = orlenta::removeMask(std::move(working), mask);
        asm volatile("" : : "r"(result.image.row(0)) : "memory");
    } else {
        auto fresh = orlenta::buildMask(*image, 32);
        orlenta::growMask(fresh);
        asm volatile("" : : "r"(pictureOf(fresh).row(0)) : "memory");
        const orlenta::Repaired result = orlenta::removeMask(std::move(working), fresh);
        asm volatile("" : : "r"(result.image.row(0)) : "memory");
    }
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

// Milliseconds for one run of the operation: "lr", "4n", "rN" (radius N),
// "rot", or a mask step (maskStep).
double ORLENTA_VERSIONED(run)(const std::string& operation) {
    using orlenta::Averaging;
    if (operation.starts_with("m")) return maskStep(operation);
    const auto start = std::chrono::steady_clock::now();
    if (operation == "rot") {
        const orlenta::Bitmap result = orlenta::rotateClockwise(*image);
        asm volatile("" : : "r"(result.row(0)) : "memory");
    } else {
        const Averaging averaging = operation == "lr"   ? Averaging::LeftRight
                                    : operation == "4n" ? Averaging::FourNeighbours
                                                        : Averaging::Radius;
        const int radius = averaging == Averaging::Radius ? std::stoi(operation.substr(1)) : 0;
        const orlenta::Repaired result =
            orlenta::eliminatePixelErrors(*image, {64, averaging, radius, false});
        asm volatile("" : : "r"(result.image.row(0)) : "memory");
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}
